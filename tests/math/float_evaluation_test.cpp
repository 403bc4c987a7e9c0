// Every result of the maths library is defined in single precision, rounded after
// each operation. These cases give a different answer when a build keeps
// intermediates in extended precision or fuses a multiply and an add.
#include <gtest/gtest.h>

#include <cfloat>

#include "math/matrix4.h"
#include "math/vector3.h"

namespace {

// a = 1 + 2^-12: a * a = 1 + 2^-11 + 2^-24 is a tie that rounds to c = 1 + 2^-11,
// so a * a - c is 0 in single precision and 2^-24 when the product is kept exact.
const float A = 1.0f + 1.0f / 4096;
const float C = 1.0f + 1.0f / 2048;

}  // namespace

TEST(FloatEvaluation, BuildRoundsEveryOperationToSingle) {
  EXPECT_EQ(FLT_EVAL_METHOD, 0);
  volatile float a = A, c = C;  // keep the compiler from folding
  const float diff = a * a - c;
  EXPECT_EQ(diff, 0.0f);
}

TEST(FloatEvaluation, LibraryProductsAreRoundedBeforeTheyAreAdded) {
  // Both orders, so that fusing either product of a difference shows.
  Vector3 out;
  Vector3(0, A, C).cross(&out, Vector3(0, 1, A));  // x = A * A - C * 1
  EXPECT_EQ(out.x, 0.0f);
  Vector3(0, C, A).cross(&out, Vector3(0, A, 1));  // x = C * 1 - A * A
  EXPECT_EQ(out.x, 0.0f);

  EXPECT_EQ(vec3_dot(Vector3(A, -1, 0), Vector3(A, C, 0)), 0.0f);
  EXPECT_EQ(vec3_dot(Vector3(-1, A, 0), Vector3(C, A, 0)), 0.0f);

  Matrix4 m, n, out_m;
  m.set(A, -1, 0, 0, -1, A, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  n.set(A, C, 0, 0, C, A, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  m.multiply(&out_m, n);
  EXPECT_EQ(out_m.m[0][0], 0.0f);  // A * A + -1 * C
  EXPECT_EQ(out_m.m[1][1], 0.0f);  // -1 * C + A * A
  Vector3 p;
  n.transform_point(&p, Vector3(A, -A, 0));  // x = A * A - A * C: C minus the exact A * C
  EXPECT_EQ(p.x, -(1.0f / 4096 + 1.0f / 8388608));
}

/*
 * Checks the matrices of the camera and the light, and the starting values of the render context,
 * against worked numbers and without creating a device. The camera tests go from a view direction
 * to its axes, then to the view and projection matrices, and the light's projector is held to the
 * same layout. The last two tests follow the context from a plain reset to the state prepared for
 * a frame, where the default camera supplies the view and projection. Most comparisons are exact,
 * so a change in the order of float operations can fail them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/frame_renderer.h"
#include "math/constant_vectors.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/render_context.h"
#include "render/texture_base.h"

namespace {

class CameraLight : public ::testing::Test {
 protected:
  // The tests hand g_axis_y straight to look_at, so the shared vectors get their values before
  // each test and do not depend on what ran earlier.
  void SetUp() override {
    g_vec_zero = Vector3(0, 0, 0);
    g_axis_x = Vector3(1, 0, 0);
    g_axis_y = Vector3(0, 1, 0);
    g_axis_z = Vector3(0, 0, 1);
  }
};

void expect_vec(const Vector3& v, float x, float y, float z, const char* what) {
  EXPECT_EQ(v.x, x) << what;
  EXPECT_EQ(v.y, y) << what;
  EXPECT_EQ(v.z, z) << what;
}

// False as soon as one element is infinite or not a number. The flat index walks the rows: i = 6
// is m[1][2].
bool finite(const Matrix4& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m.m[i / 4][i % 4])) return false;
  return true;
}

TEST_F(CameraLight, StraightDownTakesMinusZAsUp) {
  Camera c{};
  c.look_at(Vector3(0, 5, 0), Vector3(0, 0, 0), g_axis_y);
  // Forward is parallel to the Y axis, so a cross product with Y would be zero and could not be
  // normalised. With (0, 0, -1) as up, right = up x forward = (0, 0, -1) x (0, -1, 0) = (-1, 0,
  // 0), and forward x right gives the up vector back.
  expect_vec(c.forward, 0, -1, 0, "forward");
  expect_vec(c.right, -1, 0, 0, "right");
  expect_vec(c.up, 0, 0, -1, "up");
  EXPECT_TRUE(finite(c.view_matrix()));
}

TEST_F(CameraLight, OnlyAVerticalComponentAboveTheLimitSwitchesTheUpVector) {
  // forward.y exactly the float 0.99999 after normalising: (0, 0.99999, -sqrt(1 - 0.99999^2)).
  float y = 0.99999f;
  float z = -std::sqrt(1.0f - y * y);
  Vector3 d(0, y, z);
  d.normalize();
  ASSERT_EQ(d.y, y) << "the direction must normalise to exactly the limit";
  Camera at_limit{};
  at_limit.look_at(Vector3(0, 0, 0), d, g_axis_y);
  // The limit itself still uses the caller's up vector: only a value greater than 0.99999 makes
  // the switch.
  EXPECT_EQ(at_limit.forward.y, y);
  // With up = Y the right axis is Y x forward = (z, 0, 0) normalised: -X.
  expect_vec(at_limit.right, -1, 0, 0, "right at the limit");

  Camera above{};
  // Normalised, y is about 0.9999995, just past the limit. The z component is negative as in the
  // case before, so up = Y would again give -X; getting +X shows that the up vector was replaced.
  above.look_at(Vector3(0, 0, 0), Vector3(0, 1, -0.001f), g_axis_y);
  ASSERT_GT(std::fabs(above.forward.y), 0.99999f);
  // Up (0, 0, -1): right = (0, 0, -1) x forward points to +X.
  expect_vec(above.right, 1, 0, 0, "right above the limit");
}

TEST_F(CameraLight, ViewMatrixRowsAreTheAxesAndTheNegatedEyeProjections) {
  Camera c{};
  c.look_at_y_up(Vector3(1, 2, 3), Vector3(1, 2, 10));
  Matrix4 v = c.view_matrix();
  // forward +Z, right +X, up +Y: the view is a translation by -eye.
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
  // The translation sits in the last row, elements 12 to 14, as row vectors need. Float equality
  // treats -0 and 0 as equal, so the sign of a zero does not matter here.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v.m[i / 4][i % 4], expected[i]) << i;
}

TEST_F(CameraLight, ProjectionWithSixtyDegreesAtTheFrameAspect) {
  Camera c{};
  c.set_direction(Vector3(0, 0, 0), Vector3(0, 0, 1), 1.0471976f);
  Matrix4 p = c.projection_matrix(1.33f, 1.0f);
  // The half angle's tangent lies almost midway between two floats: the runtime's float
  // tangent (not folded at compile time) decides the last bit of 1 / tan, one unit in the
  // last place from 1.7320508, which an extended-precision tangent gives.
  volatile float half = 1.0471976f * 0.5f;
  EXPECT_EQ(p.m[0][0], 1.0f / std::tan(static_cast<float>(half)));
  EXPECT_LE(std::fabs(p.m[0][0] - 1.7320508f), 1.2e-7f);
  // The angle sets the horizontal scale and the vertical one is that times the aspect: 1.7320508 x
  // 1.33 = 2.3036275. The field of view is therefore the horizontal angle.
  EXPECT_EQ(p.m[1][1], p.m[0][0] * 1.33f);
  EXPECT_LE(std::fabs(p.m[1][1] - 2.3036275f), 2.4e-7f);
  // Depth scale is far / (far - near) = 500 / 499.8 = 1.0004002, and m[3][2] is minus near times
  // that, -0.20008004.
  EXPECT_EQ(p.m[2][2], 1.0004002f);
  EXPECT_EQ(p.m[2][3], 1.0f);
  EXPECT_EQ(p.m[3][2], -0.20008004f);
  EXPECT_EQ(p.m[3][3], 0.0f);
  EXPECT_EQ(g_near, 0.2f);
  EXPECT_EQ(g_far, 500.0f);
}

TEST_F(CameraLight, SetDirectionKeepsTheFovAndLookAtYUpKeepsIt) {
  Camera c{};
  c.set_direction(Vector3(0, 7, 7), Vector3(0, 0, -1), 0.5f);
  // Only the eye, the target and what follows from them may change here; the 0.5 given to
  // set_direction must survive.
  c.look_at_y_up(Vector3(0, 3, 7), Vector3(0, 0, 0));
  EXPECT_EQ(c.fov, 0.5f);
  expect_vec(c.eye, 0, 3, 7, "eye");
  expect_vec(c.target, 0, 0, 0, "target");
}

TEST_F(CameraLight, ProjectorIsTheLightViewScaledWithoutPerspective) {
  Light l{};
  l.init(Vector3(0, 0, -10), 0xFF00FF00, 3.0f, 50.0f);
  EXPECT_EQ(l.packed_colour, 0xFF00FF00u);
  EXPECT_EQ(l.spare, 3.0f);
  EXPECT_EQ(l.range, 50.0f);
  l.direction = Vector3(0, 0, 1);
  // The light stands 10 units behind the origin, so its view has a z translation of 10, which the
  // depth scale 0.05 turns into 0.5. The last column stays 0, 0, 0, 1, so w is not altered and
  // there is no perspective. Both angles expect the same matrix.
  const float expected[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0.5f, 1};
  for (float fov : {0.0f, 1.0f}) {
    l.fov = fov;
    Matrix4 m = l.projector_matrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], expected[i]) << i << " fov " << fov;
  }
  // The default light has no direction: its projector is not finite.
  Light none{};
  none.init(Vector3(10, 10, 10), 0xFFFFFFFF, 10, 100);
  EXPECT_FALSE(finite(none.projector_matrix()));
}

TEST_F(CameraLight, ResetSourcesPointAtTheNullSlotTheMeshWordsAndTheSlots) {
  RenderContext ctx;
  // The fill makes a field that reset leaves unwritten hold garbage instead of a zero that happens
  // to be right.
  std::memset(static_cast<void*>(&ctx), 0xAB, sizeof ctx);
  ctx.reset();
  EXPECT_EQ(ctx.texture_sources[0], &g_null_texture_slot);
  // The 22 sources fall into three ranges: 0 is the shared null slot, 1 to 13 map to mesh word s -
  // 1, and 14 to 21 to texture slot s - 14. Source 17 is thus slot 3.
  for (uint32_t s = 1; s <= 13; ++s) EXPECT_EQ(ctx.texture_sources[s], &ctx.mesh_texture_words[s - 1]) << s;
  for (uint32_t s = 14; s < 22; ++s) EXPECT_EQ(ctx.texture_sources[s], &ctx.texture_slots[s - 14]) << s;
  for (uint32_t s = 0; s < 22; ++s) EXPECT_EQ(ctx.source_texture(s), nullptr) << s;

  TextureBase t;
  // The sources are addresses of the words, so a texture stored after the reset is found without
  // setting the table again.
  ctx.mesh_texture_word(9) = &t;
  ctx.texture_slots[3] = &t;
  EXPECT_EQ(ctx.source_texture(9), &t);
  EXPECT_EQ(ctx.source_texture(17), &t);

  EXPECT_EQ(ctx.main_light, nullptr);
  EXPECT_EQ(ctx.current_camera, nullptr);
  EXPECT_EQ(ctx.light_grid, nullptr);
  for (Light* l : ctx.light_slots) EXPECT_EQ(l, nullptr);
  EXPECT_EQ(ctx.scene_value, 0.0f);
  // i % 5 is zero for 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix.
  for (const Matrix4* m : {&ctx.view, &ctx.projection, &ctx.world})
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m->m[i / 4][i % 4], i % 5 == 0 ? 1.0f : 0.0f);
  expect_vec(ctx.eye_position, 0, 0, 0, "eye");
  for (const Vector4* v : {&ctx.object_colour, &ctx.texture_coordinates, &ctx.colour_constant}) {
    EXPECT_EQ(v->x, 1.0f);
    EXPECT_EQ(v->y, 1.0f);
    EXPECT_EQ(v->z, 1.0f);
    EXPECT_EQ(v->w, 1.0f);
  }
  EXPECT_EQ(ctx.constant_projection_near, 20.0f);
  EXPECT_EQ(ctx.constant_projection_far, 50.0f);
  for (const Vector4& v : ctx.ambient_colours) EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
  for (const Vector4& v : ctx.shader_vectors) EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
  for (TextureBase* s : ctx.texture_slots) EXPECT_EQ(s == &t, s == ctx.texture_slots[3]);
}

TEST_F(CameraLight, FrameContextHasTheDefaultCameraAndLightButNoEye) {
  RenderContext ctx;
  prepare_frame_context(&ctx);
  EXPECT_EQ(g_aspect_ratio, 1.33f);
  EXPECT_EQ(ctx.main_light, &g_default_light);
  EXPECT_EQ(ctx.current_camera, &g_default_camera);
  expect_vec(g_default_camera.eye, 0, 3, 7, "camera eye");
  EXPECT_EQ(g_default_camera.fov, 1.0471976f);
  expect_vec(ctx.eye_position, 0, 0, 0, "context eye: only a camera effect writes it");
  expect_vec(g_default_light.position, 10, 10, 10, "light");
  EXPECT_EQ(g_default_light.colour.x + g_default_light.colour.w, 2.0f);
  EXPECT_EQ(g_default_light.range, 100.0f);
  Matrix4 view = g_default_camera.view_matrix();
  Matrix4 projection = g_default_camera.projection_matrix(1.33f, 1.0f);
  // The bytes are compared, which is stricter than float equality: the context must hold exactly
  // what the default camera computes for aspect 1.33.
  EXPECT_EQ(0, std::memcmp(&ctx.view, &view, sizeof view));
  EXPECT_EQ(0, std::memcmp(&ctx.projection, &projection, sizeof projection));
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ctx.light_slots[k], nullptr);
}

}  // namespace

#include "lightbake/bake_directions.h"

#include <cmath>

#include "math/float_to_int.h"

static constexpr float kPi = 3.14159265358979f;     // 3.1415927 as a float
static constexpr float kTwoPi = 6.28318530717959f;  // 6.2831855 as a float

BakeDirections::BakeDirections(uint32_t samples) {
  a = float_to_int(std::sqrt(static_cast<float>(samples)));
  // With a of 0 or 1 no direction exists: the grid is empty or its single angle pair
  // is 0 times an infinite step.
  d_theta = kPi / static_cast<float>(a - 1);
  d_phi = kTwoPi / static_cast<float>(a);
  float fa = static_cast<float>(a);
  weight = 1.0f / (fa * fa);
}

bool BakeDirections::direction(int32_t i, int32_t j, Vector3* d) const {
  float theta = static_cast<float>(i) * d_theta;
  float phi = static_cast<float>(j) * d_phi;
  float sin_theta = std::sin(theta);
  Vector3 v(std::cos(phi) * sin_theta, std::sin(phi) * sin_theta, std::cos(theta));
  if (!(v.y > 0.0f)) return false;
  v.normalize();
  *d = v;
  return true;
}

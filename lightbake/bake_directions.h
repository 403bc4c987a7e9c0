// The directions a bake renders: an a x a grid of polar angles, a = (int)sqrt(samples),
// theta over [0, pi] in a - 1 steps and phi over [0, 2 pi) in a steps, of which only the
// directions with y > 0 are rendered. Everything is single precision: near theta = pi and
// phi = pi the last bit of a sine decides whether a direction is rendered.
#pragma once

#include <cstdint>

#include "math/vector3.h"

struct BakeDirections {
  int32_t a;
  float d_theta, d_phi;
  // The light of each rendered direction is scaled by 1 / (a * a), however many pass.
  float weight;

  explicit BakeDirections(uint32_t samples);
  // Direction (i, j) of the grid, normalised, and whether it is rendered.
  bool direction(int32_t i, int32_t j, Vector3* d) const;
};

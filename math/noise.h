// Perlin gradient noise in one and two dimensions (lattice period 256, inputs offset
// by 4096) with tables drawn from the shared random generator, and fractal sums.
#pragma once

#include <cstdint>

// Tables hold 256 entries plus a copy of the first 258, so every index the lookups
// form (at most 255 + 255) stays inside without a second wrap.
constexpr int NOISE_TABLE_SIZE = 514;

// The one-dimensional half of a noise and its fractal sum: all that a one-dimensional
// lookup reads, small enough that thousands of effect modulators keep theirs close.
struct Noise1 {
  // Octave k of a sum is divided by persistence^k.
  float persistence;
  // Coordinate factor from one octave to the next.
  float frequency;
  uint32_t octaves;
  // g1[p[i]] for every lattice cell.
  float g1_permuted[256];

  float noise1(float x) const;
  float fbm1(float x) const;
};

struct Noise : Noise1 {
  int32_t p[NOISE_TABLE_SIZE];
  float g1[NOISE_TABLE_SIZE];
  float g2[NOISE_TABLE_SIZE][2];

  // Reseeds the shared generator and fills the tables (1791 draws); leaves the three
  // sum parameters for the owner to set.
  void init(uint32_t seed);
  float noise2(const float v[2]) const;
  float fbm2(float x, float y) const;
};

// Scales v to unit length in place; a zero vector becomes NaNs.
void normalize2(float v[2]);

/*
 * Builds shuffled gradient tables and interpolates between them to make smooth noise. init must
 * run before any lookup, and the fractal sums also need the three parameters set by the owner.
 * Each lookup splits its coordinates with lattice, weights gradients by distance and blends with
 * fade; the fbm methods add up such lookups at changing scales.
 */
#include "math/noise.h"

#include <cmath>

#include "math/float_to_int.h"
#include "math/random.h"

namespace {

// Inputs are moved by this much so that the usual range stays positive.
constexpr float LATTICE_OFFSET = 4096.0f;

// One gradient component: the low nine bits of a draw, centred, in 1/256 steps.
float draw_gradient() { return static_cast<float>(random_int() % 512 - 256) * 0.00390625f; }

struct Lattice {
  int32_t b0, b1;
  float r0, r1;
};

// For c = 1.25, t is 4097.25, so b0 = 4097 & 255 = 1, b1 = 2, r0 = 0.25 and r1 = -0.75. Cell 255
// has cell 0 as its neighbour. c must not be below -4096, where truncation would round upward and
// make r0 negative.
Lattice lattice(float c) {
  Lattice l;
  const float t = c + LATTICE_OFFSET;
  const int32_t i0 = float_to_int(t);
  l.b0 = i0 & 255;
  l.b1 = (l.b0 + 1) & 255;
  l.r0 = t - static_cast<float>(i0);
  l.r1 = l.r0 - 1.0f;
  return l;
}

// Has zero slope at 0 and 1, so neighbouring cells join without a crease; 0.25 gives 0.15625.
float fade(float r) { return r * r * (3.0f - 2.0f * r); }

}  // namespace

void normalize2(float v[2]) {
  const float s = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1]);
  v[0] *= s;
  v[1] *= s;
}

void Noise::init(uint32_t seed) {
  random_seed(seed);
  for (int i = 0; i < 256; ++i) {
    p[i] = i;
    g1[i] = draw_gradient();
    g2[i][0] = draw_gradient();
    g2[i][1] = draw_gradient();
    normalize2(g2[i]);
    // A three-dimensional gradient that nothing uses; drawn so that the shuffle and
    // the generator's final state come out as the sequence requires.
    for (int k = 0; k < 3; ++k) random_int();
  }
  for (int i = 255; i > 0; --i) {
    const int32_t k = p[i];
    // j may be any entry, not just one up to i; swapping keeps p a permutation of 0..255.
    const int32_t j = random_int() % 256;
    p[i] = p[j];
    p[j] = k;
  }
  // Runs after the shuffle and in ascending order: i = 256 and 257 read entries written at i = 0
  // and 1.
  for (int i = 0; i < 258; ++i) {
    p[256 + i] = p[i];
    g1[256 + i] = g1[i];
    g2[256 + i][0] = g2[i][0];
    g2[256 + i][1] = g2[i][1];
  }
  for (int i = 0; i < 256; ++i) g1_permuted[i] = g1[p[i]];
}

float Noise1::noise1(float x) const {
  const Lattice l = lattice(x);
  const float u = l.r0 * g1_permuted[l.b0];
  const float v = l.r1 * g1_permuted[l.b1];
  return u + fade(l.r0) * (v - u);
}

float Noise::noise2(const float v[2]) const {
  const Lattice lx = lattice(v[0]);
  const Lattice ly = lattice(v[1]);
  const int32_t i = p[lx.b0];
  const int32_t j = p[lx.b1];
  const int32_t b00 = p[i + ly.b0];
  const int32_t b10 = p[j + ly.b0];
  const int32_t b01 = p[i + ly.b1];
  const int32_t b11 = p[j + ly.b1];
  const float sx = fade(lx.r0);
  const float sy = fade(ly.r0);

  const float* q = g2[b00];
  float u = lx.r0 * q[0] + ly.r0 * q[1];
  q = g2[b10];
  float w = lx.r1 * q[0] + ly.r0 * q[1];
  const float a = u + sx * (w - u);

  q = g2[b01];
  u = lx.r0 * q[0] + ly.r1 * q[1];
  q = g2[b11];
  w = lx.r1 * q[0] + ly.r1 * q[1];
  const float b = u + sx * (w - u);

  return a + sy * (b - a);
}

float Noise1::fbm1(float x) const {
  float sum = 0.0f;
  float a = 1.0f;
  for (uint32_t k = 0; k < octaves; ++k) {
    // With persistence 2 and frequency 2, three octaves give noise1(x) + noise1(2x) / 2 +
    // noise1(4x) / 4; zero octaves give 0.
    sum = sum + noise1(x) / a;
    x = x * frequency;
    a = a * persistence;
  }
  return sum;
}

float Noise::fbm2(float x, float y) const {
  float sum = 0.0f;
  float a = 1.0f;
  for (uint32_t k = 0; k < octaves; ++k) {
    const float v[2] = {x, y};
    sum = sum + noise2(v) / a;
    x = x * frequency;
    y = y * frequency;
    a = a * persistence;
  }
  return sum;
}

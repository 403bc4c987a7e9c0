/*
 * Checks the lookup tables of Noise, and the values computed from them, against ReferenceNoise,
 * which derives both again from the same seed with its own generator and arithmetic. make_noise
 * allocates an object and calls init, which restarts the global random state that random_int also
 * draws from, so the tables depend on the seed alone. The first tests look at the tables and the
 * state left behind, the later ones at noise1, noise2 and the octave sums. Comparisons are mostly
 * exact or bitwise, so a single changed rounding step is enough to fail.
 */
#include "math/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "math/random.h"
#include "tests/math/reference.h"

namespace {

// The tables rebuilt from the recurrence with the second generator, and noise
// evaluated in double with one rounding to float per operation, in the order the
// formulas give.
struct ReferenceNoise {
  // noise2 adds a lattice index to a table value without wrapping, so indices reach 255 + 255 =
  // 510 and the tables must repeat past entry 255.
  int p[514];
  float g1[514];
  float g2[514][2];
  int draws_of_g2[256][2];  // the raw nine-bit values behind each gradient pair
  uint64_t state_after;

  explicit ReferenceNoise(uint32_t seed) {
    ref::Lcg lcg(seed);
    // Nine bits are kept: 0 to 511 becomes -256 to 255, so a component divided by 256 lies between
    // -1 and 255/256.
    auto draw = [&] { return lcg.next() % 512 - 256; };
    for (int i = 0; i < 256; ++i) {
      p[i] = i;
      g1[i] = static_cast<float>(draw() / 256.0);
      const int a = draw(), b = draw();
      draws_of_g2[i][0] = a;
      draws_of_g2[i][1] = b;
      const float len2 = ref::f((a * a + b * b) / 65536.0);  // exact
      // For a = b = 0 the length is 0 and inv is infinity, so both components below become 0 *
      // infinity, which is NaN.
      const float inv = ref::f(1.0 / double(ref::f(std::sqrt(double(len2)))));
      g2[i][0] = ref::f(a / 256.0 * inv);
      g2[i][1] = ref::f(b / 256.0 * inv);
      // Three results are dropped to keep the generator in step. Each entry thus takes six draws,
      // and 256 * 6 plus 255 for the shuffle makes 1791.
      draw();
      draw();
      draw();
    }
    // The partner comes from all 256 entries, not only those up to i, so narrowing the range would
    // give a different table. Swapping alone keeps p a permutation.
    for (int i = 255; i >= 1; --i) std::swap(p[i], p[lcg.next() % 256]);
    // Must run upwards: i = 256 and 257 read entries that this loop wrote for i = 0 and 1, so
    // p[512] equals p[0].
    for (int i = 0; i < 258; ++i) {
      p[256 + i] = p[i];
      g1[256 + i] = g1[i];
      g2[256 + i][0] = g2[i][0];
      g2[256 + i][1] = g2[i][1];
    }
    state_after = lcg.state;
  }

  struct Axis {
    int b0, b1;
    float r0, r1;
  };
  static Axis axis(float c) {
    const float t = ref::f(double(c) + 4096);
    const int64_t i0 = static_cast<int64_t>(std::trunc(double(t)));
    // % keeps the sign of i0, hence the second step. For c = -5000.5, t is -904.5 and i0 is -904;
    // -904 % 256 is -136, so b0 is 120 and r0 is -0.5.
    const int b0 = static_cast<int>(((i0 % 256) + 256) % 256);
    const float r0 = ref::f(double(t) - double(i0));
    return {b0, (b0 + 1) % 256, r0, ref::f(double(r0) - 1)};
  }
  static float mul(float a, float b) { return ref::f(double(a) * b); }
  static float add(float a, float b) { return ref::f(double(a) + b); }
  static float sub(float a, float b) { return ref::f(double(a) - b); }
  // r * r * (3 - 2r), which is 0 at 0, 0.5 at 0.5 and 1 at 1. The grouping matters because each
  // operation rounds.
  static float fade(float r) { return mul(mul(r, r), sub(3, mul(2, r))); }
  static float mix(float u, float v, float s) { return add(u, mul(s, sub(v, u))); }

  float noise1(float x) const {
    const Axis a = axis(x);
    return mix(mul(a.r0, g1[p[a.b0]]), mul(a.r1, g1[p[a.b1]]), fade(a.r0));
  }
  float noise2(float x, float y) const {
    const Axis ax = axis(x), ay = axis(y);
    const int i = p[ax.b0], j = p[ax.b1];
    auto dot = [&](int g, float rx, float ry) { return add(mul(rx, g2[g][0]), mul(ry, g2[g][1])); };
    const float sx = fade(ax.r0);
    // Two corners are blended along x at the lower y index, two more at the upper one, and the
    // results are then blended along y.
    const float a = mix(dot(p[i + ay.b0], ax.r0, ay.r0), dot(p[j + ay.b0], ax.r1, ay.r0), sx);
    const float b = mix(dot(p[i + ay.b1], ax.r0, ay.r1), dot(p[j + ay.b1], ax.r1, ay.r1), sx);
    return mix(a, b, fade(ay.r0));
  }
};

std::unique_ptr<Noise> make_noise(uint32_t seed) {
  auto n = std::make_unique<Noise>();
  n->init(seed);
  return n;
}

float noise2(const Noise& n, float x, float y) {
  const float v[2] = {x, y};
  return n.noise2(v);
}

}  // namespace

TEST(Noise, TablesOfSeedOne) {
  const auto n = make_noise(1);
  const int first[] = {0, 253, 163, 241, 54, 174, 119, 152};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(n->p[i], first[i]) << i;
  EXPECT_EQ(n->g1[0], -215.0f / 256);  // 41 mod 512 - 256
  // Draws two and three are 18467 and 6334, which reduce to -221 and -66. Their length is about
  // 230.6, giving -0.958 and -0.286.
  EXPECT_NEAR(n->g2[0][0], -0.958f, 5e-4f);
  EXPECT_NEAR(n->g2[0][1], -0.286f, 5e-4f);
  // At 0.5 the fade is 0.5, so the result is (g1[p[0]] - g1[p[1]]) / 4, here using entries 0 and
  // 253 of g1.
  EXPECT_EQ(n->noise1(0.5f), -31.0f / 1024);
}

TEST(Noise, TablesAndGeneratorStateMatchTheRecurrence) {
  for (uint32_t seed : {0u, 1u, 7u, 123456789u, 0xFFFFFFFFu}) {
    const auto n = make_noise(seed);
    const ReferenceNoise r(seed);
    EXPECT_EQ(g_random_state, r.state_after) << "seed " << seed;  // 1791 steps on
    for (int i = 0; i < 514; ++i) {
      ASSERT_EQ(n->p[i], r.p[i]) << "seed " << seed << " p" << i;
      ASSERT_EQ(ref::bits(n->g1[i]), ref::bits(r.g1[i])) << "seed " << seed << " g1 " << i;
      ASSERT_EQ(ref::bits(n->g2[i][0]), ref::bits(r.g2[i][0])) << "seed " << seed << " g2 " << i;
      ASSERT_EQ(ref::bits(n->g2[i][1]), ref::bits(r.g2[i][1])) << "seed " << seed << " g2 " << i;
    }
  }
}

TEST(Noise, SameSeedSameTablesAndSameFollowingDraws) {
  const auto a = make_noise(99);
  // Drawn between the two inits on purpose: it moves the shared state on, and the second init must
  // still start afresh from its seed.
  const int after_a = random_int();
  const auto b = make_noise(99);
  const int after_b = random_int();
  EXPECT_EQ(after_a, after_b);
  EXPECT_EQ(std::memcmp(a->p, b->p, sizeof a->p), 0);
  EXPECT_EQ(std::memcmp(a->g1, b->g1, sizeof a->g1), 0);
  EXPECT_EQ(std::memcmp(a->g2, b->g2, sizeof a->g2), 0);
}

TEST(Noise, InitLeavesTheSumParametersAlone) {
  auto n = std::make_unique<Noise>();
  n->persistence = 0.75f;
  n->frequency = 3.5f;
  n->octaves = 6;
  n->init(5);
  EXPECT_EQ(n->persistence, 0.75f);
  EXPECT_EQ(n->frequency, 3.5f);
  EXPECT_EQ(n->octaves, 6u);
}

TEST(Noise, TableInvariants) {
  for (uint32_t seed : {2u, 1000u, 31337u}) {
    const auto n = make_noise(seed);
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
      // The range checks come first so that a bad entry is reported before it can index seen.
      ASSERT_TRUE(n->p[i] >= 0 && n->p[i] < 256 && !seen[n->p[i]]) << "not a permutation";
      seen[n->p[i]] = true;
      const float scaled = n->g1[i] * 256;
      EXPECT_TRUE(scaled == std::trunc(scaled) && scaled >= -256 && scaled <= 255) << n->g1[i];
      const float len = std::sqrt(n->g2[i][0] * n->g2[i][0] + n->g2[i][1] * n->g2[i][1]);
      EXPECT_LE(ref::ulps(len, 1.0f), 2) << "g2 " << i;
    }
    for (int i = 0; i < 258; ++i) {
      EXPECT_EQ(n->p[256 + i], n->p[i]);
      EXPECT_EQ(n->g1[256 + i], n->g1[i]);
      EXPECT_EQ(n->g2[256 + i][0], n->g2[i][0]);
      EXPECT_EQ(n->g2[256 + i][1], n->g2[i][1]);
    }
  }
}

TEST(Noise, ValuesMatchTheReferenceBitForBit) {
  for (uint32_t seed : {1u, 4242u}) {
    const auto n = make_noise(seed);
    const ReferenceNoise r(seed);
    // Spread over the lattice, negative inputs, inputs below -4096 (where t is
    // negative and r0 with it) and inputs where the float offset coarsens the step.
    for (int k = -400; k <= 400; ++k) {
      const float x = k * 0.37f + 0.013f * (k % 7);
      for (float scale : {1.0f, 30.0f, 1e4f}) {
        const float xs = x * scale;
        ASSERT_EQ(ref::bits(n->noise1(xs)), ref::bits(r.noise1(xs))) << "noise1 " << xs;
        // y runs against xs with a different slope, so the pairs cover mixed signs and unrelated
        // fractions.
        const float y = -xs * 0.61f + 2.5f;
        ASSERT_EQ(ref::bits(noise2(*n, xs, y)), ref::bits(r.noise2(xs, y)))
            << "noise2 " << xs << ", " << y;
      }
    }
  }
}

TEST(Noise, LatticeProperties) {
  const auto n = make_noise(77);
  // On a lattice point r0 and the fade are both 0, so the blend returns its first term, 0 times a
  // gradient.
  for (float c : {0.0f, 1.0f, 5.0f, 255.0f, 256.0f, -1.0f, -300.0f, -5000.0f}) {
    EXPECT_EQ(n->noise1(c), 0.0f) << c;
    EXPECT_EQ(noise2(*n, c, 3.0f), 0.0f) << c;
    EXPECT_EQ(noise2(*n, -7.0f, c), 0.0f) << c;
  }
  // The lattice repeats every 256 units: 256.25 + 4096 has index 4352, and 4352 % 256 is 0, as for
  // 0.25.
  EXPECT_EQ(n->noise1(256.25f), n->noise1(0.25f));
  EXPECT_EQ(noise2(*n, 256.5f, 3.25f), noise2(*n, 0.5f, 3.25f));
  EXPECT_EQ(noise2(*n, 0.5f, 259.25f), noise2(*n, 0.5f, 3.25f));
  // Both land on 4096 + 205/2048 once offset.
  EXPECT_EQ(n->noise1(0.1f), n->noise1(0.1002f));
  EXPECT_NE(n->noise1(0.1f), n->noise1(0.25f));
}

TEST(Noise, InputsBeyondTheIntegerRangeStayInsideTheTables) {
  const auto n = make_noise(3);
  // The lattice index of these is undefined as an int; the shared conversion makes
  // it index 0, so only the values (huge or NaN) are odd, never the memory read.
  EXPECT_TRUE(std::isnan(n->noise1(std::nanf(""))));
  for (float x : {3e9f, -3e9f, 1e30f, INFINITY, -INFINITY}) {
    (void)n->noise1(x);
    (void)noise2(*n, x, 0.5f);
    (void)noise2(*n, 0.5f, x);
  }
}

TEST(Noise, FractalSums) {
  auto n = make_noise(11);
  n->persistence = 2;
  n->frequency = 2;
  const float x = 3.3f;
  n->octaves = 0;
  EXPECT_EQ(n->fbm1(x), 0.0f);
  EXPECT_EQ(n->fbm2(x, 1.7f), 0.0f);
  n->octaves = 1;
  EXPECT_EQ(n->fbm1(x), n->noise1(x));
  n->octaves = 3;
  // Octave k samples at x * frequency^k and is divided by persistence^k, here 1, 2 and 4.
  EXPECT_EQ(n->fbm1(x), n->noise1(x) + n->noise1(2 * x) / 2 + n->noise1(4 * x) / 4);
  n->frequency = 3;
  n->octaves = 2;
  EXPECT_EQ(n->fbm2(x, 1.7f), noise2(*n, x, 1.7f) + noise2(*n, 3 * x, 3 * 1.7f) / 2);
  // A persistence below 1 makes later octaves louder: octave k is divided by p^k.
  n->persistence = 0.5f;
  n->frequency = 1.5f;
  n->octaves = 3;
  // The coordinate is scaled step by step, with a rounding at each step; x * 2.25f could differ in
  // the last bit and break the exact comparison.
  const float x1 = x * 1.5f, x2 = x1 * 1.5f;
  EXPECT_EQ(n->fbm1(x), n->noise1(x) + n->noise1(x1) / 0.5f + n->noise1(x2) / 0.25f);
}

TEST(Noise, ZeroGradientPairGivesNaN) {
  // Find a seed whose tables draw (0, 0) for some two-dimensional gradient.
  uint32_t seed = 0;
  int entry = -1;
  // The increment still runs after the round that finds an entry, so the seed wanted afterwards is
  // seed - 1.
  for (; entry < 0 && seed < 200000; ++seed) {
    const ReferenceNoise r(seed);
    for (int i = 0; i < 256 && entry < 0; ++i)
      if (r.draws_of_g2[i][0] == 0 && r.draws_of_g2[i][1] == 0) entry = i;
  }
  ASSERT_GE(entry, 0);
  const auto n = make_noise(seed - 1);
  EXPECT_TRUE(std::isnan(n->g2[entry][0]) && std::isnan(n->g2[entry][1]));
  // The corner (bx, 0) uses gradient p[p[bx]]; p is a permutation, so one bx reaches it.
  const int k = static_cast<int>(std::find(n->p, n->p + 256, entry) - n->p);
  const int bx = static_cast<int>(std::find(n->p, n->p + 256, k) - n->p);
  ASSERT_EQ(n->p[n->p[bx]], entry);
  // The NaN corner has a part in both blends, and NaN survives them whatever the weights are.
  EXPECT_TRUE(std::isnan(noise2(*n, bx + 0.5f, 0.5f)));
}

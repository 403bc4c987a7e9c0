// Vector mipmapped sampling against the lane-by-lane reference, bit for bit: a table of
// sampler states (addressing, sizes, filters, bias, level limits, sRGB, X8 formats) with
// random coordinates and derivatives, awkward values among them (NaN, infinities, huge
// values, signed zeros), through the device's entry point (all live lanes, its vector path)
// and the vector function itself, with every live-lane pattern's dead lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/mip_sampler.h"

namespace {

using namespace platform::d3d9;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A mip chain of random texels, halving each side down to 1 x 1 or to `levels` levels.
struct Chain {
  std::vector<std::vector<uint32_t>> texels;
  TextureView view;
  Chain(uint32_t w, uint32_t h, int levels, bool alpha_one, std::mt19937& rng) {
    for (int l = 0; l < levels; ++l) {
      texels.emplace_back(size_t(w) * h);
      for (uint32_t& t : texels.back()) t = rng();
      view.level[l] = texels.back().data();
      view.width[l] = w;
      view.height[l] = h;
      if (w == 1 && h == 1) {
        levels = l + 1;
        break;
      }
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
    view.levels = levels;
    view.alpha_one = alpha_one;
  }
};

struct Case {
  uint32_t w, h;
  int levels;
  uint8_t address_u, address_v;
  uint8_t mag, min, mip;
  int max_level;
  float lod_bias;
  bool srgb, alpha_one;
};

constexpr uint8_t kWrap = D3DTADDRESS_WRAP, kMirror = D3DTADDRESS_MIRROR, kClamp = D3DTADDRESS_CLAMP,
                  kBorder = D3DTADDRESS_BORDER, kOnce = D3DTADDRESS_MIRRORONCE;
constexpr uint8_t kNone = D3DTEXF_NONE, kPoint = D3DTEXF_POINT, kLinear = D3DTEXF_LINEAR,
                  kAniso = D3DTEXF_ANISOTROPIC;

const Case kCases[] = {
    {64, 64, 7, kWrap, kWrap, kLinear, kLinear, kLinear, 0, 0.0f, false, false},
    {64, 32, 7, kWrap, kClamp, kLinear, kLinear, kPoint, 0, 0.0f, false, true},
    {37, 19, 6, kMirror, kOnce, kLinear, kPoint, kLinear, 0, 0.5f, false, false},
    {5, 3, 3, kBorder, kWrap, kPoint, kLinear, kLinear, 0, -0.75f, false, false},
    {16, 16, 5, kBorder, kBorder, kLinear, kLinear, kLinear, 0, 0.0f, true, false},
    {16, 16, 5, kClamp, kBorder, kLinear, kLinear, kNone, 0, 0.0f, false, true},
    {128, 8, 8, kOnce, kMirror, kPoint, kPoint, kPoint, 2, 1.25f, true, false},
    {32, 32, 6, kWrap, kWrap, kAniso, kAniso, kLinear, 1, 0.0f, false, false},
    {32, 32, 6, kWrap, kWrap, kLinear, kLinear, kLinear, 9, 0.0f, false, false},  // max level past the chain
    {8, 8, 1, kWrap, kMirror, kLinear, kPoint, kLinear, 0, 2.0f, false, false},   // one level
    {1, 1, 1, kClamp, kWrap, kLinear, kLinear, kLinear, 0, 0.0f, true, true},
    {64, 64, 7, kWrap, kWrap, kPoint, kLinear, kLinear, 0, 1e30f, false, false},
    {64, 64, 7, kWrap, kWrap, kLinear, kPoint, kLinear, 0, -1e30f, false, false},
    {64, 64, 7, kMirror, kWrap, kLinear, kLinear, kLinear, 0, kNan, false, false},
    {64, 64, 7, kWrap, kWrap, kLinear, kLinear, kPoint, 0, kInf, false, false},
};

const float kOddValues[] = {kNan, kInf, -kInf, 0.0f, -0.0f, 1e30f, -1e30f, 3e38f, 1e-30f, -1e-40f, 1.0f, -1e-9f};

// A coordinate: mostly ordinary, sometimes far outside, sometimes awkward.
float coordinate(std::mt19937& rng) {
  uint32_t pick = rng() % 16;
  if (pick == 0) return kOddValues[rng() % std::size(kOddValues)];
  if (pick == 1) return std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
  return std::uniform_real_distribution<float>(-3.0f, 3.0f)(rng);
}

// A derivative over several scales, so that every level is chosen; sometimes awkward.
float derivative(std::mt19937& rng) {
  uint32_t pick = rng() % 16;
  if (pick == 0) return kOddValues[rng() % std::size(kOddValues)];
  float scale = std::ldexp(1.0f, int(rng() % 20) - 14);
  return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng) * scale;
}

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Lanes that agree along a quad (shared derivatives and one level) as drawers produce them,
// or independent ones.
void random_lanes(std::mt19937& rng, float u[kLanes], float v[kLanes], float ddx[2][kLanes], float ddy[2][kLanes]) {
  bool shared = rng() % 2;
  float d[4] = {derivative(rng), derivative(rng), derivative(rng), derivative(rng)};
  for (int l = 0; l < kLanes; ++l) {
    u[l] = coordinate(rng);
    v[l] = coordinate(rng);
    if (!shared) {
      for (float& x : d) x = derivative(rng);
    }
    ddx[0][l] = d[0];
    ddx[1][l] = d[1];
    ddy[0][l] = d[2];
    ddy[1][l] = d[3];
  }
}

void expect_same(const float want[4][kLanes], const float got[4][kLanes], size_t c, int round) {
  for (int ch = 0; ch < 4; ++ch)
    for (int l = 0; l < kLanes; ++l)
      ASSERT_EQ(bits(want[ch][l]), bits(got[ch][l]))
          << "case " << c << " round " << round << " channel " << ch << " lane " << l << ": " << want[ch][l]
          << " vs " << got[ch][l];
}

TEST(MipSampler, VectorSamplesMatchTheLaneByLaneReference) {
  std::mt19937 rng(20270101);
  for (size_t c = 0; c < std::size(kCases); ++c) {
    const Case& k = kCases[c];
    Chain chain(k.w, k.h, k.levels, k.alpha_one, rng);
    StageSetup st;
    st.texture = chain.view;
    st.sampler.address_u = k.address_u;
    st.sampler.address_v = k.address_v;
    st.sampler.mag = k.mag;
    st.sampler.min = k.min;
    st.sampler.mip = k.mip;
    st.sampler.max_level = k.max_level;
    st.sampler.lod_bias = k.lod_bias;
    st.sampler.srgb = k.srgb;
    // Border components off the 8-bit grid: the reference keeps them as floats.
    const float border[4] = {0.3f, 0.0f, 1.0f, 0.77f};
    std::memcpy(st.sampler.border, border, sizeof border);
    for (int round = 0; round < 3000; ++round) {
      float u[kLanes], v[kLanes], ddx[2][kLanes], ddy[2][kLanes];
      random_lanes(rng, u, v, ddx, ddy);
      uint32_t lanes = round % 4 == 0 ? rng() & 0xFF : 0xFF;
      float want[4][kLanes], got[4][kLanes];
      sample_mip_reference(st, u, v, ddx, ddy, lanes, want);
      if (lanes == 0xFF && st.sampler.needs_lod()) {
        sample_texture(st, u, v, ddx, ddy, lanes, got);
        expect_same(want, got, c, round);
      }
      v8f res[4] = {};
      sample_mip8(st, load8(u), load8(v), load8(ddx[0]), load8(ddx[1]), load8(ddy[0]), load8(ddy[1]), lanes, res);
      for (int ch = 0; ch < 4; ++ch) store8(got[ch], res[ch]);
      expect_same(want, got, c, round);
    }
  }
}

// Footprints that meet the texture's edge at every column, and texel positions just under a
// whole texel (whose weight rounds up to one), sampled on every level.
TEST(MipSampler, EdgeColumnsAndWholeWeightsMatchTheReference) {
  std::mt19937 rng(7);
  for (uint8_t mode : {kWrap, kMirror, kClamp, kBorder, kOnce}) {
    Chain chain(12, 8, 4, false, rng);
    StageSetup st;
    st.texture = chain.view;
    st.sampler.address_u = st.sampler.address_v = mode;
    st.sampler.mag = st.sampler.min = st.sampler.mip = kLinear;
    st.sampler.border[0] = 0.51f;
    st.sampler.border[3] = 1.0f;
    for (int level = 0; level < 4; ++level)
      for (int x = -2; x <= 14; ++x) {
        float u[kLanes], v[kLanes], ddx[2][kLanes], ddy[2][kLanes];
        float scale = std::ldexp(1.0f, level) / 12.0f;
        for (int l = 0; l < kLanes; ++l) {
          float texel = float(x) + (l % 2 ? -1e-7f * float(l) : 0.5f);
          u[l] = std::nextafter(texel / float(chain.view.width[level]), -kInf);
          v[l] = l < 4 ? -1e-9f : std::nextafter(1.0f, 2.0f);
          ddx[0][l] = scale * 1.25f;
          ddx[1][l] = ddy[0][l] = 0.0f;
          ddy[1][l] = -0.0f;
        }
        float want[4][kLanes], got[4][kLanes];
        sample_mip_reference(st, u, v, ddx, ddy, 0xFF, want);
        sample_texture(st, u, v, ddx, ddy, 0xFF, got);
        expect_same(want, got, mode, level * 100 + x);
      }
  }
}

}  // namespace

namespace {

// A bias far past the chain selects its last level, far below it or NaN the base level (a
// level number from such a value is clamped, not converted out of range).
TEST(MipSampler, HugeAndNanBiasesSelectTheChainsEnds) {
  std::mt19937 rng(11);
  const Chain chain(16, 16, 5, false, rng);
  auto sampled = [&](float bias, uint8_t mip, float out[4][kLanes]) {
    StageSetup st;
    st.texture = chain.view;
    st.sampler.mag = st.sampler.min = kPoint;
    st.sampler.mip = mip;
    st.sampler.lod_bias = bias;
    float u[kLanes], v[kLanes], ddx[2][kLanes], ddy[2][kLanes];
    for (int l = 0; l < kLanes; ++l) {
      u[l] = 0.1f + 0.11f * float(l);
      v[l] = 0.9f - 0.1f * float(l);
      ddx[0][l] = ddy[1][l] = 1.0f / 16.0f;
      ddx[1][l] = ddy[0][l] = 0.0f;
    }
    sample_texture(st, u, v, ddx, ddy, 0xFF, out);
  };
  for (uint8_t mip : {kPoint, kLinear}) {
    float want_last[4][kLanes], want_base[4][kLanes], got[4][kLanes];
    sampled(100.0f, mip, want_last);
    sampled(0.0f, mip, want_base);
    for (float bias : {1e30f, kInf}) {
      sampled(bias, mip, got);
      expect_same(want_last, got, mip, int(bias > 1e31f));
    }
    for (float bias : {-1e30f, -kInf, kNan}) {
      sampled(bias, mip, got);
      expect_same(want_base, got, mip, int(bias == bias));
    }
  }
}

}  // namespace

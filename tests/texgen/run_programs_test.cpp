// The driver: texture coordinates, bounds, write-back by channel count, state carried from
// the setup to every texel, and the same image on one thread as on eight.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "services/memory_handler.h"
#include "math/random.h"
#include "texgen/bitmap.h"
#include "texgen/tex_programs.h"
#include "texgen/texel_workers.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint8_t S = OPERAND_SLOT;

struct Code {
  std::vector<uint8_t> bytes;
  Code(std::initializer_list<int> b) {
    for (int v : b) bytes.push_back(static_cast<uint8_t>(v));
  }
  TexProgram program() const { return TexProgram{bytes.data(), static_cast<uint32_t>(bytes.size())}; }
};

class RunProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_arena_base) {
      ASSERT_TRUE(g_memory_handler.init());
    }
  }
  void TearDown() override { set_texgen_thread_count(8); }
  Bitmap image(uint32_t w, uint32_t h, uint32_t format, float value) {
    Bitmap b;
    b.init(w, h, format);
    std::fill(b.pixels, b.pixels + b.value_count(), value);
    return b;
  }
};

const Code kReturn = {9};

}  // namespace

TEST_F(RunProgramsTest, CoordinatesAreTheTexelsTopLeftCorners) {
  // output = uv + p0, p0 a vector parameter (0, 0, 0) that loads as (0, 0, 0, 1)
  const Code pixel = {5, 12, S, 0, 9};
  Bitmap b = image(4, 2, BITMAP_RGBA, 0.5f);
  const uint8_t kinds[] = {PARAM_VECTOR3};
  const uint8_t v3[12] = {};
  const TexProgram ret = kReturn.program(), px = pixel.program();
  ASSERT_TRUE(b.run_programs(&ret, &px, v3, 1, kinds, nullptr));
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      const float* t = b.pixels + (y * 4 + x) * 4;
      EXPECT_EQ(std::vector<float>(t, t + 4), (std::vector<float>{x / 4.0f, y / 2.0f, 0, 1}));
    }
  // A one-channel image takes the fourth component.
  Bitmap g = image(4, 2, BITMAP_GREY, 0.5f);
  ASSERT_TRUE(g.run_programs(&ret, &px, v3, 1, kinds, nullptr));
  EXPECT_EQ(std::vector<float>(g.pixels, g.pixels + 8), std::vector<float>(8, 1));
}

TEST_F(RunProgramsTest, BoundsLimitTheVisitedTexels) {
  const Code pixel = {5, 4, 4, 9};  // 2 everywhere
  const TexProgram ret = kReturn.program(), px = pixel.program();
  struct Case {
    const char* name;
    float umin, vmin, umax, vmax;
    std::vector<float> want;  // 4x2 grey image, row by row
  };
  const std::vector<Case> cases = {
      {"inside, ends included", 0.25f, 0, 0.5f, 0.4f, {0, 2, 2, 0, 0, 0, 0, 0}},
      {"the whole image", 0, 0, 1, 1, std::vector<float>(8, 2)},
      {"a minimum that is not a number excludes all", NaN, 0, 1, 1, std::vector<float>(8, 0)},
      {"a maximum that is not a number includes all", 0, 0, NaN, NaN, std::vector<float>(8, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bounds come from the bounds program's result: a pop of the pushed slot.
    uint8_t block[16];
    const float b4[4] = {c.umin, c.vmin, c.umax, c.vmax};
    std::memcpy(block, b4, 16);
    const uint8_t kinds[] = {PARAM_RAW, PARAM_RAW, PARAM_RAW, PARAM_RAW};
    const Code setup = {15, S, 0, S, 1, S, 2, S, 3, 9};
    const Code bounds = {18, 9};
    const TexProgram su = setup.program(), bo = bounds.program();
    Bitmap g = image(4, 2, BITMAP_GREY, 0);
    // The bounds program pops what the setup pushed and leaves it in place for later runs.
    ASSERT_TRUE(g.run_programs(&su, &px, block, 4, kinds, &bo));
    EXPECT_EQ(std::vector<float>(g.pixels, g.pixels + 8), c.want);
  }
  (void)ret;
}

// The same programs give the same image on one thread and on eight, also where texels
// must be visited in order (the dots draw random numbers per texel).
TEST_F(RunProgramsTest, OneThreadAndEightDrawTheSameImage) {
  struct Case {
    const char* name;
    const TexProgram* setup;
    const TexProgram* pixel;
    std::vector<uint32_t> block;
    std::vector<uint8_t> kinds;
  };
  const std::vector<Case> cases = {
      {"glow", &TEXPROG_GLOW_SETUP, &TEXPROG_GLOW_PIXEL, {std::bit_cast<uint32_t>(2.0f)}, {PARAM_RAW}},
      {"dots", &TEXPROG_DOTS_SETUP, &TEXPROG_DOTS_PIXEL, {std::bit_cast<uint32_t>(0.5f)}, {PARAM_RAW}},
      {"cells", &TEXPROG_CELLS_SETUP, &TEXPROG_CELLS_PIXEL,
       {12, 3, std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(2.0f)},
       {PARAM_INT, PARAM_INT, PARAM_RAW, PARAM_RAW}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<float>> images;
    std::vector<uint32_t> states;
    for (uint32_t threads : {1u, 8u}) {
      set_texgen_thread_count(threads);
      random_seed(99);
      Bitmap b = image(128, 128, BITMAP_RGBA, 0);
      ASSERT_TRUE(b.run_programs(c.setup, c.pixel, reinterpret_cast<const uint8_t*>(c.block.data()),
                                 static_cast<uint32_t>(c.block.size()), c.kinds.data(), nullptr));
      images.emplace_back(b.pixels, b.pixels + b.value_count());
      states.push_back(g_random_state);
    }
    EXPECT_TRUE(images[0] == images[1]);
    EXPECT_EQ(states[0], states[1]);
  }
}

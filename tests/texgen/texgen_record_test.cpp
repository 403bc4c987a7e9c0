// Texture-generator records built from packs: what layers, ops and filters leave in the
// texture, the programs' edge cases, and the recipes that are rejected at load.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "../math/reference.h"
#include "../pack/pack_test_support.h"
#include "math/colour.h"
#include "math/random.h"
#include "texgen/tex_programs.h"
#include "texgen/texgen.h"

using namespace packwriter;

namespace {

TexGenDesc texgen(std::vector<TexGenLayerDesc> layers, uint32_t output = 0, uint32_t w = 8, uint32_t h = 8) {
  TexGenDesc t;
  t.width = w;
  t.height = h;
  t.output_layer = output;
  t.layers = std::move(layers);
  return t;
}

std::vector<uint32_t> level0(TexGen& g) {
  const uint32_t* words = g.texture.lock(0);
  std::vector<uint32_t> out(words, words + g.width * g.height);
  g.texture.unlock();
  return out;
}

// One float per channel, so a one-channel 8 x 8 layer gives 64. The copy outlives reset_project(),
// which the dots and cells test relies on.
std::vector<float> texels(const Bitmap& b) { return std::vector<float>(b.pixels, b.pixels + b.value_count()); }

}  // namespace

class TexGenRecordTest : public PackTest {};

TEST_F(TexGenRecordTest, LayersOpsAndAlpha) {
  ProductionDesc desc;
  // 0: no ops: black, opaque.
  desc.texgens.push_back(texgen({{2, {}}}));
  // 1: an alpha layer: the alpha byte is trunc(255 v), the colour stays.
  TexGenDesc alpha = texgen({{0, {texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFF808080)}}, {2, {texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFF204060)}}}, 1);
  alpha.alpha_layer = 0;
  desc.texgens.push_back(alpha);
  // 2: an op with alpha 0 blended into a four-channel layer still leaves alpha 1.
  desc.texgens.push_back(texgen({{2, {texgen_op(TEXGEN_OP_SOLID, BLEND_ALPHA, 0x00FFFFFF)}}}));
  // 3: empty with replace clears both formats, after its filters ran on the zero image.
  TexGenOpDesc empty = texgen_op(TEXGEN_OP_EMPTY, BLEND_REPLACE, 0xFFFFFFFF, {}, {{FILTER_SCALE, {real(3)}}});
  // Both layers start white, so black afterwards proves that the empty op wrote. Scaling by 3
  // leaves zero at zero.
  desc.texgens.push_back(texgen({{0, {texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFFFFFFFF), empty}},
                                 {2, {texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFFFFFFFF), empty}}}, 1));
  // 4: a group of no ops blends a zero image.
  TexGenOpDesc group = texgen_op(TEXGEN_OP_GROUP, BLEND_REPLACE, 0xFFFFFFFF);
  desc.texgens.push_back(texgen({{2, {texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFFFFFFFF), group}}}));
  load(desc);
  Project& p = *project_;
  EXPECT_EQ(level0(p.texgens[0]), std::vector<uint32_t>(64, 0xFF000000));
  EXPECT_EQ(level0(p.texgens[1]), std::vector<uint32_t>(64, 0x80204060)) << "trunc(255 x 128/255) = 128";
  EXPECT_EQ(level0(p.texgens[2]), std::vector<uint32_t>(64, 0xFF000000));
  EXPECT_EQ(texels(p.texgens[3].layers[0].bitmap), std::vector<float>(64, 0));
  EXPECT_EQ(level0(p.texgens[3]), std::vector<uint32_t>(64, 0xFF000000));
  EXPECT_EQ(level0(p.texgens[4]), std::vector<uint32_t>(64, 0xFF000000));
  EXPECT_EQ(p.texgens[3].detail, nullptr);
  // After the load, the cursor of each of these streams must stand exactly at its end. Reading one
  // field too many or too few leaves it elsewhere, and the message names the stream.
  for (uint32_t s = 100; s <= 174; ++s) EXPECT_EQ(g_pack_cursor[s], pack_byte(stream_end(s))) << "stream " << s;
}

// The shared generator: each build continues from the draws before it unless it reseeds.
TEST_F(TexGenRecordTest, DotsAndCellsDrawFromTheSharedGenerator) {
  const uint32_t texel_count = 8 * 8;
  struct Case {
    const char* name;
    TexGenOpDesc op;
    // The seed is the state the draws start from, and draws is how many the build must make. Dots
    // use one draw per texel and a second for each texel kept: 64 at density -0.5, 128 at density
    // 1. Cells reseed from their second word and take two per point: 2 for one point, 246 for 123.
    uint32_t seed, draws;
  };
  const std::vector<Case> cases = {
      {"dots keep every texel at density 1", texgen_op(TEXGEN_OP_DOTS, BLEND_ALPHA, 0xFFFFFFFF, {real(1)}), 0, 2 * texel_count},
      {"dots keep none below density 0", texgen_op(TEXGEN_OP_DOTS, BLEND_ALPHA, 0xFFFFFFFF, {real(-0.5f)}), 0, texel_count},
      {"cells of no points place one", texgen_op(TEXGEN_OP_CELLS, BLEND_ALPHA, 0xFFFFFFFF, {word(0), word(9), real(0.5f), real(1)}), 9, 2},
      {"cells of 123 points fit", texgen_op(TEXGEN_OP_CELLS, BLEND_ALPHA, 0xFFFFFFFF, {word(123), word(9), real(0.5f), real(1)}), 9, 246},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProductionDesc desc;
    // The op draws into a one-channel layer that is read back directly; the empty second layer is
    // there because the output must have four channels.
    desc.texgens = {texgen({{0, {c.op}}, {2, {}}}, 1)};
    load(desc);
    ref::Lcg lcg(c.seed);
    for (uint32_t i = 0; i < c.draws; ++i) lcg.next();
    // Replays the expected number of draws from the seed and compares the states, so a draw too
    // many or too few shows up even where the pixels look plausible.
    EXPECT_EQ(g_random_state, static_cast<uint32_t>(lcg.state));
    const std::vector<float> v = texels(project_->texgens[0].layers[0].bitmap);
    // Selects the case by its name: only the one below density 0 contains "none". Renaming a case
    // can drop this check or turn it on elsewhere.
    if (std::string(c.name).find("none") != std::string::npos) {
      EXPECT_EQ(v, std::vector<float>(texel_count, 0));
    }
    reset_project();
  }
  // No points and one point give the same image.
  std::vector<std::vector<float>> images;
  for (uint32_t n : {0u, 1u}) {
    ProductionDesc desc;
    desc.texgens = {texgen({{0, {texgen_op(TEXGEN_OP_CELLS, BLEND_ALPHA, 0xFFFFFFFF, {word(n), word(9), real(0.5f), real(1)})}}, {2, {}}}, 1)};
    load(desc);
    images.push_back(texels(project_->texgens[0].layers[0].bitmap));
    reset_project();
  }
  EXPECT_EQ(images[0], images[1]);
}

// Runs single programs straight on a bitmap, without a pack, a blend or a tint in between, so the
// expected values are those of the program alone.
class ProgramEdgeCases : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_arena_base) {
      ASSERT_TRUE(g_memory_handler.init());
    }
  }
  Bitmap image(uint32_t w, uint32_t h, uint32_t format, float value) {
    Bitmap b;
    b.init(w, h, format);
    std::fill(b.pixels, b.pixels + b.value_count(), value);
    return b;
  }
  // The words go, four bytes each, to the front of a zeroed parameter block, which they must not
  // outgrow. The count is of fields, not words: a bump passes six words but counts 4, as its
  // direction takes three. The kinds say how each field is turned into a slot, so floats go in as
  // their bits and colours as plain words.
  bool run(Bitmap& b, const TexGenTypePrograms& p, std::vector<uint32_t> words, uint32_t count) {
    std::vector<uint8_t> block(TEXGEN_PARAM_BLOCK_SIZE);
    std::memcpy(block.data(), words.data(), words.size() * 4);
    return b.run_programs(p.setup, p.pixel, block.data(), count, p.kinds, p.bounds);
  }
  const float* texel(const Bitmap& b, uint32_t x, uint32_t y) { return b.pixels + (y * b.width + x) * b.channels(); }
};

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST_F(ProgramEdgeCases, GlowIsOneAtTheCentreAndZeroHalfAWayOut) {
  Bitmap b = image(32, 32, BITMAP_RGBA, 0);
  ASSERT_TRUE(run(b, g_texgen_op_programs[TEXGEN_OP_GLOW], {bits(3)}, 1));
  // Texel 16 of 32 lies at 16/32 = 0.5, exactly the centre. Texel (0, 16) is 0.5 away, where the
  // glow must have reached 0, and the corner, about 0.71 away, must not go below it.
  EXPECT_EQ(std::vector<float>(texel(b, 16, 16), texel(b, 16, 16) + 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(texel(b, 0, 16)[3], 0);
  EXPECT_EQ(texel(b, 0, 0)[3], 0);
}

TEST_F(ProgramEdgeCases, GradientStartsExactlyAtColourOneAndStopsAStepShort) {
  Bitmap b = image(4, 4, BITMAP_RGBA, 0);
  const uint32_t c1 = 0xFF80FF00, c2 = 0x00FF0080;
  ASSERT_TRUE(run(b, g_texgen_op_programs[TEXGEN_OP_GRADIENT], {c1, c2, 0}, 3));
  Vector4 a, z;
  colour_to_float4(&a, c1);
  colour_to_float4(&z, c2);
  const float first[4] = {a.x, a.y, a.z, a.w};
  EXPECT_EQ(std::vector<float>(texel(b, 2, 0), texel(b, 2, 0) + 4), std::vector<float>(first, first + 4));
  // The last row, in the program's order: ((1 - v) 2 c1 + 2 c2 v) 0.5, plus the u half, 0.
  const float v = 0.75f;
  const float last[4] = {a.x, a.y, a.z, a.w};
  const float end[4] = {z.x, z.y, z.z, z.w};
  for (int i = 0; i < 4; ++i) {
    // Written in the program's order of operations because the comparison is exact; a simpler form
    // could round differently in the last bit. Row 3 of 4 has v = 0.75, so colour two is never
    // reached in full.
    const float t3 = (1 - v) * (2 * last[i]) + (2 * end[i]) * v;
    EXPECT_EQ(texel(b, 1, 3)[i], 0 * 0.5f + t3 * 0.5f) << i;
  }
}

TEST_F(ProgramEdgeCases, ThresholdCountsTheThresholdAsAbove) {
  for (uint32_t flags : {0u, 1u}) {
    Bitmap b = image(1, 1, BITMAP_GREY, 0.5f);
    ASSERT_TRUE(run(b, g_texgen_filter_programs[FILTER_THRESHOLD], {flags, bits(0.5f)}, 2));
    // 0.5 meets the threshold exactly. With flag 0 it is kept, with flag 1 raised to 1; 0.25 lies
    // below and becomes 0 with flag 0 but stays with flag 1.
    EXPECT_EQ(b.pixels[0], flags ? 1.0f : 0.5f);
    Bitmap below = image(1, 1, BITMAP_GREY, 0.25f);
    ASSERT_TRUE(run(below, g_texgen_filter_programs[FILTER_THRESHOLD], {flags, bits(0.5f)}, 2));
    EXPECT_EQ(below.pixels[0], flags ? 0.25f : 0.0f);
  }
}

TEST_F(ProgramEdgeCases, DisplaceByZeroAndBumpOnFlatGroundLeaveTheImage) {
  Bitmap height = image(8, 8, BITMAP_GREY, 0.5f);
  const uint32_t handle = ref_register(&height);
  Bitmap b = image(8, 8, BITMAP_RGBA, 0);
  // The values repeat every five while a texel has four channels, so neighbouring texels differ
  // and a shift of one texel would show. Multiples of 0.25 are exact in a float, which lets the
  // test demand equality.
  for (size_t i = 0; i < b.value_count(); ++i) b.pixels[i] = static_cast<float>(i % 5) * 0.25f;
  const std::vector<float> before = std::vector<float>(b.pixels, b.pixels + b.value_count());
  ASSERT_TRUE(run(b, g_texgen_filter_programs[FILTER_DISPLACE], {handle, bits(0), bits(0)}, 3));
  EXPECT_EQ(std::vector<float>(b.pixels, b.pixels + b.value_count()), before);
  // The height image is 0.5 everywhere, so there is no slope to shade, and with the direction (0,
  // 0, 1) the pixels must keep their values.
  ASSERT_TRUE(run(b, g_texgen_filter_programs[FILTER_BUMP], {handle, bits(0), bits(0), bits(1), bits(4), bits(0.25f)}, 4));
  EXPECT_EQ(std::vector<float>(b.pixels, b.pixels + b.value_count()), before);
}

TEST_F(ProgramEdgeCases, ShapesAddCoverageInsideTheirBoundsOnly) {
  // A dot at the centre with band 0.25: at a quarter band out c = 0.75, at half the band
  // c^4 = 0.0625; outside the bounds the old value stays, even where it is above 1.
  Bitmap b = image(16, 16, BITMAP_GREY, 0);
  const uint32_t half = bits(128 / 255.0f);
  ASSERT_TRUE(run(b, g_texgen_shape_programs[SHAPE_DOT], {half, half, 0, 0, 0, bits(0.25f), 0}, 7));
  // 128/255 is about 0.502 against the texel's 0.5 on both axes, a distance of about 0.0028. That
  // gives c = 1 - 0.0028/0.25, about 0.989, and c^4, about 0.96, hence a lower bound instead of 1.
  EXPECT_GT(b.pixels[8 * 16 + 8], 0.9f) << "128/255 lies just past the texel's corner";
  // Starting from 2 tells the two paths apart: a texel the program skips keeps 2, while one it
  // writes is added to and then cut to 1.
  Bitmap g = image(16, 16, BITMAP_GREY, 2.0f);
  ASSERT_TRUE(run(g, g_texgen_shape_programs[SHAPE_DOT], {bits(0.5f), bits(0.5f), 0, 0, 0, bits(0.25f), 0}, 7));
  EXPECT_EQ(g.pixels[0], 2.0f) << "outside the bounds";
  EXPECT_EQ(g.pixels[8 * 16 + 8], 1.0f) << "inside: saturated";
  Bitmap z = image(16, 16, BITMAP_GREY, 0);
  ASSERT_TRUE(run(z, g_texgen_shape_programs[SHAPE_DOT], {bits(0.5f), bits(0.5f), 0, 0, 0, bits(0.25f), 0}, 7));
  // Texel 10 lies at 10/16 = 0.625, which is 0.125 from the centre: c = 1 - 0.125/0.25 = 0.5 and
  // c^4 = 0.0625.
  EXPECT_EQ(z.pixels[8 * 16 + 10], 0.0625f) << "half the band out";
  EXPECT_EQ(z.pixels[8 * 16 + 8], 1.0f);
  // A filled ring covers its centre, an outline does not.
  Bitmap ring = image(16, 16, BITMAP_GREY, 0), disc = image(16, 16, BITMAP_GREY, 0);
  ASSERT_TRUE(run(ring, g_texgen_shape_programs[SHAPE_RING], {bits(0.5f), bits(0.5f), 0, 0, bits(0.25f), bits(0.1f), 0}, 7));
  ASSERT_TRUE(run(disc, g_texgen_shape_programs[SHAPE_RING], {bits(0.5f), bits(0.5f), 0, 0, bits(0.25f), bits(0.1f), 0x10}, 7));
  // The centre is 0.25 from the ring's line, well past the band of 0.1, so only the filled form
  // covers it.
  EXPECT_EQ(ring.pixels[8 * 16 + 8], 0.0f);
  EXPECT_EQ(disc.pixels[8 * 16 + 8], 1.0f);
}

TEST_F(TexGenRecordTest, MalformedRecipesAreRejectedNamingTheRecord) {
  const TexGenOpDesc solid = texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFFFFFFFF);
  // Each case gives a name, the recipe and the message expected from the load, which opens with
  // the stream the bad value was read from. A recipe should break one rule only, or another check
  // may speak first.
  expect_rejections({
      {"a width that is not a power of two",
       [&](ProductionDesc& s) { s.texgens = {texgen({{2, {solid}}}, 0, 48, 8)}; },
       "stream 100: texture generator 0: width 48 is not a power of two"},
      {"a height of 0", [&](ProductionDesc& s) { s.texgens = {texgen({{2, {solid}}}, 0, 8, 0)}; },
       "stream 101: texture generator 0: height 0 is not a power of two"},
      {"the second record", [&](ProductionDesc& s) { s.texgens = {texgen({{2, {solid}}}), texgen({{2, {solid}}}, 0, 8, 12)}; },
       "stream 101: texture generator 1: height 12"},
      {"a three-channel layer", [&](ProductionDesc& s) { s.texgens = {texgen({{1, {}}, {2, {}}}, 1)}; },
       "stream 106: texture generator 0: layer format 1 is neither 0 nor 2"},
      {"a format past the table", [&](ProductionDesc& s) { s.texgens = {texgen({{7, {}}, {2, {}}}, 1)}; },
       "stream 106: texture generator 0: layer format 7"},
      {"a one-channel output", [&](ProductionDesc& s) { s.texgens = {texgen({{0, {}}})}; },
       "stream 124: texture generator 0: output layer 0 is not a four-channel layer"},
      {"a four-channel alpha layer",
       [&](ProductionDesc& s) {
         s.texgens = {texgen({{2, {}}, {2, {}}})};
         // Layer 1 exists but has four channels, so it is the format that is refused and not the
         // index.
         s.texgens[0].alpha_layer = 1;
       },
       "stream 125: texture generator 0: alpha layer 1 is not a one-channel layer"},
      {"a four-channel detail layer",
       [&](ProductionDesc& s) {
         s.texgens = {texgen({{2, {}}})};
         s.texgens[0].detail_layer = 0;
       },
       "stream 126: texture generator 0: detail layer 0 is not a one-channel layer"},
      {"a text over 256 characters",
       [&](ProductionDesc& s) {
         s.texgens = {texgen({{2, {texgen_op(TEXGEN_OP_TEXT, BLEND_ALPHA, 0xFFFFFFFF,
                                      {word(0), word(0), word(8), word(0), text(std::string(257, 'x')), text("DejaVu Sans")})}}})};
       },
       "stream 173: texture generator 0: a text longer than 256 characters"},
      {"more cell points than slots",
       [&](ProductionDesc& s) {
         // One point more than the 123 that the dots and cells test loads without complaint.
         s.texgens = {texgen({{2, {texgen_op(TEXGEN_OP_CELLS, BLEND_ALPHA, 0xFFFFFFFF, {word(124), word(1), real(0.5f), real(1)})}}})};
       },
       "stream 117: texture generator 0: 124 cell points exceed the 123 there is room for"},
      {"a copy from a layer not drawn yet",
       [&](ProductionDesc& s) {
         // Layer 1 exists and has the right format; only the order is wrong, as layers are drawn
         // from the first on.
         s.texgens = {texgen({{2, {texgen_op(TEXGEN_OP_COPY, BLEND_REPLACE, 0xFFFFFFFF, {word(1)})}}, {2, {solid}}})};
       },
       "stream 123: texture generator 0: a copy from a layer that is not drawn yet"},
      {"a copy across formats",
       [&](ProductionDesc& s) {
         s.texgens = {texgen({{0, {solid}}, {2, {texgen_op(TEXGEN_OP_COPY, BLEND_REPLACE, 0xFFFFFFFF, {word(0)})}}}, 1)};
       },
       "stream 123: texture generator 0: a copy from a layer of format 0 into one of format 2"},
      {"a copy from a layer past the layers",
       [&](ProductionDesc& s) {
         s.texgens = {texgen({{2, {texgen_op(TEXGEN_OP_COPY, BLEND_REPLACE, 0xFFFFFFFF, {word(5)})}}})};
       },
       "stream 123: layer reference 5 outside the 1 layers"},
      {"a displacement by a later layer",
       [&](ProductionDesc& s) {
         s.texgens = {texgen({{2, {texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFFFFFFFF, {}, {{FILTER_DISPLACE, {word(1), real(0), real(0)}}})}},
                              {0, {}}})};
       },
       "stream 121: texture generator 0: filter type 2 reads a layer that is not drawn yet"},
      {"a bump by a later layer",
       [&](ProductionDesc& s) {
         s.texgens = {texgen({{2, {texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFFFFFFFF, {},
                                      {{FILTER_BUMP, {word(1), reals({0, 0, 1}), real(1), real(1)}}})}},
                              {0, {}}})};
       },
       "stream 122: texture generator 0: filter type 5 reads a layer that is not drawn yet"},
      {"a shape type without programs",
       [&](ProductionDesc& s) {
         TexGenOpDesc shapes = texgen_op(TEXGEN_OP_SHAPES, BLEND_ALPHA, 0xFFFFFFFF);
         shapes.shapes = {{6, {}}};
         s.texgens = {texgen({{2, {shapes}}})};
       },
       "stream 108: texture generator 0: unknown shape type 6"},
      {"filter type 10, fields only",
       [&](ProductionDesc& s) {
         // Five fields are supplied, so that the refusal comes from the type and not from data
         // running short.
         s.texgens = {texgen({{2, {texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, 0xFFFFFFFF, {},
                                      {{10, {real(0), real(0), real(0), real(0), real(0)}}})}}})};
       },
       "stream 109: texture generator 0: unknown filter type 10"},
  });
}

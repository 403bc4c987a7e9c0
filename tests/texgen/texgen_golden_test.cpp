// Each op, shape and filter type draws a small texture that is compared with its golden
// image, exactly; text layers in two fonts, both weights and italic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../pack/pack_test_support.h"
#include "../support/golden_image.h"
#include "texgen/texgen.h"

using namespace packwriter;

namespace {

constexpr uint32_t ALPHA = BLEND_ALPHA, REPLACE = BLEND_REPLACE, ADD = BLEND_ADD;

// Layers are written as {format, ops}, with 2 for four channels and 0 for one. The output must be
// a four-channel layer, so cases that put a one-channel helper in layer 0 pass output 1.
TexGenDesc texgen(std::vector<TexGenLayerDesc> layers, uint32_t output = 0, uint32_t size = 32) {
  TexGenDesc t;
  t.width = size;
  t.height = size;
  t.output_layer = output;
  t.layers = std::move(layers);
  return t;
}

TexGenOpDesc shapes(std::vector<TexGenShapeDesc> list, uint32_t tint = 0xFFFFFFFF) {
  TexGenOpDesc o = texgen_op(TEXGEN_OP_SHAPES, ALPHA, tint);
  o.shapes = std::move(list);
  return o;
}

// Two colours from opposite corners: a backdrop that shows what filters do.
TexGenOpDesc two_colour() {
  return texgen_op(TEXGEN_OP_TWO_COLOUR, REPLACE, 0xFFFFFFFF,
            {word(48), word(48), word(208), word(208), word(0xFFFF8020), word(0xFF2080FF)});
}
TexGenOpDesc cells(uint32_t mode = ALPHA) {
  // The first word is the number of points and the second the generator's seed. The fixed seed
  // keeps the picture the same wherever the case stands in the list.
  return texgen_op(TEXGEN_OP_CELLS, mode, 0xFFFFFFFF, {word(10), word(3), real(0.5f), real(2)});
}
TexGenOpDesc noise(uint32_t mode = ALPHA) {
  return texgen_op(TEXGEN_OP_NOISE, mode, 0xFFFFFFFF, {real(1.5f), real(2), word(4), word(11)});
}
TexGenOpDesc glow(std::vector<TexGenFilterDesc> filters = {}) {
  return texgen_op(TEXGEN_OP_GLOW, ALPHA, 0xFFFFD080, {real(1.5f)}, std::move(filters));
}

struct GoldenCase {
  // Also the file name of the golden and of the failure picture, so it has to be unique, and
  // renaming a case means renaming its image.
  std::string name;
  TexGenDesc texgen;
  bool show_alpha = false;  // the golden shows the texture's alpha as grey
};

std::vector<GoldenCase> golden_cases() {
  // Fills the fields a shape type does not use. The seven fields are x and y of two points,
  // radius, band and flags; a dot needs only one point and the band, a ring adds the radius.
  const Value none_ = none();
  std::vector<GoldenCase> c;
  // Ops.
  c.push_back({"op_glow", texgen({{2, {glow()}}})});
  c.push_back({"op_noise", texgen({{2, {noise()}}})});
  // Dots draw from the shared generator and have no seed of their own, so this picture depends on
  // what the cases before it left there. Moving it, or adding a case that draws random numbers
  // ahead of it, can change its golden.
  c.push_back({"op_dots", texgen({{2, {texgen_op(TEXGEN_OP_DOTS, ALPHA, 0xFFFFFFFF, {real(0.3f)})}}})});
  // The last field picks the axis: 0 runs the colours along v, 1 along u.
  c.push_back({"op_gradient_v", texgen({{2, {texgen_op(TEXGEN_OP_GRADIENT, REPLACE, 0xFFFFFFFF,
                                                 {word(0xFFFF0000), word(0xFF0000FF), word(0)})}}})});
  c.push_back({"op_gradient_u", texgen({{2, {texgen_op(TEXGEN_OP_GRADIENT, REPLACE, 0xFFFFFFFF,
                                                 {word(0xFFFFFF00), word(0xFF00FF80), word(1)})}}})});
  c.push_back({"op_two_colour", texgen({{2, {two_colour()}}})});
  c.push_back({"op_solid", texgen({{2, {texgen_op(TEXGEN_OP_SOLID, REPLACE, 0xFF40A0E0)}}})});
  c.push_back({"op_cells", texgen({{2, {cells()}}})});
  // The backdrop comes first because an empty op that did nothing would leave black on a fresh
  // layer too.
  c.push_back({"op_empty_replaces_with_black", texgen({{2, {two_colour(), texgen_op(TEXGEN_OP_EMPTY, REPLACE, 0xFFFFFFFF)}}})});
  TexGenOpDesc group = texgen_op(TEXGEN_OP_GROUP, ADD, 0xFF80FF80);
  // The group's ops are drawn into an image of their own, which is then added to the backdrop with
  // the group's tint; the REPLACE of the cells acts only on that inner image.
  group.ops = {cells(REPLACE), glow()};
  c.push_back({"op_group", texgen({{2, {two_colour(), group}}})});
  // The word is the index of the source layer, which has to be drawn earlier and have the same
  // format; hence two layers of format 2 with the copying one as output.
  c.push_back({"op_copy", texgen({{2, {two_colour()}}, {2, {texgen_op(TEXGEN_OP_COPY, REPLACE, 0xFFFFFFFF, {word(0)}),
                                                             glow()}}}, 1)});
  // Shapes; those of one op add up.
  c.push_back({"shape_dot", texgen({{2, {shapes({{SHAPE_DOT, {word(128), word(128), none_, none_, none_, real(0.3f), word(0)}}})}}})});
  c.push_back({"shape_rectangle", texgen({{2, {shapes({{SHAPE_RECTANGLE, {word(48), word(64), word(208), word(176), none_, real(0.08f), word(0)}}})}}})});
  c.push_back({"shape_rectangle_filled", texgen({{2, {shapes({{SHAPE_RECTANGLE, {word(48), word(64), word(208), word(176), none_, real(0.08f), word(0x10)}}})}}})});
  c.push_back({"shape_segment", texgen({{2, {shapes({{SHAPE_SEGMENT, {word(32), word(200), word(220), word(48), none_, real(0.1f), word(0)}}})}}})});
  c.push_back({"shape_ring", texgen({{2, {shapes({{SHAPE_RING, {word(128), word(128), none_, none_, real(0.3f), real(0.08f), word(0)}}})}}})});
  c.push_back({"shape_ring_filled", texgen({{2, {shapes({{SHAPE_RING, {word(128), word(128), none_, none_, real(0.3f), real(0.08f), word(0x10)}}})}}})});
  c.push_back({"shape_capsule", texgen({{2, {shapes({{SHAPE_CAPSULE, {word(64), word(64), word(192), word(160), real(0.12f), real(0.06f), word(0)}}})}}})});
  c.push_back({"shape_capsule_filled", texgen({{2, {shapes({{SHAPE_CAPSULE, {word(64), word(64), word(192), word(160), real(0.12f), real(0.06f), word(0x10)}}})}}})});
  // The centres are 64/255, about 0.25, apart, which is less than two radii (0.5), so the rings
  // cross and the sum shows at the crossings.
  c.push_back({"shapes_accumulate", texgen({{2, {shapes({{SHAPE_RING, {word(96), word(128), none_, none_, real(0.25f), real(0.1f), word(0)}},
                                                         {SHAPE_RING, {word(160), word(128), none_, none_, real(0.25f), real(0.1f), word(0)}}},
                                                        0xFF80FFFF)}}})});
  // Filters, on the op they follow.
  c.push_back({"filter_blur", texgen({{2, {two_colour(), glow({{FILTER_BLUR, {word(6), word(2)}}})}}})});
  TexGenOpDesc displaced = two_colour();
  displaced.filters = {{FILTER_DISPLACE, {word(0), real(0.2f), real(0.1f)}}};
  // Layer 0 holds the one-channel image that steers the displacement. It has to be drawn before
  // the filter that names it, so it comes first and the output is layer 1.
  c.push_back({"filter_displace", texgen({{0, {noise(REPLACE)}}, {2, {displaced}}}, 1)});
  c.push_back({"filter_power", texgen({{2, {glow({{FILTER_POWER, {real(4)}}})}}})});
  c.push_back({"filter_scale", texgen({{2, {two_colour(), glow({{FILTER_SCALE, {real(0.4f)}}})}}})});
  TexGenOpDesc bumped = texgen_op(TEXGEN_OP_SOLID, REPLACE, 0xFFC0C0C0);
  bumped.filters = {{FILTER_BUMP, {word(0), reals({0.5f, -0.5f, 0.7f}), real(6), real(0.8f)}}};
  c.push_back({"filter_bump", texgen({{0, {cells(REPLACE)}}, {2, {bumped}}}, 1)});
  TexGenOpDesc banded = texgen_op(TEXGEN_OP_SOLID, ALPHA, 0xFFFFFFFF);
  banded.filters = {{FILTER_EDGE_BAND, {real(1), real(0.2f), word(0x7), word(32), word(32), word(224), word(224)}}};
  c.push_back({"filter_edge_band", texgen({{2, {two_colour(), banded}}})});
  // Flag 0 sets values below 0.4 to zero and keeps the rest; flag 1 keeps the values below and
  // raises the rest to 1.
  c.push_back({"filter_threshold_cut", texgen({{2, {texgen_op(TEXGEN_OP_GLOW, REPLACE, 0xFFFFFFFF, {real(1)}, {{FILTER_THRESHOLD, {word(0), real(0.4f)}}})}}})});
  c.push_back({"filter_threshold_raise", texgen({{2, {texgen_op(TEXGEN_OP_GLOW, REPLACE, 0xFFFFFFFF, {real(1)}, {{FILTER_THRESHOLD, {word(1), real(0.4f)}}})}}})});
  // A one-channel layer as the texture's alpha.
  GoldenCase alpha{"alpha_layer", texgen({{0, {cells(ADD)}}, {2, {texgen_op(TEXGEN_OP_SOLID, REPLACE, 0xFFFFFFFF)}}}, 1), true};
  // The colour layer is plain white, so only the alpha view can tell a right image from a wrong
  // one.
  alpha.texgen.alpha_layer = 0;
  c.push_back(alpha);
  return c;
}

struct TextCase {
  std::string name, text, font;
  // Bits of the style: 1 bold, 2 italic, 4 underlined, 8 struck out.
  uint32_t flags;
};

}  // namespace

class TexGenGolden : public PackTest {
 protected:
  // The texture's level 0 as the golden shows it.
  std::vector<uint32_t> texture_pixels(TexGen& g, bool show_alpha) {
    const uint32_t* level = g.texture.lock(0);
    std::vector<uint32_t> words(level, level + g.width * g.height);
    g.texture.unlock();
    std::vector<uint32_t> expected(g.width * g.height);
    // Compared before the alpha view rewrites the words. A mismatch is reported but does not stop
    // the test, so the golden is still compared.
    g.output.to_argb(expected.data(), true);
    EXPECT_EQ(words, expected) << "the texture holds the uploaded output";
    if (show_alpha) {
      // Spreads the alpha byte over the three colour bytes: 0x80FFFFFF gives 0x80 * 0x010101 =
      // 0x00808080.
      for (uint32_t& w : words) w = (w >> 24) * 0x010101;
    }
    return words;
  }
  void expect_golden(TexGen& g, const std::string& name, bool show_alpha = false) {
    expect_golden_image(texture_pixels(g, show_alpha), g.width, g.height,
                        std::string(QV_SOURCE_DIR) + "/tests/texgen/golden/" + name + ".png",
                        std::string(QV_BINARY_DIR) + "/texgen_failure_" + name + ".png");
  }
};

TEST_F(TexGenGolden, EveryOpShapeAndFilterType) {
  const std::vector<GoldenCase> cases = golden_cases();
  ProductionDesc desc;
  // One pack holds all the cases, so record i belongs to case i, and a single recipe that the
  // loader rejects fails them all.
  for (const GoldenCase& c : cases) desc.texgens.push_back(c.texgen);
  load(desc);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    expect_golden(project_->texgens[i], cases[i].name, cases[i].show_alpha);
  }
}

TEST_F(TexGenGolden, TextInTwoFontsBothWeightsAndItalic) {
  const std::vector<TextCase> cases = {
      {"text_dejavu_sans", "Qv&&g", "DejaVu Sans", 0},
      {"text_dejavu_sans_bold", "Qv&&g", "DejaVu Sans", 1},
      {"text_liberation_serif_italic", "Rfg", "Liberation Serif", 2},
      {"text_liberation_serif_bold_italic_underlined", "Rfg", "Liberation Serif", 1 | 2 | 4},
      {"text_dejavu_sans_struck_out", "Tx", "DejaVu Sans", 8},
  };
  ProductionDesc desc;
  for (const TextCase& c : cases) {
    TexGenOpDesc label = texgen_op(TEXGEN_OP_TEXT, ALPHA, 0xFFFFFFFF,
                            {word(16), word(32), word(20), word(c.flags), text(c.text), text(c.font)});
    desc.texgens.push_back(texgen({{2, {label}}}, 0, 64));
  }
  load(desc);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    expect_golden(project_->texgens[i], cases[i].name);
  }
}

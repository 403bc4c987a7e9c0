// Texture generators written in the production source: every op, shape and filter type,
// nested groups and texts parse into the records a hand-made desc gives, byte for byte,
// and load with every stream read to its end.
#include <gtest/gtest.h>

#include "../pack/pack_test_support.h"
#include "texgen/texgen.h"
#include "tools/packwriter/production_source.h"

using namespace packwriter;

namespace {

// Feeds production text through parse_production and write_production and checks the outcome two
// ways: the pack bytes must equal those of the generator built in hand_made(), and the pack must
// then load with its streams read fully. A second test feeds broken sources and checks the
// exception text. kSource and hand_made() describe one texgen and must be changed together, since
// a value that differs in either fails the byte comparison.
const char* const kSource = R"(
# a detail image, a colour layer drawn by every kind of op, and an alpha layer
texgen 32 16 1 alpha 2 detail 0
layer grey
op cells replace 0xFFFFFFFF : 8 | 3 | 0.5 | 2.0
filter blur : 3 | 1
layer rgba
op two_colour replace 0xFFFFFFFF : 40 | 50 | 200 | 210 | 0xFFFF8000 | 0xFF0080FF
op glow alpha 0xFFC08040 : 1.5
filter power : 2.0
op noise add 0x80FFFFFF : 1.5 | 2.0 | 4 | 11
op dots alpha 0xFFFFFFFF : 0.25
op gradient add 0x40FFFFFF : 0xFF000000 | 0xFFFFFFFF | 1
op solid subtract 0x20FFFFFF
op empty add 0xFFFFFFFF
op copy alpha 0x40FFFFFF : 1
op shapes alpha 0xFFFFFFFF
shape dot : 128 | 128 | 0.1 | 0
shape rectangle : 20 | 20 | 230 | 230 | 0.05 | 16
shape segment : 0 | 0 | 255 | 255 | 0.05 | 0
shape ring : 128 | 128 | 0.3 | 0.05 | 0
shape capsule : 60 | 60 | 190 | 190 | 0.1 | 0.05 | 16
group add 0xFF80FF80
  op glow replace 0xFFFFFFFF : 2.0
  group alpha 0xFFFFFFFF
    op solid replace 0xFF102030
  end
  filter scale : 0.5
end
filter displace : 0 | 0.1 | 0.1
filter bump : 0 | 0.5 0.5 0.7 | 4.0 | 0.5
filter edge_band : 1.0 | 0.2 | 15 | 10 | 10 | 245 | 245
filter threshold : 1 | 0.5
op text alpha 0xFFFFFFFF : 10 | 20 | 12 | 3 | "A line: of text" | "DejaVu Sans"
layer grey
op glow replace 0xFFFFFFFF : 1.0
)";

// Blend modes are plain numbers here: replace is 0, alpha 1, add 2 and subtract 3. A layer's first
// value is 0 for grey and 2 for rgba.
ProductionDesc hand_made() {
  // A shape record has seven slots, with none() where a type has no such value. The source leaves
  // these gaps out, so the dot's four fields 128 | 128 | 0.1 | 0 land in slots 0, 1, 5 and 6, and
  // the ring's five in 0, 1, 4, 5 and 6.
  auto shape = [](uint32_t type, std::vector<Value> v) { return TexGenShapeDesc{type, std::move(v)}; };
  TexGenDesc t;
  t.width = 32;
  t.height = 16;
  t.output_layer = 1;
  t.alpha_layer = 2;
  t.detail_layer = 0;
  TexGenOpDesc cells = texgen_op(TEXGEN_OP_CELLS, 0, 0xFFFFFFFF, {word(8), word(3), real(0.5f), real(2)},
                                 {{FILTER_BLUR, {word(3), word(1)}}});
  TexGenOpDesc shapes = texgen_op(TEXGEN_OP_SHAPES, 1, 0xFFFFFFFF);
  shapes.shapes = {
      shape(SHAPE_DOT, {word(128), word(128), none(), none(), none(), real(0.1f), word(0)}),
      shape(SHAPE_RECTANGLE, {word(20), word(20), word(230), word(230), none(), real(0.05f), word(16)}),
      shape(SHAPE_SEGMENT, {word(0), word(0), word(255), word(255), none(), real(0.05f), word(0)}),
      shape(SHAPE_RING, {word(128), word(128), none(), none(), real(0.3f), real(0.05f), word(0)}),
      shape(SHAPE_CAPSULE, {word(60), word(60), word(190), word(190), real(0.1f), real(0.05f), word(16)}),
  };
  TexGenOpDesc inner = texgen_op(TEXGEN_OP_GROUP, 1, 0xFFFFFFFF);
  inner.ops = {texgen_op(TEXGEN_OP_SOLID, 0, 0xFF102030)};
  TexGenOpDesc group = texgen_op(TEXGEN_OP_GROUP, 2, 0xFF80FF80);
  group.ops = {texgen_op(TEXGEN_OP_GLOW, 0, 0xFFFFFFFF, {real(2)}), inner};
  // back() is the copy of inner that group.ops holds. In the source the scale filter follows the
  // inner end, so it belongs to the inner group and not to the solid op inside it.
  group.ops.back().filters = {{FILTER_SCALE, {real(0.5f)}}};
  group.filters = {{FILTER_DISPLACE, {word(0), real(0.1f), real(0.1f)}},
                   {FILTER_BUMP, {word(0), reals({0.5f, 0.5f, 0.7f}), real(4), real(0.5f)}},
                   {FILTER_EDGE_BAND, {real(1), real(0.2f), word(15), word(10), word(10), word(245), word(245)}},
                   {FILTER_THRESHOLD, {word(1), real(0.5f)}}};
  t.layers = {
      {0, {cells}},
      {2,
       {texgen_op(TEXGEN_OP_TWO_COLOUR, 0, 0xFFFFFFFF, {word(40), word(50), word(200), word(210), word(0xFFFF8000), word(0xFF0080FF)}),
        texgen_op(TEXGEN_OP_GLOW, 1, 0xFFC08040, {real(1.5f)}, {{FILTER_POWER, {real(2)}}}),
        texgen_op(TEXGEN_OP_NOISE, 2, 0x80FFFFFF, {real(1.5f), real(2), word(4), word(11)}),
        texgen_op(TEXGEN_OP_DOTS, 1, 0xFFFFFFFF, {real(0.25f)}),
        texgen_op(TEXGEN_OP_GRADIENT, 2, 0x40FFFFFF, {word(0xFF000000), word(0xFFFFFFFF), word(1)}),
        texgen_op(TEXGEN_OP_SOLID, 3, 0x20FFFFFF), texgen_op(TEXGEN_OP_EMPTY, 2, 0xFFFFFFFF),
        texgen_op(TEXGEN_OP_COPY, 1, 0x40FFFFFF, {word(1)}), shapes, group,
        texgen_op(TEXGEN_OP_TEXT, 1, 0xFFFFFFFF, {word(10), word(20), word(12), word(3), text("A line: of text"), text("DejaVu Sans")})}},
      {0, {texgen_op(TEXGEN_OP_GLOW, 0, 0xFFFFFFFF, {real(1)})}},
  };
  ProductionDesc p;
  p.texgens = {t};
  return p;
}

}  // namespace

TEST_F(PackTest, TextureGeneratorsInTheSourceWriteTheRecordsTheyName) {
  const ProductionDesc parsed = parse_production(kSource, {});
  const std::vector<uint8_t> pack = write_production(parsed);
  // Both sides pass through the same writer, so this compares what was parsed, not the pack
  // format. A mismatch does not stop the test; the parsed pack is still loaded.
  EXPECT_TRUE(pack == write_production(hand_made()));
  load(pack);
  // A cursor short of the end means the pack holds more than the loader read; one past it means
  // the loader read too much.
  for (uint32_t s = 100; s <= 174; ++s) EXPECT_EQ(g_pack_cursor[s], pack_byte(stream_end(s))) << "stream " << s;
  const TexGen& g = project_->texgens[0];
  // Only top-level ops count: ten up to and including the outer group, then the text. The three
  // ops nested in the groups are not in this number.
  EXPECT_EQ(g.layers[1].op_count, 11u);
  EXPECT_EQ(g.detail, &g.layers[0].bitmap);
}

TEST(TexGenSource, MalformedLinesNameTheirLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"layer rgba", "line 1: a layer before any texgen"},
      {"texgen 8 8 0\nop glow alpha 0 : 1.0", "line 2: an op before any layer"},
      {"texgen 8 8 0\nlayer rgba\nop sparkle alpha 0", "line 3: unknown op type sparkle"},
      {"texgen 8 8 0\nlayer rgba\nop glow blend 0 : 1.0", "line 3: unknown blend mode blend"},
      {"texgen 8 8 0\nlayer rgba\nop glow alpha 0 : 1.0 | 2.0", "line 3: op glow takes 1 fields, not 2"},
      {"texgen 8 8 0\nlayer rgba\nop glow alpha 0 : 1.0\nshape dot : 1 | 2 | 0.1 | 0", "line 4: a shape outside a shapes op"},
      {"texgen 8 8 0\nlayer rgba\nop shapes alpha 0\nshape ring : 1 | 2 | 0.1", "line 4: shape ring takes 4 or more fields"},
      {"texgen 8 8 0\nlayer rgba\nop solid alpha 0\nfilter blur : 1", "line 4: filter blur takes 2 fields, not 1"},
      {"texgen 8 8 0\nlayer rgba\ngroup add 0\nop solid alpha 0", "end of source: a group is left open"},
      {"texgen 8 8 0\nlayer rgba\nop text alpha 0 : 0 | 0 | 8 | 0 | \"x\" y | \"Sans\"", "line 3: a text field is one string"},
      {"texgen 8 8 0 shade 1", "line 1: a texgen takes alpha and detail layers, not shade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    try {
      parse_production(c.source, {});
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // The message is matched as a part of what(), so text around it may change freely.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

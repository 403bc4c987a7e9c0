// Writes a few small valid packs that exercise every record kind the loader reads, as
// the fuzzer's starting corpus: fuzz_pack_seeds <dir>.
#include <cstdio>
#include <fstream>
#include <string>

#include "render/material.h"
#include "tools/packwriter/pack_writer.h"

using namespace packwriter;

namespace {

// Every effect built here ends at 4, and parent is 0 unless given. Tracks and modulators stay as
// EffectDesc makes them, so a caller that wants them sets them on the returned value, as main does
// for cam.
EffectDesc effect(uint32_t type, std::vector<Value> params, uint32_t parent = 0) {
  EffectDesc e;
  e.type = type;
  e.params = std::move(params);
  e.parent = parent;
  e.end = 4;
  return e;
}

void save(const std::string& dir, const char* name, const ProductionDesc& desc) {
  std::vector<uint8_t> bytes = write_production(desc);
  // Binary mode keeps newline bytes in the pack from being expanded on Windows. The stream is a
  // temporary, so the file is closed when this statement ends; dir must already exist, since
  // opening a file does not create it.
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  save(dir, "empty.pack", ProductionDesc{});

  ProductionDesc all;
  all.render_targets = {{word(16), word(16), word(21), word(75)}};
  // The 12 data bytes equal 2 * 2 * 3, the product of the three numbers before them.
  all.stored_textures = {{2, 2, 3, std::vector<uint8_t>(12, 7)}};
  all.vertex_shaders = {{0x01, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00}};
  all.pixel_shaders = {{0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}};
  MaterialDesc m;
  m.header = std::vector<Value>(14, word(0));
  m.header[0] = word(1);
  m.header[1] = word(1);
  m.lists[MATERIAL_VERTEX_AUTO] = {{word(4), word(2)}};
  m.lists[MATERIAL_PIXEL_LITERAL] = {{word(0), reals({1, 0, 0, 1})}};
  m.lists[MATERIAL_RENDER_STATES] = {{word(7), word(1)}};
  m.lists[MATERIAL_TEXTURE_STAGE_STATES] = {{word(0), word(1), word(4)}};
  m.lists[MATERIAL_SAMPLER_STATES] = {{word(0), word(5), word(2)}};
  // The braces copy m, so a later change to it would not reach the pack; the same goes for t, mesh
  // and reference below.
  all.materials = {m};
  all.surfaces = {{word(1), word(2), word(0), word(1), word(0)}};
  all.environments = {{word(1), word(16), word(64), real(2), reals({0, 0, 0}), real(1), real(1), word(1),
                       word(1), word(1), reals({0, 0, 0}), reals({1, 1, 1}), word(2)}};
  TexGenDesc t;
  t.width = 16;
  t.height = 16;
  t.alpha_layer = 1;
  t.detail_layer = 1;
  // Braces fill TexGenOpDesc by position. Between them the three ops use all four trailing lists:
  // text_op the first, shapes the second, and group the third, which nests another op, and the
  // fourth.
  TexGenOpDesc shapes{3, 1, 0xFFFFFFFF, {}, {{2, {word(10), word(10), word(200), word(200), none(), real(0.1f), word(16)}}}, {}, {}};
  TexGenOpDesc text_op{5, 0, 0xFFFFFFFF, {word(0), word(0), word(12), word(1), text("hi"), text("Sans")}, {}, {}, {}};
  TexGenOpDesc group{10, 2, 0xFF00FF00, {}, {}, {TexGenOpDesc{2, 0, 0, {real(0.5f), real(2), word(4), word(7)}, {}, {}, {}}},
                     {{2, {word(0), real(0.1f), real(0.1f)}}, {5, {word(1), reals({0, 0, 1}), real(1), real(0.5f)}}}};
  t.layers = {{2, {shapes, text_op}}, {0, {group}}};
  all.texgens = {t};
  all.placeholders = 1;
  MeshDesc mesh;
  mesh.owner_index = 1;
  mesh.transform = {reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0})};
  mesh.kind = 8;
  mesh.params = {word(8), word(4), word(0), real(0.1f), real(0.1f), points({{0, 0, 0}, {0, 1, 0}})};
  mesh.modifiers = {{14, {word(0), real(1), real(1), real(0.1f), word(0)}}, {10, std::vector<Value>(11, reals({0, 0, 0}))}};
  mesh.submeshes = {{word(0), word(1), real(0), real(0), real(1), real(1), reals({0, 0, 0}), reals({1, 1, 1}), word(1)}};
  std::vector<Value> object = {word(0), word(0), reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0, 1}),
                               reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0, 1})};
  // Copying keeps the owner index, transform and submesh. Kind 11 gets one parameter where kind 8
  // had six, and the two copied modifiers have to be cleared.
  MeshDesc reference = mesh;
  reference.kind = 11;
  reference.params = {word(1)};
  reference.modifiers = {};
  all.scenes = {SceneDesc{0, {object, object}, {mesh, reference}}};
  all.music = {{16, std::vector<uint8_t>(8, 0x4F)}};
  EffectDesc cam = effect(4, {reals({0, 0, -5}), reals({0, 0, 0}), real(1), real(0)});
  // The first key repeats the effect's own first value, 0, 0, -5; the second moves on to 1, 1, -4.
  cam.tracks = {CurveDesc{3, 0, 2, 0, {{0, 0, 0, 0, 0, {0, 0, -5}}, {2, 3, 0, 0, 0, {1, 1, -4}}}}};
  cam.modulators = {ModulatorDesc{0x7, 3, 0.5f, 2, 2, 12}};
  all.effect_lists = {{effect(6, {reals({0, 0, 0, 1}), word(2), word(0), real(1)}), cam}};
  // Ten effects of ten different types, with parameter lists from one value (types 10 and 48) to
  // thirteen (type 9). Types 4 and 6 appear in the effect list above instead.
  all.main_timeline = {
      effect(2, {real(0), word(1)}),
      effect(7, {word(1), word(1), word(0)}),
      effect(8, {real(0), real(0), real(1), real(1)}, 2),
      effect(9, {word(1), reals({1, 1, 1, 1}), word(0), word(0), word(0), real(0), word(0), word(0), real(0),
                 real(0), real(1), real(1), real(0)}),
      effect(10, {word(1)}),
      effect(3, {word(1), reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0}), word(0), real(1), real(0)}),
      effect(43, {word(0), reals({1, 2, 3, 4})}),
      effect(44, {word(0), word(2)}),
      effect(47, {word(0), word(1), word(1)}, 1),
      effect(48, {word(1)}),
  };
  save(dir, "all_kinds.pack", all);

  // Starting from a fresh description leaves out every record above: this pack has just two
  // effects of one type, the second with parent 1.
  ProductionDesc timeline;
  timeline.main_timeline = {effect(6, {reals({1, 0, 0, 1}), word(1), word(0), real(1)}),
                            effect(6, {reals({0, 1, 0, 1}), word(1), word(0), real(1)}, 1)};
  save(dir, "timeline.pack", timeline);
  return 0;
}

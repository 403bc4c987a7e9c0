// The production's meshes built as the loader builds them: each primitive and modifier
// read from packed parameters and run through the operator table (without buffers or
// the light bake, and without detail images: a displacement finds none here). Beside it,
// one mesh of every primitive and modifier kind at sizes a scene uses.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services/memory_handler.h"
#include "modeling/mesh_op_table.h"
#include "modeling/mesh_param_types.h"
#include "pack/data_pack.h"
#include "pack/project.h"
#include "scene/geometry.h"
#include "texgen/texgen.h"
#include "tools/packwriter/pack_writer.h"
#include "tools/packwriter/production_source.h"

namespace {

using namespace packwriter;

// Frees the mesh's arrays at the end of its scope. Unlike a self-contained type it does not set up
// the memory handler: run does that before the first build.
struct BuiltMesh : Geometry {
  BuiltMesh() : Geometry{} {}
  ~BuiltMesh() {
    mem_free(vertices);
    mem_free(faces);
    mem_free(adjacency);
  }
};

// Every mesh's parameter streams, packed once; building reads them as the loader does.
class PackedMeshes {
 public:
  // Writes the records in the order build reads them: a mesh's primitive parameters, then for each
  // modifier its kind and its parameters. The two loops must change together, since reading
  // depends on order alone. Primitive kinds and modifier counts are not packed; build takes them
  // from the copy kept in meshes_.
  explicit PackedMeshes(const std::vector<MeshDesc>& meshes) : meshes_(meshes) {
    PackWriter w;
    for (const MeshDesc& m : meshes_) {
      // The kind indexes the table of parameter types, so it must be a valid index there, and the
      // values in params must follow that type's field order.
      w.record(g_primitive_param_types[m.kind], m.params);
      for (const ModifierDesc& mod : m.modifiers) {
        w.put_u8(MODIFIER_KIND_STREAM, mod.kind);
        w.record(g_modifier_param_types[mod.kind], mod.params);
      }
    }
    bytes_ = w.finish();
  }

  // Builds every mesh; returns the faces made.
  uint64_t build() {
    // Indexed again on each call, because the reads below advance through the streams and every
    // build has to start at the first record.
    pack_index(reinterpret_cast<const uint32_t*>(bytes_.data()), bytes_.size());
    // One buffer serves every primitive and modifier in turn. Each read_fields overwrites it, so
    // an operator must have finished with its parameters before the next read; being static, it
    // also rules out builds on several threads at once.
    alignas(16) static uint8_t block[MESH_PARAM_BLOCK_BYTES];
    uint64_t faces = 0;
    for (const MeshDesc& m : meshes_) {
      BuiltMesh g;
      read_fields(g_primitive_param_types[m.kind], block);
      // A primitive kind without an operator leaves the mesh as constructed. Its parameters have
      // been read by then, so the streams stay in step for the next mesh.
      if (MeshOpFunc op = primitive_operator(m.kind)) op(&g, block);
      // Built once the primitive exists and before the first modifier, the same order the other
      // mesh benchmarks keep.
      g.build_adjacency();
      for (size_t i = 0; i < m.modifiers.size(); ++i) {
        uint32_t kind;
        read_u8(MODIFIER_KIND_STREAM, &kind);
        read_fields(g_modifier_param_types[kind], block);
        modifier_operator(kind)(&g, block);
      }
      // Counted after the last modifier, so subdivisions and extrusions are included; g is freed
      // right after.
      faces += g.face_count;
    }
    return faces;
  }

  size_t count() const { return meshes_.size(); }

 private:
  std::vector<MeshDesc> meshes_;
  std::vector<uint8_t> bytes_;
};

// A project whose texture generators have no detail images, for the displacements'
// references to resolve against.
void use_project(uint32_t texgen_count) {
  // Static storage, because g_active_project keeps pointing here after the return. Both benchmarks
  // share this one project, and the latest call decides its size.
  static Project project{};
  static std::vector<TexGen> texgens;
  // At least one generator is kept, so a count of 0 still leaves index 0 valid. assign may move
  // the storage, hence the pointer is taken again below.
  texgens.assign(texgen_count ? texgen_count : 1, TexGen{});
  project.texgens = texgens.data();
  project.texgen_count = static_cast<uint32_t>(texgens.size());
  g_active_project = &project;
}

// The timed part is the whole of build: indexing, reading, operators, adjacency and freeing.
// Packing happened earlier, when the caller constructed meshes.
void run(benchmark::State& state, PackedMeshes& meshes) {
  static const bool arena = g_memory_handler.init();
  (void)arena;
  uint64_t faces = 0;
  for (auto _ : state) faces = meshes.build();
  state.counters["meshes"] = static_cast<double>(meshes.count());
  state.counters["faces"] = static_cast<double>(faces);
}

std::vector<MeshDesc> production_meshes() {
  const char* path = QV_SOURCE_DIR "/data/production.txt";
  std::ifstream in(path);
  std::stringstream source;
  source << in.rdbuf();
  // The music is not needed here: an empty file stands in for it.
  const ProductionDesc p = parse_production(source.str(), {{"MUSIC", "/dev/null"}, {"IMAGES", QV_IMAGE_DIR}}, path);
  std::vector<MeshDesc> meshes;
  // Scenes are flattened into one list in file order; which scene a mesh came from is not kept.
  for (const SceneDesc& s : p.scenes) meshes.insert(meshes.end(), s.meshes.begin(), s.meshes.end());
  // The project gets as many generators as the production has, so that indices from its parameters
  // stay in range.
  use_project(static_cast<uint32_t>(p.texgens.size()));
  return meshes;
}

void BM_ProductionMeshes(benchmark::State& state) {
  // Static because the library may call this function several times while it looks for an
  // iteration count; parsing and packing then happen on the first call only.
  static PackedMeshes meshes(production_meshes());
  run(state, meshes);
}
BENCHMARK(BM_ProductionMeshes)->Unit(benchmark::kMillisecond);

MeshDesc mesh(uint32_t kind, std::vector<Value> params, std::vector<ModifierDesc> modifiers = {}) {
  MeshDesc m;
  m.kind = kind;
  m.params = std::move(params);
  m.modifiers = std::move(modifiers);
  return m;
}

void BM_EveryKind(benchmark::State& state) {
  const std::vector<std::array<float, 3>> path = {{-3, 0, 0}, {-2, 1, 0}, {-1, 0, 1}, {0, 1, 2}, {1, -1, 1}, {2, 0, 0}};
  // The lattice record is a flat list of eleven vectors: these three, then the eight corners added
  // below. As in a unit cube, except that the seventh corner is pulled out to (1.4, 1.3, 1.2).
  std::vector<Value> lattice = {reals({0, 0, 0}), reals({0, 0.3f, 0}), reals({1.2f, 1.2f, 1.2f})};
  for (std::array<float, 3> c : std::vector<std::array<float, 3>>{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                                                   {0, 1, 0}, {1, 1, 0}, {1.4f, 1.3f, 1.2f}, {0, 1, 1}}) {
    lattice.push_back(reals({c[0], c[1], c[2]}));
  }
  use_project(1);
  // Each entry is a primitive kind, its parameters and its modifiers in the order they run. The
  // first is primitive 1 with the single word 8, then modifier 2 without parameters, modifier 1
  // with the word 2 and modifier 11 with the real 0.6.
  static PackedMeshes meshes({
      mesh(1, {word(8)}, {{2, {}}, {1, {word(2)}}, {11, {real(0.6f)}}}),
      mesh(7, {word(6), real(0.5f), real(0.7f)}, {{7, {reals({0, 1, 0}), reals({0, 0.6f, 0}), word(3),
                                                        reals({0.6f, 0.01f, 0.8f}), real(0.7f), real(0.7f),
                                                        real(0.2f), real(0)}}}),
      mesh(2, {word(12)}, {{3, {}}, {1, {word(1)}}, {14, {word(1), real(2), real(2), real(0.1f), word(0)}}}),
      mesh(3, {word(40)}, {{9, {reals({0, 0, 0}), reals({0, 4, 0}), real(0.9f), real(5), word(2), word(5)}},
                           {13, {reals({0, 0, -1}), reals({0, 0, 1}), real(1.2f), word(0)}}}),
      mesh(4, {word(16), real(1), real(0.4f), real(3)}, {{5, {reals({0, 3, 0}), real(1.5f), reals({0, 0.5f, 0}),
                                                              reals({0, 0.4f, 0}), reals({1.2f, 1, 1.2f})}},
                                                         {10, lattice}}),
      mesh(6, {word(24), word(48), real(0.3f), real(1)}, {{15, {}}, {12, {}}}),
      mesh(8, {word(24), word(120), word(0), real(0.2f), real(0), points(path)}, {{1, {word(1)}}}),
  });
  run(state, meshes);
}
BENCHMARK(BM_EveryKind)->Unit(benchmark::kMillisecond);

}  // namespace

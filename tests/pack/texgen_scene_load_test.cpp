/*
 * Loads productions made of texture generators and scenes and checks their recipes, the references
 * between them, the object registry and the messages for malformed input. The helpers build small
 * valid records, which the tests then change in the places they are about. Most packs come from a
 * ProductionDesc through the fixture; two tests also write streams by hand with PackWriter, to
 * read single references or to express a value the description cannot. The stream cursors and
 * g_current_texgen are globals and show the state after the latest load or read.
 */
#include <cstring>
#include <functional>

#include "lightbake/environment.h"
#include "pack_test_support.h"
#include "render/material.h"
#include "scene/scene.h"
#include "texgen/texgen.h"

using namespace packwriter;

namespace {

// One four-channel layer drawn by a solid op.
TexGenDesc solid_texgen(uint32_t layers = 1, uint32_t detail = 255) {
  // Detail layer 255 names no layer and loads as a null detail pointer; smaller values are layer
  // indices counted from 0.
  TexGenDesc t;
  t.width = 64;
  t.height = 32;
  t.detail_layer = detail;
  for (uint32_t i = 0; i < layers; ++i) t.layers.push_back({2, {TexGenOpDesc{12, 0, 0xFF808080, {}, {}, {}, {}}}});
  return t;
}

// Parent and reference count registered objects from 1, across scenes. The next three reals are
// the position.
std::vector<Value> object(uint32_t parent, uint32_t reference = 0) {
  return {word(parent),     word(reference),        reals({1, 2, 3}),       reals({1, 1, 1}),
          reals({0, 0, 0, 1}), reals({0, 0, 0}), reals({0, 0, 0}), reals({0, 0, 0, 1})};
}

MeshDesc box_mesh(uint32_t owner) {
  MeshDesc m;
  m.owner_index = owner;
  m.transform = {reals({0, 1, 0}), reals({2, 2, 2}), reals({0, 0, 0})};
  m.kind = 1;
  m.params = {word(4)};
  return m;
}

// The last test passes this list straight to ENVIRONMENT_FIELDS, so its order and length must
// follow that table.
std::vector<Value> environment() {
  return {word(0), word(16), word(64), real(2), reals({0, 0, 0}), real(1), real(1), word(1), word(1), word(1),
          reals({0, 0, 0}), reals({1, 1, 1}), word(0)};
}

}  // namespace

// Two texture generators, one material, one scene and one music record at a step of 0.25.
TEST_F(PackTest, LoadingBarFollowsTheWorkedExample) {
  ProductionDesc desc;
  desc.explicit_step = true;
  desc.progress_step = 0.25f;
  desc.texgens = {solid_texgen(), solid_texgen()};
  desc.materials = {plain_material()};
  desc.environments = {environment()};
  desc.scenes = {SceneDesc{0, {object(0)}, {box_mesh(1)}}};
  desc.music = {{0, {1, 2, 3, 4}}};
  // The generators report 0 and 0.25, each adding its step afterwards. The material reports 0.5
  // and adds nothing, the scene reports 0.5 and then adds, so the music shows 0.75. The
  // environment and the mesh have no report of their own.
  load(desc);
  EXPECT_EQ(recorded_progress(), (std::vector<float>{0, 0, 0.25f, 0.5f, 0.5f, 0.75f, 1}));
}

TEST_F(PackTest, TextureGeneratorsReadTheirRecipeInDrawingOrder) {
  // Layer 0 is the one-channel detail image, layer 1 the colour.
  TexGenDesc t = solid_texgen(2, 0);
  t.output_layer = 1;
  t.layers[0].format = 0;
  TexGenOpDesc shapes{3, 1, 0xFFFFFFFF, {}, {}, {}, {}};
  // Both shapes list seven parameters; none() holds the places for which the first kind has no
  // value.
  shapes.shapes = {{1, {word(128), word(128), none(), none(), none(), real(0.1f), word(0x10)}},
                   {5, {word(0), word(0), word(255), word(255), real(0.2f), real(0.1f), word(0)}}};
  shapes.filters = {{1, {word(3), word(3)}}, {3, {real(2.0f)}}};
  TexGenOpDesc label{5, 0, 0xFFFFFFFF, {word(0), word(0), word(12), word(1), text("hi"), text("Arial")}, {}, {}, {}};
  // The group carries its inner op inside its own record, so the layer's op_count below is 3:
  // shapes, label and group, without the nested one.
  TexGenOpDesc group{10, 2, 0xFF00FF00, {}, {}, {TexGenOpDesc{2, 0, 0, {real(0.5f), real(2), word(4), word(7)}, {}, {}, {}}}, {}};
  t.layers[1].ops = {shapes, label, group};
  // A displacement filter naming layer 0 from inside layer 1.
  t.layers[1].ops[2].filters = {{2, {word(0), real(0.1f), real(0.1f)}}};
  ProductionDesc desc;
  desc.texgens = {t, solid_texgen()};
  load(desc);

  Project& p = *project_;
  TexGen& g = p.texgens[0];
  EXPECT_EQ(g.width, 64u);
  EXPECT_EQ(g.height, 32u);
  EXPECT_EQ(g.layer_count, 2u);
  EXPECT_EQ(g.layers[0].format, 0u);
  EXPECT_EQ(g.layers[1].op_count, 3u);
  EXPECT_EQ(g.detail, &g.layers[0].bitmap);
  EXPECT_EQ(p.texgens[1].detail, nullptr);
  // The global stays at the generator read last, here the second of two.
  EXPECT_EQ(g_current_texgen, &p.texgens[1]);
  // Without render targets the generators' textures start the texture table.
  EXPECT_EQ(p.texture_table[0], &p.texgens[0].texture);
  EXPECT_EQ(p.texture_table[1], &p.texgens[1].texture);
  // A field read in the wrong order or width would leave some cursor short of its end or past it,
  // which also covers the recipe values not compared one by one.
  for (uint32_t s = 100; s <= 174; ++s) EXPECT_EQ(g_pack_cursor[s], pack_byte(stream_end(s))) << "stream " << s;
}

TEST_F(PackTest, LayerAndTextureGeneratorReferencesNameTheirBitmaps) {
  ProductionDesc desc;
  desc.texgens = {solid_texgen(3, 2)};
  desc.texgens[0].layers[2].format = 0;
  load(desc);
  // The new pack only supplies references; they resolve against the project loaded above, which
  // stays in place.
  PackWriter w;
  // Layers count from 0: of the three, 2 is the last valid index, and the 3 written to stream 122
  // is the first one refused.
  w.field(14, 121, word(2));
  w.field(16, 120, word(0));
  w.field(19, 63, word(0));
  w.field(14, 122, word(3));
  index(w);
  Ref<Bitmap> layer, output, detail;
  // Generator number 0 gives its output bitmap through one reader and its detail bitmap through
  // the other. The detail is layer 2, so layer and detail end up at the same bitmap.
  read_layer_ref(121, &layer);
  read_texgen_bitmap_ref(120, &output);
  read_texgen_detail_ref(63, &detail);
  TexGen& g = project_->texgens[0];
  EXPECT_EQ(layer.get(), &g.layers[2].bitmap);
  EXPECT_EQ(output.get(), &g.output);
  EXPECT_EQ(detail.get(), &g.layers[2].bitmap);
  EXPECT_THROW(read_layer_ref(122, &layer), PackRejected);
}

// Objects register across scenes, so indices count the objects of earlier scenes; an
// index naming an object not loaded yet gives none.
TEST_F(PackTest, SceneObjectsRegisterAcrossScenesAndLinkOnlyBackwards) {
  ProductionDesc desc;
  desc.environments = {environment(), environment()};
  desc.materials = {plain_material()};
  desc.surfaces = {{word(0), word(0), word(0), word(1), word(0)}};
  // The first scene's objects take numbers 1 to 3 and the second scene's object number 4. The
  // third object here names parent 4, which does not exist yet, and reference 1, the first object.
  // Mesh owner 2 is the second object.
  SceneDesc first{1, {object(0), object(1), object(4, 1)}, {box_mesh(2)}};
  // Kind 15 has no parameters and kind 13 has four values, so each modifier must be read at its
  // own length for the next one to line up.
  first.meshes[0].modifiers = {{1, {word(2)}}, {15, {}}, {13, {reals({0, 0, 0}), reals({0, 1, 0}), real(1), word(1)}}};
  first.meshes[0].submeshes = {{word(1), word(2), real(0), real(0), real(1), real(1), reals({0, 0, 0}),
                                reals({1, 1, 1}), word(1)}};
  MeshDesc reference;
  reference.transform = {reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0})};
  // A mesh of kind 11 refers to a scene by a number counted from 1, so 1 is the first scene. Its
  // owner 3 is that scene's third object, although the mesh belongs to the second scene.
  reference.kind = 11;
  reference.params = {word(1)};
  reference.owner_index = 3;
  SceneDesc second{0, {object(2)}, {reference}};
  desc.scenes = {first, second};
  load(desc);

  Project& p = *project_;
  ASSERT_EQ(p.object_registry_count, 4u);
  Scene& s0 = p.scenes[0];
  Scene& s1 = p.scenes[1];
  // Environment numbers count from 0, unlike object and scene numbers: 1 is the second
  // environment.
  EXPECT_EQ(s0.environment.get(), &p.environments[1]);
  EXPECT_EQ(s0.objects[1].parent, &s0.objects[0]);
  EXPECT_EQ(s0.objects[2].reference, &s0.objects[0]);
  EXPECT_EQ(s0.objects[2].parent, nullptr) << "object 4 is loaded later";
  EXPECT_EQ(s1.objects[0].parent, &s0.objects[1]) << "indices span scenes";
  EXPECT_EQ(s0.objects[0].position.y, 2.0f);

  Mesh& m = s0.meshes[0];
  EXPECT_EQ(m.owner, &s0.objects[1]);
  EXPECT_EQ(m.kind, 1u);
  EXPECT_EQ(m.modifier_count, 3u);
  ASSERT_EQ(m.submesh_count, 1u);
  EXPECT_EQ(m.geometry.submeshes[0].uv_mode, 2u);
  EXPECT_EQ(m.geometry.submeshes[0].box_half_size.z, 1.0f);
  EXPECT_EQ(m.geometry.submeshes[0].surface.get(), &p.surfaces[0]);
  EXPECT_EQ(s1.meshes[0].scene, &p.scenes[0]);
  EXPECT_EQ(s1.meshes[0].owner, &s0.objects[2]) << "owner indices are registry indices too";
  for (uint32_t s = 0; s <= 97; ++s) EXPECT_EQ(g_pack_cursor[s], pack_byte(stream_end(s))) << "stream " << s;
}

TEST_F(PackTest, MalformedRecipesAndScenesAreRejected) {
  // Each row holds a name, a change that makes the production malformed and the message expected,
  // including the stream where the loader stops.
  expect_rejections({
      {"layer count over 32", [](ProductionDesc& s) { s.texgens = {solid_texgen(33)}; },
       "stream 102: texture generator 0: 33 layers exceed the 32 of a texture generator"},
      {"output layer outside", [](ProductionDesc& s) { s.texgens = {solid_texgen(1)}; s.texgens[0].output_layer = 1; },
       "stream 124: texture generator 0: output layer 1 outside the 1 layers"},
      {"invalid op type", [](ProductionDesc& s) { s.texgens = {solid_texgen(1)}; s.texgens[0].layers[0].ops[0].type = 7; },
       "stream 107: texture generator 0: unknown op type 7"},
      {"invalid filter type",
       [](ProductionDesc& s) {
         s.texgens = {solid_texgen(1)};
         s.texgens[0].layers[0].ops[0].filters = {{8, {real(0), real(0)}}};
       },
       "stream 109: texture generator 0: unknown filter type 8"},
      {"groups nested without end",
       [](ProductionDesc& s) {
         TexGenOpDesc op{12, 0, 0, {}, {}, {}, {}};
         // Each turn wraps the op so far in another group, giving 70 levels around the innermost
         // op, past the limit of 64.
         for (int i = 0; i < 70; ++i) op = TexGenOpDesc{10, 0, 0, {}, {}, {op}, {}};
         s.texgens = {solid_texgen(1)};
         s.texgens[0].layers[0].ops = {op};
       },
       "stream 103: texture generator 0: op groups nested more than 64 deep"},
      {"scene without environments", [](ProductionDesc& s) { s.scenes = {SceneDesc{0, {object(0)}, {}}}; },
       "stream 87: environment reference 0 outside the 0 environments"},
      {"submeshes over 32",
       [](ProductionDesc& s) {
         // Without an environment the scene's reference 0 would be refused, as in the row before,
         // and hide the submesh count.
         s.environments = {environment()};
         s.scenes = {SceneDesc{0, {}, {box_mesh(0)}}};
         s.scenes[0].meshes[0].submeshes.assign(33, {word(0), word(0), real(0), real(0), real(1), real(1),
                                                     reals({0, 0, 0}), reals({1, 1, 1}), word(0)});
       },
       "stream 73: 33 submeshes exceed the 32 of a mesh"},
  });

  // Kinds past their tables, which the writer cannot express.
  PackWriter w;
  // Counts left at 0 mean no records of that kind, so only the environment, scene and mesh records
  // need to follow.
  std::vector<Value> header(13, word(0));
  header[2] = word(1);   // one scene
  header[10] = word(1);  // one environment
  w.record(PROJECT_HEADER_FIELDS, header);
  w.record(ENVIRONMENT_FIELDS, environment());
  // The scene has no objects and one mesh, so loading goes on to the mesh record with kind 14.
  const Value scene[] = {word(0), word(1), word(0)};
  w.record(SCENE_FIELDS, scene);
  const Value mesh[] = {word(0), reals({0, 0, 0}), reals({0, 0, 0}), reals({0, 0, 0}), word(14), word(0), word(0)};
  w.record(MESH_FIELDS, mesh);
  EXPECT_NE(rejection(w.finish()).find("stream 11: unknown primitive kind 14"), std::string::npos);
}

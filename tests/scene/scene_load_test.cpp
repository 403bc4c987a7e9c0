#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "scene_fixtures.h"

using namespace packwriter;

namespace {

std::vector<Value> object(uint32_t parent, uint32_t reference, std::initializer_list<float> position,
                          float scale = 1, std::initializer_list<float> rotation = {0, 0, 0, 1}) {
  return {word(parent),        word(reference),     reals(position),     reals({scale, scale, scale}),
          reals(rotation),     reals({9, 9, 9}),    reals({9, 9, 9}),    reals({0, 0, 0, 1})};
}

std::vector<Value> submesh(uint32_t surface, uint32_t selector = 0, std::initializer_list<float> centre = {0, 0, 0},
                           std::initializer_list<float> half = {0, 0, 0}) {
  return {word(selector), word(8), real(0), real(0), real(1), real(1), reals(centre), reals(half), word(surface)};
}

// A box of side 1 with one smoothing group per side.
MeshDesc box(uint32_t owner, uint32_t surface) {
  MeshDesc m;
  m.owner_index = owner;
  m.transform = {reals({0, 0, 0}), reals({0.5f, 0.5f, 0.5f}), reals({0, 0, 0})};
  m.kind = 1;
  m.params = {word(2)};
  m.modifiers = {{11, {real(0.5f)}}};
  m.submeshes = {submesh(surface)};
  return m;
}

MeshDesc scene_reference(uint32_t owner, uint32_t scene) {
  MeshDesc m;
  m.owner_index = owner;
  m.transform = {reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0})};
  m.kind = PRIMITIVE_SCENE_REFERENCE;
  m.params = {word(scene)};
  return m;
}

std::vector<Value> environment(uint32_t enable) {
  return {word(enable), word(0), word(16), real(2), reals({0, 0, 0}), real(1), real(1), word(1), word(1), word(1),
          reals({0, 1, 0}), reals({3, 2, 3}), word(0)};
}

// Objects A (a root turned about Y), B (A's child, raised, half size, turned about X),
// C (a root that shows A's content: its own box must not appear) and D (holding a mesh
// that names a scene), plus a box without owner. Registry indices start after `base`.
SceneDesc hierarchy(uint32_t environment_index, uint32_t base) {
  SceneDesc s;
  s.environment = environment_index;
  s.objects = {object(0, 0, {-1.3f, 0, 0.3f}, 1, {0, 0.2588190f, 0, 0.9659258f}),
               object(base + 1, 0, {0, 1.1f, 0}, 0.5f, {0.3826834f, 0, 0, 0.9238795f}),
               object(0, base + 1, {1.4f, -0.2f, 0.5f}, 0.8f, {0, -0.3420201f, 0, 0.9396926f}),
               object(0, 0, {0, 0, 0})};
  s.meshes = {box(base + 1, 1), box(base + 2, 2), box(base + 3, 2), scene_reference(base + 4, 1), box(0, 1)};
  return s;
}

ProductionDesc hierarchy_production() {
  ProductionDesc desc;
  desc.vertex_shaders = {shader_blob(kShadedVertexShader)};
  desc.materials = {shaded_material(1, 0.55f, 0.2f), shaded_material(0.25f, 0.7f, 1)};
  desc.surfaces = {{word(0), word(0), word(0), word(1), word(0)}, {word(0), word(0), word(0), word(2), word(0)}};
  desc.environments = {environment(0), environment(1)};
  desc.scenes = {hierarchy(0, 0), hierarchy(1, 4)};
  return desc;
}

void expect_matrix_eq(const Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(a.m[i][j], b.m[i][j]) << i << "," << j;
  }
}

TEST_F(SceneTest, HierarchyDrawsAsTheGoldenFrameAndItsFlattenedCopyDrawsTheSame) {
  load(hierarchy_production());
  Project& p = *project_;
  Scene& walked = p.scenes[0];
  Scene& baked = p.scenes[1];
  for (uint32_t s = 0; s <= 97; ++s) EXPECT_EQ(g_pack_cursor[s], pack_byte(stream_end(s))) << "stream " << s;

  EXPECT_EQ(walked.instance_count, 0u);
  EXPECT_EQ(walked.instances, nullptr);
  EXPECT_EQ(walked.light_grid.cells, nullptr);
  ASSERT_EQ(walked.root_count, 3u);
  EXPECT_EQ(walked.objects[0].child_count, 1u);
  EXPECT_EQ(walked.objects[2].reference, &walked.objects[0]);
  // The kind 11 mesh only names its scene; the mesh without owner is built but hung nowhere.
  EXPECT_EQ(walked.meshes[3].scene, &p.scenes[0]);
  EXPECT_EQ(walked.meshes[3].geometry.face_count, 0u);
  EXPECT_EQ(walked.meshes[3].geometry.submesh_count, 0u);
  EXPECT_EQ(walked.meshes[4].owner, nullptr);
  EXPECT_GT(walked.meshes[4].geometry.face_count, 0u);

  const std::vector<uint32_t> frame = draw(walked);
  expect_scene_golden(frame, "hierarchy");

  // Depth first, each object's meshes before its children's; C shows A's box and B's box
  // under its own transform; D's mesh is copied though it builds nothing.
  ASSERT_EQ(baked.instance_count, 5u);
  const Mesh* m = baked.meshes;
  const SceneObject* o = baked.objects;
  const Geometry* expected_source[] = {&m[0].geometry, &m[1].geometry, &m[0].geometry, &m[1].geometry,
                                       &m[3].geometry};
  Matrix4 b_in_c, expected[5];
  o[1].local.multiply(&b_in_c, o[2].local);
  m[0].geometry.matrix.multiply(&expected[0], o[0].local);
  Matrix4 b_world;
  o[1].local.multiply(&b_world, o[0].local);
  m[1].geometry.matrix.multiply(&expected[1], b_world);
  m[0].geometry.matrix.multiply(&expected[2], o[2].local);
  m[1].geometry.matrix.multiply(&expected[3], b_in_c);
  m[3].geometry.matrix.multiply(&expected[4], o[3].local);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(baked.instances[i].source, expected_source[i]) << i;
    expect_matrix_eq(baked.instances[i].matrix, expected[i]);
  }
  ASSERT_NE(baked.light_grid.cells, nullptr);
  EXPECT_EQ(baked.light_grid.nx, 1u);
  EXPECT_EQ(baked.light_grid.centre.y, 1.0f);
  EXPECT_EQ(baked.light_grid.half_size.x, 3.0f);

  EXPECT_EQ(draw(baked), frame);
}

// Submesh records apply in order: a later box takes faces from an earlier record, and a
// second record that takes every face leaves the first with none and no buffers.
TEST_F(SceneTest, SubmeshRecordsTakeTheirFacesInOrder) {
  ProductionDesc desc = hierarchy_production();
  MeshDesc& m = desc.scenes[0].meshes[0];
  // The box spans -0.5..0.5 after its scale, but the assignment sees the unscaled -1..1.
  m.submeshes = {submesh(1), submesh(2, 1, {0, 1, 0}, {1, 1, 1})};
  MeshDesc& all = desc.scenes[0].meshes[1];
  all.submeshes = {submesh(1), submesh(2)};
  load(desc);
  const Geometry& g = project_->scenes[0].meshes[0].geometry;
  ASSERT_EQ(g.submesh_count, 2u);
  // The top side and the upper halves of the four walls lie in the box y 0..2.
  uint32_t upper = 0;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    const bool inside = g.faces[f].corners[0]->position.y >= 0 && g.faces[f].corners[1]->position.y >= 0 &&
                        g.faces[f].corners[2]->position.y >= 0;
    EXPECT_EQ(g.faces[f].submesh, inside ? 1u : 0u) << f;
    upper += inside;
  }
  EXPECT_EQ(upper, 8u + 4 * 4);
  EXPECT_EQ(g.submeshes[1].face_count, upper);
  EXPECT_EQ(g.submeshes[0].face_count, g.face_count - upper);
  EXPECT_EQ(g.submeshes[1].material, &project_->materials[1]);

  const Geometry& taken = project_->scenes[0].meshes[1].geometry;
  EXPECT_EQ(taken.submeshes[0].face_count, 0u);
  EXPECT_EQ(taken.submeshes[0].render_mesh.index_buffer, nullptr);
  EXPECT_EQ(taken.submeshes[0].material, &project_->materials[0]) << "it keeps its material";
  EXPECT_EQ(taken.submeshes[1].face_count, taken.face_count);
}

// Primitive kinds 10 and 12 reach a modifier's slot, which finds nothing to change: the
// geometry stays empty, gets no buffers and draws nothing.
TEST_F(SceneTest, PrimitiveKindsOfModifierSlotsBuildNothing) {
  ProductionDesc desc = hierarchy_production();
  std::vector<MeshDesc>& meshes = desc.scenes[0].meshes;
  for (uint32_t kind : {10u, 12u}) {
    MeshDesc m = box(1, 1);
    m.kind = kind;
    m.params.clear();
    meshes.push_back(m);
  }
  load(desc);
  const Scene& scene = project_->scenes[0];
  for (uint32_t i = 5; i < scene.mesh_count; ++i) {
    const Geometry& g = scene.meshes[i].geometry;
    EXPECT_EQ(g.face_count, 0u) << scene.meshes[i].kind;
    EXPECT_EQ(g.vertex_count, 0u);
    EXPECT_EQ(g.submeshes[0].render_mesh.index_buffer, nullptr);
  }
  EXPECT_EQ(draw(project_->scenes[0]), draw(project_->scenes[1]));
}

// A kind whose slot holds no operator is no mesh this player can build: the load ends
// with a message naming the kind's stream.
TEST_F(SceneTest, KindsWithEmptySlotsAreRejected) {
  for (uint32_t kind : {0u, 5u, 9u, 13u}) {
    ProductionDesc desc = hierarchy_production();
    desc.scenes[0].meshes[0].kind = kind;
    desc.scenes[0].meshes[0].params.clear();
    const std::string message = rejection(desc);
    EXPECT_NE(message.find("stream 11: primitive kind " + std::to_string(kind) + " has no generator"),
              std::string::npos)
        << message;
    TearDown();
    SetUp();
  }
  for (uint32_t kind : {0u, 4u, 6u, 8u, 16u}) {
    ProductionDesc desc = hierarchy_production();
    desc.scenes[0].meshes[0].modifiers = {{1, {word(1)}}, {kind, {}}};
    const std::string message = rejection(desc);
    EXPECT_NE(message.find("stream 29: modifier kind " + std::to_string(kind) + " has no operator"),
              std::string::npos)
        << message;
    TearDown();
    SetUp();
  }
}

// Geometry arrays are sized in 64 bits: a count whose bytes wrap 32 bits, or exceed what
// a heap block holds, ends the load instead of giving a small block.
TEST_F(SceneTest, GeometryArraysTooLargeForAHeapBlockAreRejected) {
  EXPECT_EQ(geometry_block(0, sizeof(GeometryFace)), nullptr);
  for (uint64_t count : {uint64_t{1} << 32, (uint64_t{1} << 32) / sizeof(GeometryVertex) + 1, uint64_t{3} << 22}) {
    try {
      geometry_block(count, sizeof(GeometryVertex));
      ADD_FAILURE() << count << " elements were granted";
    } catch (const PackRejected& e) {
      EXPECT_NE(std::string(e.what()).find("more than a heap block holds"), std::string::npos) << e.what();
    }
  }
}

TEST(SubmeshAssignment, BoxBoundsAreInsideAndNaNIsOutside) {
  Geometry g;
  const float nan = std::nanf("");
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.0001f, 0, 0}, {nan, 0, 0}},
                 {{0, 1, 2}, {0, 3, 2}, {0, 4, 2}});
  g.assign_submesh_in_box(3, Vector3(0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 0));
  EXPECT_EQ(g.faces[0].submesh, 3u) << "corners on the box's faces are inside";
  EXPECT_EQ(g.faces[1].submesh, 0u);
  EXPECT_EQ(g.faces[2].submesh, 0u) << "a NaN corner is outside";
  EXPECT_EQ(g.submesh_count, 4u);
  g.assign_submesh_in_box(1, Vector3(0, 0, 0), Vector3(0, 0, 0));
  EXPECT_EQ(g.submesh_count, 4u) << "the count only grows";
  g.assign_submesh_all(2);
  for (uint32_t f = 0; f < 3; ++f) EXPECT_EQ(g.faces[f].submesh, 2u);
}

}  // namespace

namespace {

// Kind 10 smooths the empty geometry: a mesh that builds nothing.
MeshDesc empty_mesh(uint32_t owner) {
  MeshDesc m;
  m.owner_index = owner;
  m.transform = {reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0})};
  m.kind = 10;
  return m;
}

// Faults that would loop without end or write past a fixed array end the load with a
// message naming the record.
TEST_F(SceneTest, MalformedHierarchiesAreRejected) {
  auto objects = [](uint32_t count, uint32_t parent) {
    return std::vector<std::vector<Value>>(count, object(parent, 0, {0, 0, 0}));
  };
  const std::vector<RejectedProduction> cases = {
      {"own parent", [](ProductionDesc& s) { s.scenes[0].objects[0] = object(1, 0, {0, 0, 0}); },
       "stream 0: scene 0, object 0: its parents and references lead back to itself"},
      {"reference to its parent",
       [](ProductionDesc& s) { s.scenes[0].objects[1] = object(1, 1, {0, 0, 0}); },
       "stream 0: scene 0, object 1: its parents and references lead back to itself"},
      {"child in an earlier scene showing its ancestor",
       [](ProductionDesc& s) { s.scenes[1].objects[3] = object(2, 1, {0, 0, 0}); },
       "stream 0: scene 1, object 3: its parents and references lead back to itself"},
      {"roots",
       [&](ProductionDesc& s) {
         s.scenes[0].objects = objects(1025, 0);
         s.scenes[0].meshes.clear();
         s.scenes.resize(1);
       },
       "stream 0: scene 0, object 1024: more than 1024 root objects"},
      {"children",
       [&](ProductionDesc& s) {
         s.scenes[0].objects = objects(1026, 1);
         s.scenes[0].objects[0] = object(0, 0, {0, 0, 0});
         s.scenes[0].meshes.clear();
         s.scenes.resize(1);
       },
       "stream 0: scene 0, object 1025: its parent already holds 1024 children"},
      {"meshes of one object",
       [](ProductionDesc& s) { s.scenes[0].meshes = std::vector<MeshDesc>(257, empty_mesh(4)); },
       "stream 0: scene 0, mesh 256: its owner already holds 256 meshes"},
      {"instance copies",
       [](ProductionDesc& s) {
         // 16 references to an object of 256 meshes, and the object itself: 17 x 256.
         SceneDesc& baked = s.scenes[1];
         baked.objects = std::vector<std::vector<Value>>(17, object(0, 5, {0, 0, 0}));
         baked.objects[0] = object(0, 0, {0, 0, 0});
         baked.meshes = std::vector<MeshDesc>(256, empty_mesh(5));
       },
       "stream 96: scene 1 flattens into more than 4096 instance copies"},
      {"objects of one scene",
       [&](ProductionDesc& s) {
         s.scenes[0].objects = objects(16385, 0);
         s.scenes[0].meshes.clear();
       },
       "stream 96: 16385 objects exceed the 16384 of the object registry"},
      {"submeshes",
       [](ProductionDesc& s) { s.scenes[0].meshes[0].submeshes.resize(33, submesh(1)); },
       "stream 73: 33 submeshes exceed the 32 of a mesh"},
      {"environment", [](ProductionDesc& s) { s.scenes[1].environment = 2; }, "stream 87"},
      {"surface", [](ProductionDesc& s) { s.scenes[0].meshes[1].submeshes = {submesh(3)}; }, "stream 72"},
  };
  expect_rejections(cases, hierarchy_production());
}

}  // namespace

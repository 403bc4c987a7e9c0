#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry_fixtures.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/vertex_buffer.h"
#include "scene/face_light.h"
#include "scene/texture_mapping.h"
#include "tests/render/render_test_support.h"

namespace {

// A buffer's elements (a count of 0, 0, 0 locks the whole buffer) read back as T.
template <typename T, typename Buffer>
std::vector<T> read_back(Buffer* b) {
  EXPECT_NE(b, nullptr);
  if (!b) return {};
  const T* p = static_cast<const T*>(b->lock(0, 0, 0));
  std::vector<T> out(p, p + b->count);
  b->unlock();
  return out;
}

template <typename T>
std::vector<T> stream(const Submesh& s, uint32_t i) {
  return read_back<T>(s.render_mesh.streams[i]);
}

std::vector<uint32_t> indices(const Submesh& s) { return read_back<uint32_t>(s.render_mesh.index_buffer); }

struct Uv {
  float u, v;
};

std::unique_ptr<Material> material(uint32_t flags) {
  auto m = std::make_unique<Material>();
  m->flags = flags;
  return m;
}

class GeometryBuffersTest : public render_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ensure_arena();
  }

  // Six vertices in two rows on z = 0, all faces facing +Z:
  //   3 4 5
  //   0 1 2
  // Submesh 0: faces 0 (0,1,4) and 1 (0,4,3) in group 2, face 2 (1,2,5) in group 1.
  // Submesh 1: face 3 (1,5,4) in group 1, face 4 (1,2,5) in no group.
  void build_two_groups_two_submeshes(Geometry& g) {
    build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                   {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {1, 2, 5}});
    const uint32_t groups[] = {2, 2, 1, 1, NO_SMOOTHING_GROUP};
    for (uint32_t f = 0; f < 5; ++f) {
      g.faces[f].smoothing_group = groups[f];
      g.faces[f].submesh = f < 3 ? 0 : 1;
    }
    g.submesh_count = 2;
    for (uint32_t i = 0; i < 6; ++i) g.vertices[i].colour = 0x00102030u + i;
  }
};

TEST_F(GeometryBuffersTest, TwoGroupsAndTwoSubmeshesGiveExactListsAndStreams) {
  Geometry g;
  build_two_groups_two_submeshes(g);
  auto lit = material(MATERIAL_FACE_LIGHT);
  auto grouped = material(MATERIAL_GROUP_IN_ALPHA);
  g.submeshes[0].material = lit.get();
  g.submeshes[1].material = grouped.get();
  FaceLight lights[5] = {};
  lights[0].colour = Vector4(0.25f, 0, 0, 1);
  lights[1].colour = Vector4(0.75f, 0, 0, 1);
  lights[2].colour = Vector4(0, 1, 0, 1);
  g.face_lights = lights;
  g.build_buffers();

  const Submesh& a = g.submeshes[0];
  // Group 2 first: faces 0 and 1 share vertices 0 and 4; group 1 lists vertex 1 again.
  ASSERT_EQ(a.face_count, 3u);
  EXPECT_EQ(a.faces[0], &g.faces[0]);
  EXPECT_EQ(a.faces[1], &g.faces[1]);
  EXPECT_EQ(a.faces[2], &g.faces[2]);
  const GeometryVertex* v = g.vertices;
  EXPECT_EQ(std::vector<const GeometryVertex*>(a.output_vertices, a.output_vertices + a.vertex_count),
            (std::vector<const GeometryVertex*>{v + 0, v + 1, v + 4, v + 3, v + 1, v + 2, v + 5}));
  EXPECT_EQ(indices(a), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
  // The averages of the face lights around each copy, scaled to 0..255 and truncated.
  EXPECT_EQ(stream<uint32_t>(a, 2),
            (std::vector<uint32_t>{0xFF7F0000, 0xFF3F0000, 0xFF7F0000, 0xFFBF0000, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00}));

  const Submesh& b = g.submeshes[1];
  // The face without group leads.
  ASSERT_EQ(b.face_count, 2u);
  EXPECT_EQ(b.faces[0], &g.faces[4]);
  EXPECT_EQ(b.faces[1], &g.faces[3]);
  EXPECT_EQ(std::vector<const GeometryVertex*>(b.output_vertices, b.output_vertices + b.vertex_count),
            (std::vector<const GeometryVertex*>{v + 1, v + 2, v + 5, v + 1, v + 5, v + 4}));
  EXPECT_EQ(indices(b), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  // The vertices' own colours under the group's low byte as alpha.
  EXPECT_EQ(stream<uint32_t>(b, 2),
            (std::vector<uint32_t>{0xFF102031, 0xFF102032, 0xFF102035, 0x01102031, 0x01102035, 0x01102034}));

  // Positions as listed, normals averaged to +Z, scratch streams left zero.
  const std::vector<Vector3> positions = stream<Vector3>(a, 0);
  ASSERT_EQ(positions.size(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(positions[i].x, a.output_vertices[i]->position.x);
    EXPECT_EQ(positions[i].y, a.output_vertices[i]->position.y);
  }
  for (const Submesh* s : {&a, &b}) {
    for (const Vector3& n : stream<Vector3>(*s, 1)) {
      EXPECT_EQ(n.x, 0.0f);
      EXPECT_EQ(n.z, 1.0f);
    }
    for (uint32_t i : {4u, 5u}) {
      for (const Vector3& z : stream<Vector3>(*s, i)) EXPECT_TRUE(z.x == 0 && z.y == 0 && z.z == 0);
    }
  }
  // Mode 8 maps +Z faces with (d.x, d.y) of the bounds (0,0,0)-(2,1,0), folded.
  const std::vector<Uv> uv = stream<Uv>(a, 3);
  EXPECT_EQ(uv[0].u, 0.0f);  // vertex 0
  EXPECT_EQ(uv[0].v, 0.0f);
  EXPECT_EQ(uv[1].u, 1.0f);  // vertex 1 at x = 1
  EXPECT_EQ(uv[1].v, 0.0f);
  EXPECT_EQ(uv[3].u, 0.0f);  // vertex 3 at y = 1 folds to 0
  EXPECT_EQ(uv[3].v, 0.0f);
}

TEST_F(GeometryBuffersTest, BoxVerticesAreCopiedOncePerGroupThatUsesThem) {
  Geometry six;
  build_box(six);
  for (uint32_t f = 0; f < 12; ++f) six.faces[f].smoothing_group = f / 2;
  six.build_buffers();
  EXPECT_EQ(six.submeshes[0].vertex_count, 24u);
  EXPECT_EQ(indices(six.submeshes[0]).size(), 36u);
  // Group 5 (+Y) first, then downwards.
  for (uint32_t f = 0; f < 12; ++f) EXPECT_EQ(six.submeshes[0].faces[f]->smoothing_group, 5 - f / 2);

  Geometry one;
  build_box(one);
  one.build_buffers();
  EXPECT_EQ(one.submeshes[0].vertex_count, 8u);
  EXPECT_EQ(indices(one.submeshes[0]).size(), 36u);
}

// Alpha from the group's low byte; red, green and blue from face lights (white without
// them, clamped at 255) or from the vertex colour.
TEST_F(GeometryBuffersTest, ColourFlagsOnOneTriangle) {
  struct Case {
    uint32_t flags;
    uint32_t group;
    bool face_lights;
    float light;
    uint32_t colour;
  };
  const Case cases[] = {
      {MATERIAL_GROUP_IN_ALPHA, 5, false, 0, 0x05ABCDEF},
      {MATERIAL_GROUP_IN_ALPHA, NO_SMOOTHING_GROUP, false, 0, 0xFFABCDEF},
      {MATERIAL_GROUP_IN_ALPHA, 256, false, 0, 0x00ABCDEF},
      {0, 5, false, 0, 0xFFABCDEF},
      {MATERIAL_FACE_LIGHT, 0, false, 0, 0xFFFFFFFF},
      {MATERIAL_FACE_LIGHT, 0, true, 1.5f, 0xFFFFFFFF},
      {MATERIAL_FACE_LIGHT, 0, true, 0.5f, 0xFF7F7F7F},
      {MATERIAL_FACE_LIGHT | MATERIAL_GROUP_IN_ALPHA, 0x1234, true, 0, 0x34000000},
  };
  for (const Case& c : cases) {
    Geometry g;
    build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    for (uint32_t i = 0; i < 3; ++i) g.vertices[i].colour = 0x12ABCDEF;
    g.faces[0].smoothing_group = c.group;
    auto m = material(c.flags);
    g.submeshes[0].material = m.get();
    FaceLight light{};
    light.colour = Vector4(c.light, c.light, c.light, 1);
    if (c.face_lights) g.face_lights = &light;
    g.build_buffers();
    for (uint32_t colour : stream<uint32_t>(g.submeshes[0], 2)) EXPECT_EQ(colour, c.colour) << std::hex << c.flags;
  }
}

// The fill maps each output vertex in its submesh's box and about its centroid, which
// counts the first corner twice: for the triangle (0,0,0), (3,0,0), (0,3,0) it is
// (0.75, 0.75, 0), not the corners' mean.
TEST_F(GeometryBuffersTest, FillMapsInTheSubmeshBoundsAboutItsCentroid) {
  struct Case {
    uint32_t mode;
    uint32_t vertex;
    float u, v;
  };
  const Case cases[] = {
      // Box projection of (3,0,0) - centroid = (2.25, -0.75, 0): x dominates.
      {UV_BOX_PROJECTION_OFFSET, 1, -0.75f / 3.25f * 0.5f, 0.0f / 3.25f * 0.5f},
      // Spherical about the centroid: (0,0,0) lies towards (-1, -1, 0), at asin(-1/sqrt 2) = -pi/4.
      {UV_SPHERICAL, 0, 0.25f, 0.25f},
      // Planar on the normal's axis +Z: (d.x, d.y) of the box (0,0,0)-(3,3,0), folded.
      {UV_PLANAR_NORMAL_AXIS, 1, 0.0f, 0.0f},
      {UV_PLANAR_NORMAL_AXIS, 2, 0.0f, 0.0f},
      {UV_FROM_NORMAL, 2, 0.5f, 0.5f},
      // Nothing written: a new stream holds zeros.
      {2, 1, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Geometry g;
    build_geometry(g, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}});
    auto m = material(0);
    g.submeshes[0].material = m.get();
    g.submeshes[0].uv_mode = c.mode;
    g.build_buffers();
    const Submesh& s = g.submeshes[0];
    EXPECT_EQ(s.centroid.x, 0.75f);
    const std::vector<Uv> uv = stream<Uv>(s, 3);
    // Output vertex k is corner k of the one face.
    EXPECT_NEAR(uv[c.vertex].u, c.u, 1e-6f) << "mode " << c.mode;
    EXPECT_NEAR(uv[c.vertex].v, c.v, 1e-6f) << "mode " << c.mode;
  }
}

TEST_F(GeometryBuffersTest, OwnNormalsAndOwnCoordinatesReplaceTheComputedOnes) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  for (uint32_t i = 0; i < 3; ++i) {
    g.vertices[i].normal = Vector3(0, 0.6f, 0.8f);
    g.vertices[i].u = 0.1f * i;
    g.vertices[i].v = 3.0f;
  }
  auto m = material(MATERIAL_OWN_NORMALS | MATERIAL_OWN_UV);
  g.submeshes[0].material = m.get();
  g.build_buffers();
  const std::vector<Vector3> normals = stream<Vector3>(g.submeshes[0], 1);
  const std::vector<Uv> uv = stream<Uv>(g.submeshes[0], 3);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(normals[i].y, 0.6f);
    EXPECT_EQ(normals[i].z, 0.8f);
    EXPECT_EQ(uv[i].u, 0.1f * i);
    EXPECT_EQ(uv[i].v, 3.0f);
  }
}

// Instance copies share the mesh's scratch streams: a fill must leave nothing behind for
// the next one, and each copy's colours are its own.
TEST_F(GeometryBuffersTest, InstanceCopiesShareStreamsButOwnTheirColours) {
  Geometry mesh;
  build_geometry(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  mesh.faces[1].submesh = 1;
  mesh.submesh_count = 3;  // submesh 2 has no faces
  auto lit = material(MATERIAL_FACE_LIGHT);
  for (Submesh& s : mesh.submeshes) s.material = lit.get();
  mesh.build_buffers();
  EXPECT_EQ(mesh.submeshes[2].render_mesh.index_buffer, nullptr);

  Geometry first{}, second{}, third{};
  mesh.clone_into(&first);
  first.clone_into(&second);
  mesh.clone_into(&third);
  EXPECT_EQ(first.source, &mesh);
  EXPECT_EQ(second.source, &mesh) << "a copy of a copy names the mesh";
  EXPECT_EQ(first.faces, mesh.faces);
  EXPECT_EQ(first.vertices, mesh.vertices);
  ASSERT_NE(first.face_lights, nullptr);
  EXPECT_NE(first.face_lights, second.face_lights);
  EXPECT_EQ(first.face_lights[1].colour.x, 0.0f);
  for (uint32_t s = 0; s < 2; ++s) {
    const RenderMesh& own = mesh.submeshes[s].render_mesh;
    const RenderMesh& copy = first.submeshes[s].render_mesh;
    EXPECT_EQ(copy.index_buffer, own.index_buffer);
    EXPECT_EQ(copy.stream_count, 6u);
    for (uint32_t i : {0u, 1u, 3u, 4u, 5u}) {
      EXPECT_EQ(copy.streams[i], own.streams[i]);
      EXPECT_EQ(copy.owned[i], 0);
    }
    EXPECT_NE(copy.streams[2], own.streams[2]);
    EXPECT_EQ(copy.owned[2], 1);
    EXPECT_NE(copy.declaration, own.declaration);
  }
  EXPECT_EQ(first.submeshes[2].render_mesh.index_buffer, nullptr);

  first.face_lights[0].colour = Vector4(1, 0, 0, 1);
  first.face_lights[1].colour = Vector4(0, 0, 1, 1);
  second.face_lights[0].colour = Vector4(0, 1, 0, 1);
  first.refresh_buffers(FILL_ALL);
  second.refresh_buffers(FILL_ALL);
  third.refresh_buffers(FILL_ALL);
  EXPECT_EQ(stream<uint32_t>(first.submeshes[0], 2), (std::vector<uint32_t>(3, 0xFFFF0000)));
  EXPECT_EQ(stream<uint32_t>(first.submeshes[1], 2), (std::vector<uint32_t>(3, 0xFF0000FF)));
  EXPECT_EQ(stream<uint32_t>(second.submeshes[0], 2), (std::vector<uint32_t>(3, 0xFF00FF00)));
  EXPECT_EQ(stream<uint32_t>(second.submeshes[1], 2), (std::vector<uint32_t>(3, 0xFF000000)));
  EXPECT_EQ(stream<uint32_t>(third.submeshes[0], 2), (std::vector<uint32_t>(3, 0xFF000000)));
  // The mesh's own colours were filled once at load without face lights: white.
  EXPECT_EQ(stream<uint32_t>(mesh.submeshes[0], 2), (std::vector<uint32_t>(3, 0xFFFFFFFF)));
}

TEST_F(GeometryBuffersTest, RefreshCreatesTheBuffersASubmeshLacks) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  auto m = material(0);
  g.submeshes[0].material = m.get();
  g.build_submesh_index_lists();
  ASSERT_EQ(g.submeshes[0].render_mesh.index_buffer, nullptr);
  g.refresh_buffers(FILL_ALL);
  ASSERT_NE(g.submeshes[0].render_mesh.index_buffer, nullptr);
  EXPECT_EQ(indices(g.submeshes[0]), (std::vector<uint32_t>{0, 1, 2}));
  // The refresh recomputed the submesh bounds the fill maps with.
  EXPECT_EQ(g.submeshes[0].bounds_max.y, 1.0f);
}

}  // namespace

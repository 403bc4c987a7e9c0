#include "lightbake/light_baker.h"

#include <gtest/gtest.h>

#include "services/memory_handler.h"
#include "lightbake/contrast.h"
#include "math/colour.h"
#include "scene/geometry.h"
#include "tests/lightbake/bake_fixture.h"

using bake_test::BakeTest;
using bake_test::credited;
using bake_test::expect_baked_frame;
using bake_test::floor_face;
using bake_test::make_sky;

namespace {

// Box faces of the unit-cube fixture, two per side.
enum BoxSide { kMinusZ = 0, kPlusZ = 2, kMinusX = 4, kPlusX = 6, kMinusY = 8, kPlusY = 10 };

}  // namespace

// 16 samples render four directions: (0, 0.87, 0.5) and (0, 0.87, -0.5), 60 degrees from
// vertical on the +Z and -Z sides, and two grazing views from -Z in which every horizontal
// face is edge-on and covers no pixel. Each direction brings 1/16 of a white sky.
TEST_F(BakeTest, FloorAndBoxUnderAWhiteSky) {
  add_floor();
  add_box();
  bake(16);

  struct Case {
    uint32_t instance, face;
    int directions;
    const char* what;
  } cases[] = {
      {0, floor_face(7, 7), 2, "floor corner, seen from both 60-degree views"},
      {0, floor_face(0, 0), 2, "other floor corner"},
      {0, floor_face(3, 2), 1, "floor behind the box from +Z: only the -Z view"},
      {0, floor_face(4, 5), 1, "floor behind the box from -Z: only the +Z view"},
      {0, floor_face(3, 3), 0, "floor under the box"},
      {1, kPlusY, 2, "box top"},
      {1, kPlusZ, 1, "box +Z side: the +Z view"},
      {1, kMinusZ, 3, "box -Z side: the -Z view and both grazing views, face-on"},
      {1, kPlusX, 0, "box +X side: edge-on or turned away"},
      {1, kMinusX, 0, "box -X side"},
      {1, kMinusY, 0, "box bottom"},
  };
  for (const Case& c : cases) {
    for (uint32_t half = 0; half < 2; ++half) {
      const Vector4& l = light(c.instance, c.face + half);
      EXPECT_FLOAT_EQ(l.x, credited(c.directions)) << c.what;
      EXPECT_EQ(l.x, l.y) << c.what;
      EXPECT_EQ(l.x, l.z) << c.what;
      // Alpha gathers the same light and skips the contrast step.
      EXPECT_FLOAT_EQ(l.w, 0.0625f * float(c.directions)) << c.what;
    }
  }
  // The face records keep their world normals: the box's sides come out axis-aligned
  // through its non-uniform scale.
  const FaceLight& side = instances_[1].face_lights[kPlusZ];
  EXPECT_FLOAT_EQ(side.normal.z, 1.0f);
  EXPECT_EQ(side.normal.x, 0.0f);
  EXPECT_TRUE(boxes().empty());
}

// The sky texel of each direction: row from z, column from x, each (c * 0.5 + 0.5) * size
// truncated in single precision. The 60-degree views' x of -3.8e-8 falls just below the
// texel boundary (column 1, not 2), their z of 0.49999997 rounds up to row 3 and that of
// -0.50000006 down to row 0; the grazing views sit on row 0, column 2.
TEST_F(BakeTest, SkyTexelPerDirection) {
  add_floor();
  add_box();
  uint32_t colours[16];
  for (uint32_t i = 0; i < 16; ++i) colours[i] = 0xFF000000u | (i * 16) << 16 | (i * 8) << 8 | (255 - i * 16);
  Texture sky;
  make_sky(sky, 4, colours);
  grid_.allocate(1, 1, 1);
  grid_.centre = Vector3(1.1f, 0.8f, -0.1f);
  grid_.half_size = Vector3(0.5f, 0.5f, 0.5f);
  bake(16, 64, &sky);
  sky.release();

  auto sum = [&](std::initializer_list<uint32_t> texel_indices) {
    Vector4 total(0, 0, 0, 0);
    for (uint32_t t : texel_indices) {
      Vector4 c;
      colour_to_float4(&c, colours[t]);
      const float w = 1.0f * 0.0625f;
      Vector4 l(c.x * w, c.y * w, c.z * w, c.w * w);
      float4_add(&total, l);
    }
    apply_contrast(&total, 1.0f, 0.4f);
    return total;
  };
  // +Z view (1, 1): row 3, column 1; -Z view (2, 1): row 0, column 1; grazing: row 0, column 2.
  Vector4 floor_corner = sum({3 * 4 + 1, 0 * 4 + 1});
  Vector4 minus_z = sum({0 * 4 + 1, 0 * 4 + 2, 0 * 4 + 2});
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ((&light(0, floor_face(7, 7)).x)[c], (&floor_corner.x)[c]) << c;
    EXPECT_FLOAT_EQ((&light(1, kMinusZ).x)[c], (&minus_z.x)[c]) << c;
  }
  // The probe of ProbeCellColours sees the same directions: +Y both 60-degree views, +Z
  // the +Z one, -Z the -Z one and both grazing views; doubled and packed.
  auto probe = [](const Vector4& c) { return float4_to_colour(Vector4(2 * c.x, 2 * c.y, 2 * c.z, c.w)); };
  const uint32_t* cell = grid_.cells[0].colours;
  EXPECT_EQ(cell[2], probe(floor_corner));
  EXPECT_EQ(cell[4], probe(sum({3 * 4 + 1})));
  EXPECT_EQ(cell[5], probe(minus_z));
  EXPECT_EQ(cell[0], 0u);
  EXPECT_EQ(cell[3], 0u);
  mem_free(grid_.cells);
}

// One probe at (0.6, 0.3, -0.6), clear of the box and the floor: +Y sees both 60-degree
// views, +Z one, -Z three, the other faces none. Each colour is contrasted, doubled and
// packed; alpha is only packed.
TEST_F(BakeTest, ProbeCellColours) {
  add_floor();
  add_box();
  grid_.allocate(1, 1, 1);
  grid_.centre = Vector3(1.1f, 0.8f, -0.1f);
  grid_.half_size = Vector3(0.5f, 0.5f, 0.5f);
  bake(16);
  const uint32_t* c = grid_.cells[0].colours;
  EXPECT_EQ(c[0], 0x00000000u);  // +X
  EXPECT_EQ(c[1], 0x00000000u);  // -X
  EXPECT_EQ(c[2], 0x1F3F3F3Fu);  // +Y: 0.125 doubled is 63.75; alpha 31.875
  EXPECT_EQ(c[3], 0x00000000u);  // -Y is never lit
  EXPECT_EQ(c[4], 0x0F1F1F1Fu);  // +Z: 0.0625
  EXPECT_EQ(c[5], 0x2F5F5F5Fu);  // -Z: 0.1875
  mem_free(grid_.cells);
}

// Probes at (0, 0.35, 0.4), behind the box as seen from -Z, and (0.7, 0.35, 0.4), beside
// it, under a sky of intensity 4 (0.25 per direction). The grazing views from -Z meet the
// box first; the 60-degree one sees over it. A doubled colour of 1 or more packs to 255,
// while alpha keeps the gathered value.
TEST_F(BakeTest, ProbesHiddenBySceneFacesAndSaturated) {
  add_floor();
  add_box();
  grid_.allocate(2, 1, 1);
  grid_.centre = Vector3(0.7f, 0.85f, 0.9f);
  grid_.half_size = Vector3(0.7f, 0.5f, 0.5f);
  bake(16, 64, nullptr, 4.0f);
  EXPECT_EQ(grid_.cells[0].colours[5], 0x3F7F7F7Fu);  // one direction: 0.5 after doubling
  EXPECT_EQ(grid_.cells[1].colours[5], 0xBFFFFFFFu);  // three: 1.5, alpha 0.75
  mem_free(grid_.cells);
}

TEST_F(BakeTest, UnlitInstancesNeitherTakeLightNorOcclude) {
  add_floor();
  // An unlit slab over floor cell (7, 7) would hide it from both 60-degree views.
  Geometry& slab = add([](Geometry& g) { bake_test::build_quad(g, 0.35f, 0.9f, 0.3f, 1.0f, 0.3f, false); }, &unlit_,
                       bake_test::identity());
  // An instance whose first submesh is unlit stays unlit, whatever its later submeshes use.
  Geometry& mixed = add(
      [&](Geometry& g) {
        bake_test::build_quad(g, -0.6f, -0.2f, 0.2f, 0.6f, 0.2f, false);
        g.faces[1].submesh = 1;
        g.submesh_count = 2;
        g.submeshes[1].material = &lit_;
      },
      &unlit_, bake_test::identity());
  bake(16);
  EXPECT_FLOAT_EQ(light(0, floor_face(7, 7)).x, credited(2));
  for (Geometry* g : {&slab, &mixed})
    for (uint32_t f = 0; f < 2; ++f) EXPECT_EQ(g->face_lights[f].colour.x, 0.0f);
  // The refresh turned the mixed instance's zero face light into black in its lit submesh.
  VertexBuffer* colours = mixed.submeshes[1].render_mesh.streams[2];
  ASSERT_NE(colours, nullptr);
  const uint32_t* c = static_cast<const uint32_t*>(colours->lock(0, 0, 0));
  for (uint32_t v = 0; v < mixed.submeshes[1].vertex_count; ++v) EXPECT_EQ(c[v] & 0xFFFFFF, 0u) << v;
  colours->unlock();
}

// A face's world normal goes through the upper 3 x 3 of the instance's world matrix, not
// its inverse transpose: under a scale of 2 along x a face tilted 45 degrees toward +X
// leans further toward +X instead of toward the vertical.
TEST_F(BakeTest, NormalsThroughTheUpperThreeByThree) {
  Geometry& slope = add([](Geometry& g) { build_geometry(g, {{0, 0, 0}, {0, 0, 1}, {1, -1, 0}}, {{0, 1, 2}}); },
                        &lit_, bake_test::placed({2, 1, 1}, {0, 0, 0}));
  bake(0);
  Vector3 n;
  slope.faces[0].normal(n);
  ASSERT_GT(n.x, 0.7f);  // (1, 1, 0) / sqrt(2) in the mesh's space
  ASSERT_GT(n.y, 0.7f);
  Vector3 expected(2 * n.x, n.y, n.z);
  expected.normalize();
  const Vector3& world = slope.face_lights[0].normal;
  EXPECT_FLOAT_EQ(world.x, expected.x);  // 2 / sqrt(5), where the inverse transpose gives 1 / sqrt(5)
  EXPECT_FLOAT_EQ(world.y, expected.y);
  EXPECT_EQ(world.z, 0.0f);
}

// A lit face seen only from behind takes nothing, and it still hides what lies below it.
TEST_F(BakeTest, FacesSeenFromBehind) {
  add_floor();
  add([](Geometry& g) { bake_test::build_quad(g, -0.1f, 0.1f, -0.1f, 0.1f, 0.05f, true); }, &lit_,
      bake_test::identity());
  bake(16);
  EXPECT_EQ(light(1, 0).x, 0.0f);
  EXPECT_EQ(light(1, 1).x, 0.0f);
  EXPECT_FLOAT_EQ(light(0, floor_face(7, 7)).x, credited(2));
}

// Fewer than four samples render nothing: every lit face and probe ends at the contrast of
// zero light, 0.4 - 0.4 * contrast.
TEST_F(BakeTest, TooFewSamplesGatherNothing) {
  add_floor();
  grid_.allocate(1, 1, 1);
  grid_.half_size = Vector3(1, 1, 1);
  for (uint32_t samples : {0u, 3u}) {
    bake(samples, 64, nullptr, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(light(0, 0).x, 0.2f) << samples;
    EXPECT_EQ(light(0, 0).w, 0.0f) << samples;
    EXPECT_EQ(grid_.cells[0].colours[2], 0x00666666u) << samples;  // 0.4 packs to 102
  }
  mem_free(grid_.cells);
}

// The face id buffers hold 16,384 faces each: with exactly that many lit faces a second,
// empty buffer exists; one more face lands in it and is drawn and credited.
TEST_F(BakeTest, FaceIdBufferBoundaries) {
  auto many = [](uint32_t count) {
    return [count](Geometry& g) {
      // count - 1 degenerate faces at one point, then one quad-sized face on top.
      std::vector<Vector3> p = {{0, 0, 0}, {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
      std::vector<std::array<uint32_t, 3>> f(count - 1, {0, 0, 0});
      f.push_back({1, 2, 3});
      build_geometry(g, p, f);
    };
  };
  for (uint32_t total : {16384u, 16385u}) {
    instance_count_ = 0;
    meshes_.clear();
    add(many(total - 1), &lit_, bake_test::identity());
    add(many(1), &lit_, bake_test::placed({1, 1, 1}, {0, 0.1f, 0}));
    LightBaker baker;
    baker.bake(instances_.data(), instance_count_, 16, 2.0f, 64, Vector3(0, 0, 0), nullptr, 1, 1, &grid_);
    EXPECT_EQ(baker.face_id_buffers_in_use, total / 16384 + 1) << total;
    EXPECT_FLOAT_EQ(instances_[0].face_lights[total - 2].colour.x, credited(2)) << total;
    EXPECT_FLOAT_EQ(instances_[1].face_lights[0].colour.x, credited(2)) << total;
  }
}

// No lit face at all: nothing is drawn and the instances are refreshed all the same.
TEST_F(BakeTest, NoLitFaces) {
  Geometry& slab = add([](Geometry& g) { bake_test::build_quad(g, -0.5f, 0.5f, -0.5f, 0.5f, 0, false); }, &unlit_,
                       bake_test::identity());
  LightBaker baker;
  baker.bake(instances_.data(), instance_count_, 16, 2.0f, 64, Vector3(0, 0, 0), nullptr, 1, 1, &grid_);
  EXPECT_EQ(baker.face_id_buffers_in_use, 1u);
  EXPECT_EQ(baker.lit_face_count, 0u);
  EXPECT_NE(slab.submeshes[0].render_mesh.streams[2], nullptr);
  EXPECT_TRUE(boxes().empty());
}

// The bake restores render target 0 and the depth surface and releases all it made; the
// states it set stay, stage 0 selecting the vertex colour among them.
TEST_F(BakeTest, DeviceStateAfterTheBake) {
  add_floor();
  IDirect3DSurface9 *target = nullptr, *depth = nullptr;
  g_device->GetRenderTarget(0, &target);
  g_device->GetDepthStencilSurface(&depth);
  LightBaker baker;
  baker.bake(instances_.data(), instance_count_, 16, 2.0f, 64, Vector3(0, 0, 0), nullptr, 1, 1, &grid_);
  IDirect3DSurface9 *target_after = nullptr, *depth_after = nullptr;
  g_device->GetRenderTarget(0, &target_after);
  g_device->GetDepthStencilSurface(&depth_after);
  EXPECT_EQ(target_after, target);
  EXPECT_EQ(depth_after, depth);
  for (IDirect3DSurface9* s : {target, depth, target_after, depth_after}) s->Release();
  DWORD op = 0, zfunc = 0;
  g_device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
  g_device->GetRenderState(D3DRS_ZFUNC, &zfunc);
  EXPECT_EQ(op, DWORD(D3DTOP_SELECTARG2));
  EXPECT_EQ(zfunc, DWORD(D3DCMP_LESSEQUAL));
  DWORD blend = 1, zwrite = 0, fvf = 0;
  g_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  g_device->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
  g_device->GetFVF(&fvf);
  EXPECT_EQ(blend, DWORD(FALSE));
  EXPECT_EQ(zwrite, DWORD(TRUE));
  EXPECT_EQ(fvf, DWORD(BAKE_ID_FVF));
  IDirect3DBaseTexture9* texture = nullptr;
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  g_device->GetTexture(0, &texture);
  g_device->GetVertexShader(&vs);
  g_device->GetPixelShader(&ps);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(vs, nullptr);
  EXPECT_EQ(ps, nullptr);
  // The transforms of the last rendered direction, the world identity.
  D3DMATRIX view{}, projection{}, world{};
  g_device->GetTransform(D3DTS_VIEW, &view);
  g_device->GetTransform(D3DTS_PROJECTION, &projection);
  g_device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(0, std::memcmp(&view, &baker.view, sizeof(view)));
  EXPECT_EQ(0, std::memcmp(&projection, &baker.projection, sizeof(projection)));
  EXPECT_EQ(projection._11, 1.0f);  // 2 / radius
  EXPECT_EQ(projection._33, 0.05f);
  Matrix4 identity = bake_test::identity();
  EXPECT_EQ(0, std::memcmp(&world, &identity, sizeof(world)));
  EXPECT_EQ(baker.face_target.texture, nullptr);
  EXPECT_EQ(baker.depth_target.surface, nullptr);
  EXPECT_EQ(baker.read_back.texture, nullptr);
  EXPECT_EQ(baker.probe_target.texture, nullptr);
  EXPECT_EQ(baker.face_ids[0].buffer, nullptr);
  EXPECT_EQ(baker.lit_faces, nullptr);
}


// The floor and the box baked from 100 directions, then drawn with their vertex colours:
// the floor darkens towards the box, most on the -Z side that the grazing views skip.
TEST_F(BakeTest, BakedFrameGolden) {
  add_floor();
  add_box();
  bake(100, 64, nullptr, 3.0f);
  expect_baked_frame(instances_.data(), instance_count_, "baked_floor_and_box");
}

// The same under a sky of 2 x 2 texels (rows from z, columns from x): orange toward -Z,
// blue toward +Z, each lighter toward +X. The -Z side takes orange from the grazing views.
TEST_F(BakeTest, BakedFrameUnderASkyGolden) {
  add_floor();
  add_box();
  const uint32_t colours[4] = {0xFFFF8020u, 0xFFFFC040u, 0xFF4080FFu, 0xFF80C0FFu};
  Texture sky;
  make_sky(sky, 2, colours);
  bake(100, 64, &sky, 3.0f);
  sky.release();
  expect_baked_frame(instances_.data(), instance_count_, "baked_floor_and_box_sky");
}

// The bake's results do not depend on the device's worker count (which sets the tile size
// of its small targets): every face light and probe colour equals the one-thread device's.
TEST_F(BakeTest, ResultsDoNotDependOnTheWorkerCount) {
  auto bake_on = [&](unsigned threads) {
    TearDown();
    platform::testing::set_worker_threads(threads);
    SetUp();
    meshes_.clear();
    instances_.assign(64, Geometry{});
    instance_count_ = 0;
    add_floor();
    add_box();
    grid_ = LightGrid{};
    grid_.allocate(4, 2, 4);
    grid_.centre = Vector3(0, 0.5f, 0);
    grid_.half_size = Vector3(0.8f, 0.4f, 0.8f);
    bake(100, 128);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < instance_count_; ++i)
      for (uint32_t f = 0; f < instances_[i].face_count; ++f) {
        uint32_t bits[4];
        std::memcpy(bits, &instances_[i].face_lights[f].colour, sizeof(bits));
        out.insert(out.end(), bits, bits + 4);
      }
    const uint32_t* words = grid_.cells[0].colours;
    out.insert(out.end(), words, words + 4 * 2 * 4 * 6);
    mem_free(grid_.cells);
    return out;
  };
  std::vector<uint32_t> one = bake_on(1);
  for (unsigned threads : {3u, 8u}) EXPECT_EQ(bake_on(threads), one) << threads << " threads";
  platform::testing::set_worker_threads(0);
}

// A 10 x 4 x 10 grid: 400 probe cubes, 2,400 probe faces with ids 1 to 2,400 in cell order
// (x fastest, then y, then z) and face order, 14,400 vertices in one buffer; each face a
// quad of side 0.1 at 0.05 from the probe point along its normal.
TEST_F(BakeTest, ProbeCubeLayout) {
  grid_.allocate(10, 4, 10);
  grid_.centre = Vector3(0, 1, 0);
  grid_.half_size = Vector3(5, 2, 5);  // cells of 1 x 1 x 1 from (-5, -1, -5)
  LightBaker baker;
  baker.grid = &grid_;
  baker.build_probes();
  EXPECT_EQ(baker.probe_face_count, 2400u);
  ASSERT_EQ(baker.probe_ids.count, 14400u);
  const IdVertex* v = static_cast<const IdVertex*>(baker.probe_ids.lock(0, 0, 0));
  ASSERT_NE(v, nullptr);
  auto expect_vertex = [&](uint32_t index, uint32_t id, const Vector3& at) {
    EXPECT_EQ(v[index].colour, 0xFF000000u | id) << index;
    EXPECT_FLOAT_EQ(v[index].position.x, at.x) << index;
    EXPECT_FLOAT_EQ(v[index].position.y, at.y) << index;
    EXPECT_FLOAT_EQ(v[index].position.z, at.z) << index;
  };
  // Cell (0, 0, 0), face +X (a +Y, b -Z), corner (s, t) = (1, -1).
  expect_vertex(0, 1, Vector3(-5 + 0.05f, -1 + 0.05f, -5 + 0.05f));
  // Cell (1, 0, 0), face +X: id 7.
  expect_vertex(6 * 6, 7, Vector3(-4 + 0.05f, -1 + 0.05f, -5 + 0.05f));
  // Cell (0, 1, 0): id 61; cell (0, 0, 1): id 241.
  expect_vertex(60 * 6, 61, Vector3(-5 + 0.05f, 0.05f, -5 + 0.05f));
  expect_vertex(240 * 6, 241, Vector3(-5 + 0.05f, -1 + 0.05f, -4 + 0.05f));
  // The last vertex: cell (9, 3, 9), face -Z (a +Y, b -X), corner (-1, 1).
  expect_vertex(14399, 2400, Vector3(4 - 0.05f, 2 - 0.05f, 4 - 0.05f));
  baker.probe_ids.unlock();
  for (uint32_t p = 0; p < 2400; ++p) ASSERT_EQ(baker.probe_list[p], &baker.probe_lights[p]);
  EXPECT_EQ(baker.probe_lights[5].normal.z, -1.0f);
  baker.probe_ids.release();
  mem_free(baker.probe_lights);
  mem_free(baker.probe_list);
  mem_free(grid_.cells);
}

// Each generator drawn flat-shaded through the device, against a golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh_fixtures.h"
#include "modeling/tube.h"
#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/support/golden_image.h"

namespace {

constexpr int kSize = 64;

// Must match the vertex format set in draw(): three floats of position, then a packed 32-bit
// diffuse colour, with no padding between them.
struct ShadedVertex {
  float x, y, z;
  DWORD colour;
};

// One colour per face from its normal and a fixed light, the mesh fitted into the view.
std::vector<ShadedVertex> shaded_faces(const Geometry& g) {
  // The bounds start from vertex 0, so the mesh needs at least one vertex.
  Vector3 lo = g.vertices[0].position, hi = lo;
  for (uint32_t i = 1; i < g.vertex_count; ++i) {
    lo.min(&lo, g.vertices[i].position);
    hi.max(&hi, g.vertices[i].position);
  }
  const Vector3 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
  // The largest side sets one scale for all axes, which keeps the proportions and lets the flat
  // grid, with no height, pass without a division by zero. An extent of 4 gives fit = 0.5, so that
  // side spans -1 to 1.
  const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  const float fit = 2.0f / extent;
  Vector3 light(-0.4f, 0.8f, -0.5f);
  light.normalize();
  std::vector<ShadedVertex> out;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    Vector3 n;
    g.faces[f].normal(n);
    // Faces turned away from the light get d = 0 and keep only the base colour, (38, 45, 63) after
    // truncation.
    const float d = std::max(0.0f, vec3_dot(n, light));
    // For each channel base + lit stays below 1 (red peaks at 0.95 * 255, cut to 242), so no value
    // spills into the neighbouring channel when shifted.
    const auto channel = [&](float base, float lit) { return static_cast<DWORD>((base + lit * d) * 255.0f); };
    const DWORD colour = 0xFF000000u | channel(0.15f, 0.8f) << 16 | channel(0.18f, 0.7f) << 8 | channel(0.25f, 0.6f);
    // Corners are written out per face instead of shared: all three carry the same colour, so
    // interpolation leaves the face flat. The list ends up with 3 * face_count vertices, the
    // number the draw call reads.
    for (const GeometryVertex* c : g.faces[f].corners) {
      out.push_back({(c->position.x - centre.x) * fit, (c->position.y - centre.y) * fit,
                     (c->position.z - centre.z) * fit, colour});
    }
  }
  return out;
}

std::vector<uint32_t> draw(const Geometry& g) {
  d3d9_test::DeviceOptions options;
  options.width = options.height = kSize;
  d3d9_test::TestDevice device(options);
  const Vector3 eye(2.2f, 1.8f, -3.0f);
  // The view axis runs from the eye to the origin, where shaded_faces() centres the mesh.
  Vector3 z(-eye.x, -eye.y, -eye.z), x, y;
  z.normalize();
  // Up x forward gives the right axis for a left-handed view. It is not of unit length because
  // forward is tilted, hence the normalize; y is then the product of two perpendicular unit
  // vectors and needs none.
  Vector3(0, 1, 0).cross(&x, z);
  x.normalize();
  z.cross(&y, x);
  Matrix4 view, projection, world;
  view.set_view(eye, z, x, y);
  projection.set_perspective(0.9f, 1.0f, 0.2f, 50.0f, 1.0f);
  world.set_identity();
  device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&world));
  device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&view));
  device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection));
  // With lighting off the device shows the vertex colours computed above, as the vertices carry no
  // normals.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Open shapes such as the grid must show from both sides. A face with reversed winding is
  // therefore still drawn, but its normal flips and its shade can change.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101018, 1.0f, 0);
  device->BeginScene();
  const std::vector<ShadedVertex> vertices = shaded_faces(g);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, g.face_count, vertices.data(), sizeof(ShadedVertex));
  device->EndScene();
  return device.pixels();
}

// The name serves as the test's suffix and as part of both image paths, so it has to be unique and
// made of letters, digits and underscores.
struct Picture {
  std::string name;
  std::function<void(Geometry&)> build;
};

class GeneratorPictures : public ::testing::TestWithParam<Picture> {};

TEST_P(GeneratorPictures, MatchesItsGoldenImage) {
  TestGeometry g;
  GetParam().build(g);
  // Stops here on an empty mesh, before draw() reads its first vertex and divides by its extent.
  ASSERT_GT(g.face_count, 0u);
  expect_golden_image(draw(g), kSize, kSize,
                      std::string(QV_SOURCE_DIR) + "/tests/modeling/golden/" + GetParam().name + ".png",
                      std::string(QV_BINARY_DIR) + "/modeling_failure_" + GetParam().name + ".png");
}

const Vector3 kPath[] = {{-1.5f, -1, 0}, {-1, 0, 0}, {0, 0.8f, 0.5f}, {1, 0, 1}, {1.2f, -1, 0}, {2, -1.5f, 0}};

INSTANTIATE_TEST_SUITE_P(
    Shapes, GeneratorPictures,
    ::testing::Values(Picture{"box", [](Geometry& g) { g.make_box(3, 1, 1); }},
                      Picture{"tapered_box", [](Geometry& g) { g.make_box(4, 0.4f, 0.7f); }},
                      Picture{"sphere", [](Geometry& g) { g.make_sphere(6); }},
                      Picture{"cylinder", [](Geometry& g) { g.make_cylinder(8, 1, 1, 2); }},
                      Picture{"cone", [](Geometry& g) { g.make_cylinder(8, 1, 0.2f, 2); }},
                      Picture{"grid", [](Geometry& g) { g.make_grid(6); }},
                      Picture{"torus", [](Geometry& g) { g.make_torus(10, 0.3f, 1, 20); }},
                      Picture{"round_tube", [](Geometry& g) { build_round_tube(&g, 12, 24, kPath, 6, 0.3f); }},
                      Picture{"box_tube", [](Geometry& g) { build_box_tube(&g, 2, 16, kPath, 6, 0.35f, 0.15f); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace

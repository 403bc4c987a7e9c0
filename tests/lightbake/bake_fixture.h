// A windowless device as g_device and small hand-built scenes for bakes: a floor of 8 x 8
// cells at y = 0 over [-0.8, 0.8] and a box on it, lit instances seen from radius 2.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/window_handler.h"
#include "lightbake/contrast.h"
#include "lightbake/light_baker.h"
#include "math/constant_vectors.h"
#include "render/camera.h"
#include "render/render_context.h"
#include "platform/d3d9/test_seam.h"
#include "platform/testing.h"
#include "render/device_states.h"
#include "render/material.h"
#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/scene/geometry_fixtures.h"
#include "tests/support/golden_image.h"

namespace bake_test {

constexpr uint32_t kFloorCells = 8;
constexpr float kFloorHalf = 0.8f;
constexpr float kCell = 2 * kFloorHalf / kFloorCells;

// Face of floor cell (i along x, j along z): two faces per cell, both facing +Y.
inline uint32_t floor_face(uint32_t i, uint32_t j) { return 2 * (i * kFloorCells + j); }

inline void build_floor(Geometry& g) {
  std::vector<Vector3> p;
  std::vector<std::array<uint32_t, 3>> f;
  for (uint32_t i = 0; i <= kFloorCells; ++i)
    for (uint32_t j = 0; j <= kFloorCells; ++j) p.push_back({-kFloorHalf + kCell * float(i), 0, -kFloorHalf + kCell * float(j)});
  auto at = [](uint32_t i, uint32_t j) { return i * (kFloorCells + 1) + j; };
  for (uint32_t i = 0; i < kFloorCells; ++i)
    for (uint32_t j = 0; j < kFloorCells; ++j) {
      f.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      f.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  build_geometry(g, p, f);
}

// A quad of two faces at height y over [x0, x1] x [z0, z1], facing +Y or, flipped, -Y.
inline void build_quad(Geometry& g, float x0, float x1, float z0, float z1, float y, bool down) {
  std::vector<Vector3> p = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
  if (down)
    build_geometry(g, p, {{0, 2, 1}, {0, 3, 2}});
  else
    build_geometry(g, p, {{0, 1, 2}, {0, 2, 3}});
}

inline Matrix4 identity() {
  Matrix4 m;
  m.set_identity();
  return m;
}

// Scale, then move.
inline Matrix4 placed(const Vector3& scale, const Vector3& at) {
  Matrix4 m = identity();
  m.m[0][0] = scale.x;
  m.m[1][1] = scale.y;
  m.m[2][2] = scale.z;
  m.m[3][0] = at.x;
  m.m[3][1] = at.y;
  m.m[3][2] = at.z;
  return m;
}

// A sky texture of side x side texels, rows top first.
inline void make_sky(Texture& sky, uint32_t side, const uint32_t* colours) {
  sky.create(side, side, D3DFMT_A8R8G8B8, 0);
  uint32_t* texels = sky.lock(0);
  ASSERT_NE(texels, nullptr);
  std::memcpy(texels, colours, size_t{side} * side * 4);
  sky.unlock();
}

// The baked instances drawn with their vertex colours on the 64 x 64 device from above the
// +X, +Z corner, against tests/lightbake/golden/NAME.png; a failed comparison writes what it got.
inline void expect_baked_frame(Geometry* instances, uint32_t count, const std::string& name) {
  RenderContext ctx;
  ctx.reset();
  Camera camera{};
  camera.fov = 1.0471976f;
  camera.look_at_y_up(Vector3(1.3f, 1.6f, 1.9f), Vector3(0, 0, 0));
  ctx.view = camera.view_matrix();
  ctx.projection = camera.projection_matrix(1.0f, 1.0f);
  g_device->BeginScene();
  g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202040, 1.0f, 0);
  for (uint32_t i = 0; i < count; ++i) instances[i].render(&ctx, instances[i].matrix, true);
  g_device->EndScene();
  IDirect3DSurface9* bb = nullptr;
  g_device->GetRenderTarget(0, &bb);
  std::vector<uint32_t> frame = platform::d3d9::testing::read_surface(bb);
  bb->Release();
  expect_golden_image(frame, 64, 64, std::string(QV_SOURCE_DIR) + "/tests/lightbake/golden/" + name + ".png",
                      std::string(QV_BINARY_DIR) + "/lightbake_failure_" + name + ".png");
}

class BakeTest : public ::testing::Test {
 protected:
  explicit BakeTest(uint32_t size = 64) : size_(size) {}
  void SetUp() override {
    ensure_arena();
    // The start-up axes the bake camera's up vectors come from.
    g_axis_y = Vector3(0, 1, 0);
    g_axis_z = Vector3(0, 0, 1);
    d3d9_test::DeviceOptions o;
    o.width = o.height = size_;
    ASSERT_EQ(platform::d3d9::testing::create_windowless_device(d3d9_test::present_parameters(o), &g_device), D3D_OK);
    for (auto& entry : g_texture_cache) entry = nullptr;
    g_default_texture = nullptr;
    platform::testing::clear_message_box_log();
    lit_.flags = MATERIAL_FACE_LIGHT;
    unlit_.flags = 0;
    instances_.resize(64);
  }
  void TearDown() override {
    for (auto& entry : g_texture_cache) entry = nullptr;
    g_default_texture = nullptr;
    g_device->Release();
    g_device = nullptr;
  }

  // A mesh built by `build` with `material` on every face, its buffers made, copied into the
  // next instance with `world`.
  template <class Build>
  Geometry& add(Build&& build, Material* material, const Matrix4& world) {
    meshes_.push_back(std::make_unique<Geometry>());
    Geometry& mesh = *meshes_.back();
    build(mesh);
    mesh.submeshes[0].material = material;
    mesh.build_buffers();
    Geometry& instance = instances_[instance_count_++];
    mesh.clone_into(&instance);
    instance.matrix = world;
    return instance;
  }
  Geometry& add_floor() { return add(build_floor, &lit_, identity()); }
  // The unit box scaled to 0.46 x 0.4 x 0.46, standing on the floor's centre, each side a
  // smoothing group of its own.
  Geometry& add_box() {
    auto sides = [](Geometry& g) {
      build_box(g);
      for (uint32_t f = 0; f < g.face_count; ++f) g.faces[f].smoothing_group = f / 2;
    };
    return add(sides, &lit_, placed({0.46f, 0.4f, 0.46f}, {-0.23f, 0, -0.23f}));
  }

  void bake(uint32_t samples, uint32_t resolution = 64, Texture* sky = nullptr, float intensity = 1, float contrast = 1) {
    LightBaker baker;
    baker.bake(instances_.data(), instance_count_, samples, 2.0f, resolution, Vector3(0, 0, 0), sky, intensity,
               contrast, &grid_);
  }
  const Vector4& light(uint32_t instance, uint32_t face) const { return instances_[instance].face_lights[face].colour; }

  std::vector<std::string> boxes() const {
    std::vector<std::string> out;
    for (const auto& b : platform::testing::message_box_log()) out.push_back(b.caption + ": " + b.text);
    return out;
  }

  uint32_t size_;
  Material lit_, unlit_;
  std::vector<std::unique_ptr<Geometry>> meshes_;
  std::vector<Geometry> instances_;
  uint32_t instance_count_ = 0;
  LightGrid grid_{};
};

// A light of n directions of weight 1/16 after the contrast step of 1.
inline float credited(int n) {
  Vector4 c(float(n) * 0.0625f, 0, 0, 0);
  apply_contrast(&c, 1.0f, 0.4f);
  return c.x;
}

}  // namespace bake_test

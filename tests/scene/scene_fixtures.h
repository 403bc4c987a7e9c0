// Scenes loaded from packs made by the pack writer, drawn on a 64 x 64 device.
#pragma once

#include <d3d9.h>

#include <vector>

#include "geometry_fixtures.h"
#include "math/constant_vectors.h"
#include "render/camera.h"
#include "render/render_context.h"
#include "scene/scene.h"
#include "tests/pack/pack_test_support.h"
#include "tests/render/render_test_support.h"
#include "tests/support/golden_image.h"
#include "tests/support/shaded_material.h"

constexpr int kFrameSize = 64;

class SceneTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    ensure_arena();
    // The axes the entry point sets; the camera's up vector.
    g_axis_x = Vector3(1, 0, 0);
    g_axis_y = Vector3(0, 1, 0);
    g_axis_z = Vector3(0, 0, 1);
    d3d9_test::DeviceOptions o;
    o.width = o.height = kFrameSize;
    D3DPRESENT_PARAMETERS pp = d3d9_test::present_parameters(o);
    ASSERT_EQ(platform::d3d9::testing::create_windowless_device(pp, &device_), D3D_OK);
    g_device = device_;
    reset_renderer();
  }
  void TearDown() override {
    reset_renderer();
    PackTest::TearDown();
    device_->Release();
  }
  // The next pack of a table of cases loads on a fresh device too.
  void reset_project() override {
    TearDown();
    SetUp();
  }

  // One frame of `scene` seen from a camera above and in front of the origin.
  std::vector<uint32_t> draw(Scene& scene) {
    g_device->BeginScene();
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202040, 1.0f, 0);
    RenderContext ctx;
    ctx.reset();
    Camera camera{};
    camera.fov = 1.0f;
    camera.look_at_y_up(Vector3(0, 2.2f, -4.2f), Vector3(0, 0.5f, 0));
    ctx.view = camera.view_matrix();
    ctx.projection = camera.projection_matrix(1.33f, 1.0f);
    Matrix4 identity;
    identity.set_identity();
    scene.render(&ctx, identity);
    g_device->EndScene();
    IDirect3DSurface9* bb = nullptr;
    g_device->GetRenderTarget(0, &bb);
    std::vector<uint32_t> frame = platform::d3d9::testing::read_surface(bb);
    bb->Release();
    return frame;
  }

  // The white texture and the texture cache belong to the device of one test.
  static void reset_renderer() {
    for (auto& entry : g_texture_cache) entry = nullptr;
    g_default_texture = nullptr;
  }

  IDirect3DDevice9* device_ = nullptr;
};

// Compares a frame with tests/scene/golden/NAME.png.
inline void expect_scene_golden(const std::vector<uint32_t>& frame, const std::string& name) {
  expect_golden_image(frame, kFrameSize, kFrameSize, std::string(QV_SOURCE_DIR) + "/tests/scene/golden/" + name + ".png",
                      std::string(QV_BINARY_DIR) + "/scene_failure_" + name + ".png");
}

inline packwriter::MaterialDesc shaded_material(float r, float g, float b) {
  using namespace packwriter;
  MaterialDesc m;
  m.header.assign(14, word(0));
  m.header[0] = word(1);   // the vertex shader
  m.header[10] = word(1);  // stage 0 takes texture source 1
  for (const ShaderConstantAuto& a : kShadedVertexAutos) m.lists[MATERIAL_VERTEX_AUTO].push_back({word(a.reg), word(a.code)});
  for (const ShaderConstantLiteral& l : shaded_vertex_literals(r, g, b)) {
    const float* v = l.value;
    m.lists[MATERIAL_VERTEX_LITERAL].push_back({word(l.reg), reals({v[0], v[1], v[2], v[3]})});
  }
  return m;
}

// Whole draws through the renderer: a lit, textured mesh with a vertex shader fed by
// automatic constants, and a render target drawn into and then sampled.
#include <gtest/gtest.h>

#include <cstring>

#include "app/frame_renderer.h"
#include "math/constant_vectors.h"
#include "pack/ref.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render/render_mesh.h"
#include "render/texture_base.h"
#include "render/vertex.h"
#include "render/vertex_buffer.h"
#include "cube_mesh.h"
#include "lit_shader.h"
#include "render_test_support.h"

namespace {

using render_test::assemble;
using render_test::DeviceTest;
using render_test::kLitShader;

class MeshFrame : public DeviceTest {
 protected:
  MeshFrame() : DeviceTest(64) {}
  void SetUp() override {
    DeviceTest::SetUp();
    g_axis_y = Vector3(0, 1, 0);
    g_axis_z = Vector3(0, 0, 1);
  }
  void TearDown() override {
    cube_.release();
    if (shader_) shader_->Release();
    checker_.release();
    DeviceTest::TearDown();
  }
  void build_cube() { ASSERT_TRUE(cube_.build()); }
  // 4 x 4 checker of orange and pale blue.
  void build_checker() {
    checker_.create(4, 4, D3DFMT_A8R8G8B8, 0);
    uint32_t* p = checker_.lock(0);
    for (int i = 0; i < 16; ++i) p[i] = ((i & 1) ^ ((i >> 2) & 1)) ? 0xFFFF9020 : 0xFFA0C8FF;
    checker_.unlock();
  }
  void lit_material(Material& m) {
    create_vertex_shader(&shader_, assemble(kLitShader).data());
    ASSERT_NE(shader_, nullptr);
    m.vertex_shader = Ref<IDirect3DVertexShader9*>(&shader_);
    render_test::set_lit_shader_constants(m);
    m.source_index[0] = 1;  // the mesh's first texture
    m.render_states[0] = {D3DRS_ZENABLE, D3DZB_TRUE};
    m.render_states[1] = {D3DRS_LIGHTING, FALSE};
    m.render_state_count = 2;
    m.texture_stage_states[0] = {0, D3DTSS_COLOROP, D3DTOP_MODULATE};
    m.texture_stage_states[1] = {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE};
    m.texture_stage_state_count = 2;
  }

  render_test::CubeMesh cube_;
  RenderMesh& mesh_ = cube_.mesh;
  Texture checker_;
  IDirect3DVertexShader9* shader_ = nullptr;
};

TEST_F(MeshFrame, LitTexturedCubeThroughTheMaterial) {
  build_cube();
  build_checker();
  mesh_.textures[0] = &checker_;
  mesh_.texture_coordinates = Vector4(1, 1, 0.25f, 0);  // shifted by one texel across
  Material m;
  lit_material(m);

  RenderContext ctx;
  prepare_frame_context(&ctx);
  Matrix4 world;
  world.compose_euler(Vector3(0.3f, 0.6f, 0.0f), Vector3(1.8f, 1.8f, 1.8f), Vector3(0, 0, 0));
  g_device->BeginScene();
  g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101018, 1.0f, 0);
  mesh_.draw(&m, &ctx, world);
  g_device->EndScene();
  render_test::expect_golden(back_buffer(), 64, 64, "lit_textured_cube");
}

TEST_F(MeshFrame, RenderTargetRoundTrip) {
  IDirect3DSurface9* back = nullptr;
  g_device->GetRenderTarget(0, &back);
  back->Release();
  RenderTexture target;
  target.create(32, 32, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET);

  // First pass: a cube in the target, seen by the default camera.
  build_cube();
  build_checker();
  mesh_.textures[0] = &checker_;
  Material lit;
  lit_material(lit);
  RenderContext ctx;
  prepare_frame_context(&ctx);
  Matrix4 world;
  world.compose_euler(Vector3(0.0f, 0.8f, 0.0f), Vector3(1.8f, 1.8f, 1.8f), Vector3(0, 0, 0));
  g_device->BeginScene();
  target.bind_colour();
  D3DVIEWPORT9 vp{};
  g_device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);
  g_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
  // The auto depth buffer is larger than the target: the depth test still works on its corner.
  g_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  mesh_.draw(&lit, &ctx, world);
  target.unbind();
  IDirect3DSurface9* now = nullptr;
  g_device->GetRenderTarget(0, &now);
  now->Release();
  EXPECT_EQ(now, back);
  g_device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 64u);
  EXPECT_EQ(vp.Height, 64u);

  // Second pass: a fixed-function quad over the whole back buffer samples the target
  // through texture slot 0 (source 14).
  Material show;
  show.source_index[0] = 14;
  show.render_states[0] = {D3DRS_ZENABLE, D3DZB_FALSE};
  show.render_states[1] = {D3DRS_CULLMODE, D3DCULL_NONE};
  show.render_state_count = 2;
  show.texture_stage_states[0] = {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1};
  show.texture_stage_states[1] = {0, D3DTSS_COLORARG1, D3DTA_TEXTURE};
  show.texture_stage_state_count = 2;
  ctx.texture_slots[0] = &target;
  ctx.world.set_identity();
  ctx.view.set_identity();
  ctx.projection.set_identity();
  show.apply(&ctx);
  EXPECT_EQ(bound_texture(0), target.texture);
  Vertex quad[4];
  const float xy[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  for (int i = 0; i < 4; ++i) {
    quad[i].position = Vector3(xy[i][0], xy[i][1], 0.5f);
    quad[i].diffuse = 0xFFFFFFFF;
    quad[i].uv0[0] = (xy[i][0] + 1) * 0.5f;
    quad[i].uv0[1] = (1 - xy[i][1]) * 0.5f;
  }
  g_device->SetFVF(VERTEX_FVF);
  g_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
  g_device->EndScene();
  std::vector<uint32_t> frame = back_buffer();
  // The target's clear colour at the corners, scaled up twice: the sampled target, not the pass.
  EXPECT_EQ(frame[0] & 0xFFFFFF, 0x203040u);
  render_test::expect_golden(frame, 64, 64, "render_target_round_trip");
  target.release();
}

}  // namespace

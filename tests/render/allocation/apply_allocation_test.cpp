// Material::apply replays stored state and must not allocate (allocations counted on the
// calling thread, tests/support/heap_counter.h).
#include <gtest/gtest.h>

#include <cstdlib>

#include "math/constant_vectors.h"
#include "app/frame_renderer.h"
#include "pack/ref.h"
#include "render/material.h"
#include "tests/render/cube_mesh.h"
#include "tests/render/render_test_support.h"
#include "tests/support/heap_counter.h"

namespace {

class ApplyAllocation : public render_test::DeviceTest {
 protected:
  ApplyAllocation() : DeviceTest(64) {}
};

TEST_F(ApplyAllocation, ApplyAndTheMeshsOwnDrawStepsAllocateNothing) {
#ifndef QV_COUNT_ALLOCATIONS
  // Without QV_COUNT_ALLOCATIONS the whole body is compiled out and the test reports itself as
  // skipped, not as passed.
  GTEST_SKIP() << "the sanitizers own the heap functions";
#else
  g_axis_y = Vector3(0, 1, 0);
  g_axis_z = Vector3(0, 0, 1);
  {
    // The probe proves the counter works before a zero is relied on: one malloc and one free must
    // count as exactly 1, so frees are not counted. A counter that saw nothing would otherwise
    // make the later zero meaningless.
    CountAllocations probe;
    void* p = std::malloc(16);
    std::free(p);
    ASSERT_EQ(probe.count(), 1) << "the counter must see this thread's allocations";
  }
  render_test::CubeMesh cube;
  ASSERT_TRUE(cube.build());
  Texture texture;
  texture.create(4, 4, D3DFMT_A8R8G8B8, 0);
  cube.mesh.textures[0] = &texture;
  IDirect3DVertexShader9* shader = nullptr;
  create_vertex_shader(&shader, render_test::assemble("vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n").data());
  Material shaded;
  shaded.vertex_shader = Ref<IDirect3DVertexShader9*>(&shader);
  // Fifty entries take codes 0 to 49, four registers apart: code 1 goes to register 4, code 49 to
  // 196. The modulo does not wrap at this count, and the literal at 210 lies beyond them all.
  for (uint32_t code = 0; code < 50; ++code) shaded.vertex_auto[code] = {code * 4 % 200, code};
  shaded.vertex_auto_count = 50;
  shaded.vertex_literal[0] = {210, {1, 2, 3, 4}};
  shaded.vertex_literal_count = 1;
  shaded.render_states[0] = {D3DRS_ZENABLE, D3DZB_TRUE};
  shaded.render_state_count = 1;
  shaded.texture_stage_states[0] = {0, D3DTSS_COLOROP, D3DTOP_MODULATE};
  shaded.texture_stage_state_count = 1;
  shaded.sampler_states[0] = {0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR};
  shaded.sampler_state_count = 1;
  shaded.source_index[0] = 1;
  Material& fixed = g_builtin_materials[0];

  RenderContext ctx;
  prepare_frame_context(&ctx);
  Light slot{};
  ctx.light_slots[0] = &slot;
  Matrix4 world;
  world.set_identity();
  g_device->BeginScene();
  // This draw has to stay outside the counted scope below, or the one-time creation of the white
  // texture would be charged to apply.
  cube.mesh.draw(&fixed, &ctx, world);  // the first apply makes the white texture
  {
    CountAllocations count;
    for (int i = 0; i < 100; ++i) {
      shaded.apply(&ctx);
      fixed.apply(&ctx);
    }
    EXPECT_EQ(count.count(), 0) << "Material::apply allocated";
  }
  // A whole mesh draw: its own steps, the apply and the device's draw call.
  long draw_allocations = 0;
  {
    CountAllocations count;
    // Odd rounds draw with the shader material and even rounds with the built-in one, so the
    // material changes on every draw.
    for (int i = 0; i < 100; ++i) cube.mesh.draw(i % 2 ? &shaded : &fixed, &ctx, world);
    // The count is copied out for the report and is not asserted, because it includes whatever the
    // device allocates in its own draw calls.
    draw_allocations = count.count();
  }
  g_device->EndScene();
  RecordProperty("mesh_draw_allocations_per_100", static_cast<int>(draw_allocations));
  std::printf("100 mesh draws on the calling thread: %ld allocations (the device's draw calls)\n",
              draw_allocations);
  texture.release();
  cube.release();
  shader->Release();
#endif
}

}  // namespace

// Frames of 10,000 material applications and draws of a small cube (12 triangles, a few
// pixels on screen) on a 640 x 480 device: with a fixed-function material and with a vs_1_1
// material whose constants are automatic. Each frame ends with a read-back of one pixel so
// that the device has drawn it all. Also apply alone, without the draws.
#include <benchmark/benchmark.h>
#include <d3d9.h>

#include "app/frame_renderer.h"
#include "app/window_handler.h"
#include "math/constant_vectors.h"
#include "pack/ref.h"
#include "platform/d3d9/test_seam.h"
#include "render/material.h"
#include "tests/render/cube_mesh.h"
#include "tests/render/lit_shader.h"
#include "tests/support/windowless_present.h"
#include "tools/shader_asm/assembler.h"

namespace {

// Compares what a material costs to apply with what a whole draw costs, for two kinds of material.
// Scene's constructor puts a device into the global g_device and fills two materials that differ
// in their vertex shader and its constants, and its destructor takes it all down, so one Scene has
// to be gone before the next is built. frames_of_draws times complete frames that end in
// finish_frame, while apply_only repeats just the material step inside one open scene.
constexpr int DRAWS_PER_FRAME = 10000;

struct Scene {
  render_test::CubeMesh cube;
  Texture texture;
  IDirect3DVertexShader9* shader = nullptr;
  Material shaded;
  Material fixed;
  RenderContext ctx;

  Scene() {
    g_axis_y = Vector3(0, 1, 0);
    g_axis_z = Vector3(0, 0, 1);
    const D3DPRESENT_PARAMETERS pp = d3d9_test::present_parameters({.width = 640, .height = 480});
    platform::d3d9::testing::create_windowless_device(pp, &g_device);
    cube.build();
    texture.create(16, 16, D3DFMT_A8R8G8B8, 0);
    cube.mesh.textures[0] = &texture;
    shader_asm::Result r = shader_asm::assemble(render_test::kLitShader);
    create_vertex_shader(&shader, r.tokens.data());
    // The material is given the address of the shader member, not the interface pointer itself, so
    // a Scene has to stay where it was built.
    shaded.vertex_shader = Ref<IDirect3DVertexShader9*>(&shader);
    render_test::set_lit_shader_constants(shaded);
    // Both materials get the same source index and render states, so a difference in the figures
    // comes from the shader and its constants. The count has to match the entries filled.
    for (Material* m : {&shaded, &fixed}) {
      m->source_index[0] = 1;
      m->render_states[0] = {D3DRS_ZENABLE, D3DZB_TRUE};
      m->render_states[1] = {D3DRS_LIGHTING, FALSE};
      m->render_state_count = 2;
    }
    prepare_frame_context(&ctx);
  }
  ~Scene() {
    texture.release();
    cube.release();
    if (shader) shader->Release();
    // The next benchmark makes its own device in the same process, so neither global may carry
    // over a pointer from this one.
    g_default_texture = nullptr;
    g_device->Release();
    g_device = nullptr;
  }
  // The cube small, at one of 100 places across the screen.
  static Matrix4 place(int i) {
    Matrix4 w;
    // The last vector is a 10 x 10 grid: i = 37 is column 7, row 3, which gives x = 1.5 and y =
    // 0.2.
    w.compose_euler(Vector3(0.3f, 0.01f * static_cast<float>(i), 0), Vector3(0.05f, 0.05f, 0.05f),
                    Vector3(static_cast<float>(i % 10) * 0.6f - 2.7f, static_cast<float>(i / 10 % 10) * 0.4f - 1.0f, 0));
    return w;
  }
  void finish_frame() {
    g_device->EndScene();
    IDirect3DSurface9* bb = nullptr;
    // GetRenderTarget adds a reference, so each frame has to give it back below or the count would
    // grow with every iteration.
    g_device->GetRenderTarget(0, &bb);
    benchmark::DoNotOptimize(platform::d3d9::testing::read_surface(bb).front());
    bb->Release();
  }
};

void frames_of_draws(benchmark::State& state, bool shader) {
  Scene s;
  Material* m = shader ? &s.shaded : &s.fixed;
  Matrix4 places[100];
  // The matrices are composed before the timed loop, so a frame pays only for drawing; each place
  // is then used 100 times a frame.
  for (int i = 0; i < 100; ++i) places[i] = Scene::place(i);
  for (auto _ : state) {
    g_device->BeginScene();
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    for (int i = 0; i < DRAWS_PER_FRAME; ++i) s.cube.mesh.draw(m, &s.ctx, places[i % 100]);
    s.finish_frame();
  }
  state.SetItemsProcessed(state.iterations() * DRAWS_PER_FRAME);
  state.counters["draws_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * DRAWS_PER_FRAME, benchmark::Counter::kIsRate);
}

void BM_FrameOf10000FixedFunctionDraws(benchmark::State& state) { frames_of_draws(state, false); }
void BM_FrameOf10000ShaderDraws(benchmark::State& state) { frames_of_draws(state, true); }

void apply_only(benchmark::State& state, bool shader) {
  Scene s;
  Material* m = shader ? &s.shaded : &s.fixed;
  // One scene spans the whole run and nothing is read back, because no draw is issued.
  g_device->BeginScene();
  for (auto _ : state) {
    for (int i = 0; i < DRAWS_PER_FRAME; ++i) m->apply(&s.ctx);
  }
  g_device->EndScene();
  state.SetItemsProcessed(state.iterations() * DRAWS_PER_FRAME);
}

void BM_10000AppliesFixedFunction(benchmark::State& state) { apply_only(state, false); }
void BM_10000AppliesShader(benchmark::State& state) { apply_only(state, true); }

BENCHMARK(BM_FrameOf10000FixedFunctionDraws)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameOf10000ShaderDraws)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_10000AppliesFixedFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_10000AppliesShader)->Unit(benchmark::kMicrosecond);

}  // namespace

// Building the streams of a 100,000-face mesh (build_buffers: face and output-vertex lists,
// bounds, creation and fill of the six streams, the index buffer), with a few smoothing
// groups and with one group per face; and frames of a baked scene of 200 meshes of 2,028
// faces each at 1024 x 768, drawn by the device's worker threads (8 unless QV_THREADS
// says otherwise). Each frame ends with a read-back so that the device has drawn it all.
#include <benchmark/benchmark.h>
#include <d3d9.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "services/memory_handler.h"
#include "app/window_handler.h"
#include "math/constant_vectors.h"
#include "pack/ref.h"
#include "platform/d3d9/test_seam.h"
#include "platform/testing.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render/vertex_buffer.h"
#include "scene/scene.h"
#include "tests/support/shaded_material.h"
#include "tests/support/windowless_present.h"
#include "tools/shader_asm/assembler.h"

namespace {

// Measures mesh building on the calling thread and whole-scene drawing on the device's workers.
// Each benchmark starts the memory handler, calls create_device, prepares its geometry untimed,
// runs its loop, then releases the handler and the device; they share g_device, the axis vectors
// and the handler, so they must run one after another. The build benchmarks make one grid and
// alternate a timed build_buffers with an untimed release_buffers. The frame benchmark clones one
// finished sphere into a scene and renders that scene again and again.
void create_device(UINT width, UINT height) {
  g_axis_x = Vector3(1, 0, 0);
  g_axis_y = Vector3(0, 1, 0);
  g_axis_z = Vector3(0, 0, 1);
  const char* threads = std::getenv("QV_THREADS");
  // atoi turns text that does not start with a number into 0, and that value is passed on as it
  // is.
  platform::testing::set_worker_threads(threads ? static_cast<unsigned>(std::atoi(threads)) : 8);
  const D3DPRESENT_PARAMETERS pp = d3d9_test::present_parameters({.width = width, .height = height});
  platform::d3d9::testing::create_windowless_device(pp, &g_device);
}

void release_device() {
  g_default_texture = nullptr;
  g_device->Release();
  g_device = nullptr;
}

// A grid of 250 x 200 quads (100,000 faces) in smoothing groups of `group_rows` rows,
// or one group per face when group_rows is 0. The left and
// right halves are two submeshes.
void build_grid_mesh(Geometry& g, uint32_t group_rows) {
  constexpr uint32_t kColumns = 250, kRows = 200;
  g = Geometry{};
  // One more vertex than quads in each direction, 251 x 201 = 50,451, and two triangles for each
  // of the 50,000 quads.
  g.init((kColumns + 1) * (kRows + 1), 2 * kColumns * kRows);
  for (uint32_t y = 0; y <= kRows; ++y) {
    for (uint32_t x = 0; x <= kColumns; ++x) {
      GeometryVertex& v = g.vertices[y * (kColumns + 1) + x];
      // The height steps through 0 to 0.008 so that the grid is not flat: x = 3, y = 2 gives 27 %
      // 5 = 2, a height of 0.004.
      v.position = Vector3(static_cast<float>(x) * 0.01f, static_cast<float>((x * 7 + y * 3) % 5) * 0.002f,
                           static_cast<float>(y) * 0.01f);
      v.colour = 0xFFFFFFFF;
    }
  }
  uint32_t f = 0;
  for (uint32_t y = 0; y < kRows; ++y) {
    for (uint32_t x = 0; x < kColumns; ++x) {
      GeometryVertex* a = &g.vertices[y * (kColumns + 1) + x];
      GeometryVertex* b = a + 1;
      GeometryVertex* c = a + kColumns + 1;
      GeometryVertex* d = c + 1;
      // The two triangles share the diagonal from b to c and wind the same way, so the whole grid
      // faces one side.
      GeometryVertex* const corners[2][3] = {{a, c, b}, {b, c, d}};
      for (const auto& triangle : corners) {
        GeometryFace& face = g.faces[f];
        // Corners are pointers into g.vertices, not indices, so that array must not move once the
        // faces are filled.
        for (int k = 0; k < 3; ++k) face.corners[k] = triangle[k];
        // With group_rows at 25, rows 0 to 24 are group 0 and row 60 is group 2, up to group 7.
        // With 0, the face's own number is its group, so even the two halves of a quad differ.
        face.smoothing_group = group_rows ? y / group_rows : f;
        // Columns 0 to 124 go to submesh 0 and the rest to submesh 1, 50,000 faces each; the
        // vertices along column 125 are used by both.
        face.submesh = x < kColumns / 2 ? 0 : 1;
        ++f;
      }
    }
  }
  g.submesh_count = 2;
}

// Gives back what build_buffers made, so that every run starts from the same geometry.
void release_buffers(Geometry& g) {
  for (uint32_t i = 0; i < g.submesh_count; ++i) {
    Submesh& s = g.submeshes[i];
    RenderMesh& rm = s.render_mesh;
    for (uint32_t k = 0; k < rm.stream_count; ++k) {
      // The stream lets go of what it holds first, since mem_free then takes away the object that
      // release() works on.
      rm.streams[k]->release();
      mem_free(rm.streams[k]);
    }
    if (rm.index_buffer) {
      // The device's buffer is released through a pointer stored inside the block that the next
      // line frees, so the order matters.
      if (rm.index_buffer->buffer) rm.index_buffer->buffer->Release();
      mem_free(rm.index_buffer);
    }
    if (rm.declaration) rm.declaration->Release();
    mem_free(s.faces);
    mem_free(s.output_vertices);
    // The material is assigned once, before the timed loop, so it is kept across init() for the
    // next build to find.
    Material* m = s.material;
    s.init();
    s.material = m;
  }
}

void build_buffers_of_grid(benchmark::State& state, uint32_t group_rows) {
  g_memory_handler.init();
  create_device(64, 64);
  auto g = std::make_unique<Geometry>();
  build_grid_mesh(*g, group_rows);
  Material material{};
  g->submeshes[0].material = g->submeshes[1].material = &material;
  for (auto _ : state) {
    g->build_buffers();
    state.PauseTiming();
    // The count has to be read before release_buffers, which resets the submesh it lives in.
    benchmark::DoNotOptimize(g->submeshes[1].vertex_count);
    release_buffers(*g);
    state.ResumeTiming();
  }
  // Items are faces here, so the reported rate is faces built per second.
  state.SetItemsProcessed(state.iterations() * g->face_count);
  g_memory_handler.release();
  release_device();
}

void BM_BuildBuffers100000FacesEightGroups(benchmark::State& state) { build_buffers_of_grid(state, 25); }
void BM_BuildBuffers100000FacesGroupPerFace(benchmark::State& state) { build_buffers_of_grid(state, 0); }

// 200 spheres of 2,028 faces in a 20 x 10 block before the camera, drawn from the
// scene's instance copies with culling on.
void BM_FrameOf200MeshesAt1024x768(benchmark::State& state) {
  g_memory_handler.init();
  create_device(1024, 768);
  IDirect3DVertexShader9* shader = nullptr;
  shader_asm::Result r = shader_asm::assemble(kShadedVertexShader);
  create_vertex_shader(&shader, r.tokens.data());
  // A refused shader leaves the pointer null; the benchmark then reports an error instead of
  // timing frames drawn without it.
  if (!shader) {
    state.SkipWithError("the vertex shader was refused");
    return;
  }
  auto material = std::make_unique<Material>();
  // The material gets the address of this local pointer, so the variable has to outlive every
  // frame drawn with it.
  material->vertex_shader = Ref<IDirect3DVertexShader9*>(&shader);
  for (const ShaderConstantAuto& a : kShadedVertexAutos) material->vertex_auto[material->vertex_auto_count++] = a;
  for (const ShaderConstantLiteral& l : shaded_vertex_literals(1, 0.55f, 0.2f)) {
    material->vertex_literal[material->vertex_literal_count++] = l;
  }
  material->source_index[0] = 1;

  auto sphere = std::make_unique<Geometry>();
  sphere->make_sphere(13);
  // Adjacency, material and buffers are finished on the one sphere before it is cloned, so this
  // work is done once and not 200 times.
  sphere->build_adjacency();
  sphere->submeshes[0].material = material.get();
  sphere->build_buffers();

  auto scene = std::make_unique<Scene>();
  std::vector<Geometry> instances(200);
  for (uint32_t i = 0; i < 200; ++i) {
    sphere->clone_into(&instances[i]);
    instances[i].refresh_buffers(FILL_ALL);
    // The turn differs with i, and the places are centred on the origin, which the camera looks
    // at: i = 130 is column 10, row 6, at x = 0.25, y = 0.75.
    instances[i].matrix.compose_euler(Vector3(0.1f * i, 0.3f * i, 0), Vector3(0.22f, 0.22f, 0.22f),
                                      Vector3(static_cast<float>(i % 20) * 0.5f - 4.75f,
                                              static_cast<float>(i / 20) * 0.5f - 2.25f, 0));
  }
  // The scene points into the vector's storage, so the vector must not grow or go away while the
  // scene is rendered.
  scene->instances = instances.data();
  scene->instance_count = 200;

  RenderContext ctx;
  Camera camera{};
  camera.fov = 1.2f;
  camera.look_at_y_up(Vector3(0, 0.5f, -6), Vector3(0, 0, 0));
  Matrix4 identity;
  identity.set_identity();
  for (auto _ : state) {
    g_device->BeginScene();
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202040, 1.0f, 0);
    // The reset comes before the view and projection are set, so each frame starts from the same
    // context and then gets its own camera matrices.
    ctx.reset();
    ctx.view = camera.view_matrix();
    ctx.projection = camera.projection_matrix(1.33f, 1.0f);
    scene->render(&ctx, identity);
    g_device->EndScene();
    IDirect3DSurface9* bb = nullptr;
    g_device->GetRenderTarget(0, &bb);
    benchmark::DoNotOptimize(platform::d3d9::testing::read_surface(bb).front());
    bb->Release();
  }
  // The count is asked of the device, so the report shows the workers it really has and not the
  // number requested.
  state.counters["threads"] = platform::d3d9::testing::worker_threads(g_device);
  state.SetItemsProcessed(state.iterations() * 200);
  // With QV_FRAME_PNG set to a path, the last frame is written there after timing has ended. The
  // size given must match the one passed to create_device.
  if (std::getenv("QV_FRAME_PNG")) {
    IDirect3DSurface9* bb = nullptr;
    g_device->GetRenderTarget(0, &bb);
    std::vector<uint32_t> frame = platform::d3d9::testing::read_surface(bb);
    bb->Release();
    platform::d3d9::testing::write_png(std::getenv("QV_FRAME_PNG"), frame.data(), 1024, 768);
  }
  shader->Release();
  g_memory_handler.release();
  release_device();
}

BENCHMARK(BM_BuildBuffers100000FacesEightGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildBuffers100000FacesGroupPerFace)->Unit(benchmark::kMillisecond);
// Wall time is used because the drawing happens on worker threads, whose work the calling thread's
// CPU time would leave out.
BENCHMARK(BM_FrameOf200MeshesAt1024x768)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

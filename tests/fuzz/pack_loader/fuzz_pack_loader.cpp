// Loads each input as a whole data pack on a windowless software device. A pack either
// loads or is rejected through a failure handler with a message (the pack's own, or a
// render texture's that the device refused); anything else (a crash, a sanitizer report, a
// rejection without text, an exit) is a finding.
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQV_FUZZ=ON -DQV_TESTS=ON
//   cmake --build build/fuzz --target fuzz_pack_loader
//   build/fuzz/tests/fuzz/pack_loader/fuzz_pack_seeds corpus   (seeds from the pack writer)
//   ASAN_OPTIONS=detect_leaks=0 build/fuzz/tests/fuzz/pack_loader/fuzz_pack_loader corpus -max_len=4096 \
//     -rss_limit_mb=4096
//
// Leak detection stays off: a loaded project keeps its records and device objects for the
// whole run by design; the target releases the textures and shaders it can reach.
#include <d3d9.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/window_handler.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "pack/project.h"
#include "pack/ref.h"
#include "platform/d3d9/test_seam.h"
#include "platform/testing.h"
#include "render/material.h"
#include "render/render_target.h"
#include "render/stored_texture.h"
#include "texgen/texgen.h"

namespace {

struct Rejected {};

void reject(const std::string& message) {
  if (message.find("Data pack is damaged: ") != 0 || message.size() <= 22) std::abort();
  throw Rejected{};
}

void reject_render_texture(const char* message) {
  if (!message || !*message) std::abort();
  throw Rejected{};
}

void set_up() {
  platform::testing::force_headless(true);
  platform::testing::set_worker_threads(1);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 16;
  pp.BackBufferHeight = 16;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  if (platform::d3d9::testing::create_windowless_device(pp, &g_device) != D3D_OK) std::abort();
  set_pack_failure_handler(reject);
  set_render_texture_failure_handler(reject_render_texture);
  set_load_progress_hook([](float) {});
}

// The device objects of the records a load reached.
void release_device_objects(Project* p) {
  if (p->render_targets) {
    for (uint32_t i = 0; i < p->render_target_count; ++i) {
      p->render_targets[i].colour.release();
      p->render_targets[i].depth.release();
    }
  }
  if (p->texgens) {
    for (uint32_t i = 0; i < p->texgen_count; ++i) p->texgens[i].texture.release();
  }
  if (p->stored_textures) {
    for (uint32_t i = 0; i < p->stored_texture_count; ++i) p->stored_textures[i].texture.release();
  }
  for (uint32_t i = 0; p->vertex_shaders && i < p->vertex_shader_count; ++i) {
    if (p->vertex_shaders[i]) p->vertex_shaders[i]->Release();
  }
  for (uint32_t i = 0; p->pixel_shaders && i < p->pixel_shader_count; ++i) {
    if (p->pixel_shaders[i]) p->pixel_shaders[i]->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Project* project = [] {
    set_up();
    return new Project();
  }();
  std::memset(static_cast<void*>(project), 0, sizeof(Project));
  // An exact-size copy, so a read one byte past the pack is caught.
  std::unique_ptr<uint8_t[]> pack(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(pack.get(), data, size);
  try {
    load_project(project, reinterpret_cast<const uint32_t*>(pack.get()), size);
  } catch (const Rejected&) {
  }
  release_device_objects(project);
  g_current_texgen = nullptr;
  pack_release_allocations();
  ref_table_reset();
  return 0;
}

// Loads each input as a whole data pack. A pack either loads or is rejected through the
// failure handler with a message; anything else (a crash, a sanitizer report, a rejection
// without text) is a finding.
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQV_FUZZ=ON -DQV_TESTS=OFF
//   cmake --build build/fuzz --target fuzz_pack_loader
//   build/test/tools/packwriter/fuzz_pack_seeds corpus   (seeds from the default build)
//   build/fuzz/tools/packwriter/fuzz/fuzz_pack_loader corpus -max_len=4096 -rss_limit_mb=4096
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "pack/project.h"
#include "render/material.h"
#include "pack/ref.h"
#include "texgen/texgen.h"

// The loader's calls that need a device: the loading bar and shader creation (the
// shader translator has a fuzzer of its own).
void show_load_progress(float) {}
void create_vertex_shader(IDirect3DVertexShader9**, const uint32_t*) {}
void create_pixel_shader(IDirect3DPixelShader9**, const uint32_t*) {}

namespace {

struct Rejected {};

void reject(const std::string& message) {
  if (message.find("Data pack is damaged: ") != 0 || message.size() <= 22) std::abort();
  throw Rejected{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Project* project = [] {
    set_pack_failure_handler(reject);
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
  g_current_texgen = nullptr;
  pack_release_allocations();
  ref_table_reset();
  return 0;
}

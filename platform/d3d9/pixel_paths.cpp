/*
 * Picks the triangle drawer for a draw state and hands it back as a plain function pointer, null
 * meaning the general path. A request first tries the fixed-function drawers, which refuse a state
 * at the first feature they can't draw, and then the pixel-program drawers. The drawer table and
 * the CPU checks are computed once, while the test switches are atomics read at every selection,
 * so flipping one affects later selections but not pointers already handed out.
 */
#include "platform/d3d9/pixel_paths.h"

#include <atomic>

#include "platform/d3d9/block_merge.h"
#include "platform/d3d9/fast_drawer.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/fixed_program.h"
#include "platform/d3d9/resources.h"

namespace platform::d3d9 {

namespace {

using namespace fast_drawer;

std::atomic<bool> g_force_general{false}, g_force_baseline{false}, g_force_avx2{false};
std::atomic<uint64_t> g_selected{0};

// Built on the first call, which C++ makes safe across threads, and constant afterwards. Each
// add_drawers call covers one texture kind and one sample case.
const PathTable& paths() {
  static const PathTable table = [] {
    PathTable t{};
    add_drawers<kNoTexture, false>(t);
    add_drawers<kNoTexture, true>(t);
    add_drawers<kTextured, false>(t);
    add_drawers<kTextured, true>(t);
    add_drawers<kMipmapped, false>(t);
    add_drawers<kMipmapped, true>(t);
    return t;
  }();
  return table;
}

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The features the AVX-512 copies are built for; the runtime's check also asks the system
// (XCR0) whether it saves the mask and upper vector registers.
bool cpu_has_avx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
  return has;
}

}  // namespace

LaneTarget pixel_path_target() {
  if (!testing::avx2_pixel_paths()) return kLaneBaseline;
  return testing::avx512_pixel_paths() ? kLaneAvx512 : kLaneAvx2;
}

namespace {

TrianglePath specialised_path(const DrawState& s) {
  if (!s.one_simple_stage || s.pixel_program || s.pixel_stage != &FixedPixelStage::instance()) return nullptr;
  if (s.stencil || s.srgb_write || s.write_mask == 0 || s.may_discard || s.writes_depth) return nullptr;
  if (!s.color || s.color->samples < 1 || s.color->samples > unsigned(kMaxSamples)) return nullptr;
  if (s.depth_test && (!s.depth || s.depth->samples < 1)) return nullptr;
  // The depth surface counts only when it is tested: a one-sample target with a four-sample depth
  // surface is multi with the depth test on, and single with it off.
  const bool multi = s.color->samples != 1 || (s.depth_test && s.depth->samples != 1);
  // The drawers fog one sample per pixel only.
  if (s.fog && multi) return nullptr;

  const StageSetup& g = s.stage[0];
  // A bound texture that no argument reads selects kNoTexture, so its sampler cannot rule the
  // state out below. Alpha arguments count only while the alpha op is enabled.
  bool reads_texture = g.color_arg[1] == D3DTA_TEXTURE || g.color_arg[2] == D3DTA_TEXTURE;
  if (g.alpha_op != D3DTOP_DISABLE) reads_texture |= g.alpha_arg[1] == D3DTA_TEXTURE || g.alpha_arg[2] == D3DTA_TEXTURE;
  int tex = kNoTexture;
  if (g.has_texture && reads_texture) {
    const SamplerSetup& sm = g.sampler;
    if (sm.srgb || g.projected || g.texture.levels < 1) return nullptr;
    if (s.tex_components[0] != 2) return nullptr;
    tex = s.lod_needed[0] ? kMipmapped : kTextured;
  }

  const int blend = block_blend_of(s);
  // Reached only after every refusal above, so fallbacks are not counted; relaxed order suffices
  // because the counter guards no other data.
  g_selected.fetch_add(1, std::memory_order_relaxed);
  return paths().path[pixel_path_target()][multi][tex][blend][s.depth_test];
}

}  // namespace

TrianglePath select_pixel_path(DrawState& s) {
  if (g_force_general.load(std::memory_order_relaxed)) return nullptr;
  if (TrianglePath path = specialised_path(s)) return path;
  // Other stage states run as pixel programs where one computes them the same way.
  return select_fixed_program_path(s);
}

namespace testing {

void force_general_pixel_path(bool on) { g_force_general = on; }
void force_baseline_pixel_path(bool on) { g_force_baseline = on; }
void force_avx2_pixel_path(bool on) { g_force_avx2 = on; }
bool general_pixel_path_forced() { return g_force_general.load(std::memory_order_relaxed); }
uint64_t specialised_pixel_paths() { return g_selected.load(std::memory_order_relaxed); }
bool avx2_pixel_paths() { return cpu_has_avx2() && !g_force_baseline.load(std::memory_order_relaxed); }
// Builds on the AVX2 answer, so forcing the baseline turns AVX-512 off too.
bool avx512_pixel_paths() {
  return avx2_pixel_paths() && cpu_has_avx512() && !g_force_avx2.load(std::memory_order_relaxed);
}

}  // namespace testing

}  // namespace platform::d3d9

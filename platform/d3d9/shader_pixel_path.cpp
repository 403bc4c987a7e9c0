/*
 * Tests a draw state against the limits of the block drawers and returns a matching entry from a
 * table of them, or null when any test fails. Two instantiations of add_program_drawers fill the
 * table, and a process-wide counter records the selections for tests.
 */
#include "platform/d3d9/shader_pixel_path.h"

#include <atomic>

#include "platform/d3d9/block_merge.h"
#include "platform/d3d9/pixel_paths.h"
#include "platform/d3d9/program_drawer.h"
#include "platform/d3d9/shader/shader_stages.h"

namespace platform::d3d9 {

namespace {

using namespace program_drawer;

std::atomic<uint64_t> g_selected{0};

}  // namespace

TrianglePath select_shader_pixel_path(const DrawState& s) {
  if (testing::general_pixel_path_forced()) return nullptr;
  if (!s.pixel_program || s.pixel_stage != &ShaderPixelStage::instance()) return nullptr;
  if (s.fog || s.stencil || s.srgb_write || s.write_mask == 0) return nullptr;
  if (!s.color || s.color->samples < 1 || s.color->samples > unsigned(kMaxSamples)) return nullptr;
  if (s.depth_test && (!s.depth || s.depth->samples < 1)) return nullptr;
  // The depth surface counts only while depth testing is on: one colour sample with four depth
  // samples is multi with depth_test set, single without it.
  const bool multi = s.color->samples != 1 || (s.depth_test && s.depth->samples != 1);
  // A program's depth replaces every sample's: the general path draws that on several samples.
  if (multi && s.writes_depth) return nullptr;
  const int blend = block_blend_of(s);
  // Built once, by the first call to get this far; C++ makes concurrent first calls wait for it.
  static const ProgramPathTable table = [] {
    ProgramPathTable t{};
    add_program_drawers<false>(t);
    add_program_drawers<true>(t);
    return t;
  }();
  // Rejected states have already returned, so they are not counted. Relaxed order is enough
  // because no other data depends on the counter.
  g_selected.fetch_add(1, std::memory_order_relaxed);
  return table.path[pixel_path_target()][multi][blend][s.depth_test];
}

namespace testing {

uint64_t shader_pixel_paths() { return g_selected.load(std::memory_order_relaxed); }

}  // namespace testing

}  // namespace platform::d3d9

// Triangle drawers specialised for the common fixed-function states: one simple texture
// stage, point or bilinear filtering with or without mip levels, any blend (the usual
// transparency and additive blends without a switch per channel), depth test or none, alpha
// test or none, one to four samples, fog (vertex or table) on one sample, no stencil. Each keeps a block's lanes in registers from interpolation to
// the write and gives the same pixels as the general path. Every drawer is built for the
// baseline, for AVX2 and for AVX-512; the copy is picked per draw state.
#pragma once

#include <cstdint>

#include "platform/d3d9/lanes.h"
#include "platform/d3d9/pipeline.h"

namespace platform::d3d9 {

// The copy of the specialised drawers that draw states made now take: the widest the CPU
// and the system run, unless a test switch below holds it back.
LaneTarget pixel_path_target();

}  // namespace platform::d3d9

namespace platform::d3d9::testing {

// Test switches: draw states made while set take the general path, or the baseline copies
// of the specialised drawers (fixed-function and pixel-program ones) instead of the AVX2 ones,
// or the AVX2 copies instead of the AVX-512 ones.
void force_general_pixel_path(bool on);
void force_baseline_pixel_path(bool on);
void force_avx2_pixel_path(bool on);
bool general_pixel_path_forced();
// Draw states that took a specialised drawer so far.
uint64_t specialised_pixel_paths();
// Whether states would take a specialised drawer built for AVX2 (the CPU has it, not forced off).
bool avx2_pixel_paths();
// Whether they would take one built for AVX-512 (the CPU has it, the system saves its
// registers, not forced off).
bool avx512_pixel_paths();

}  // namespace platform::d3d9::testing

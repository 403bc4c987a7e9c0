// A triangle drawer for pixel-program draws: the walk interpolates only the inputs the
// program reads, the program runs on each 4 x 2 block, and the block tail of the
// specialised drawers tests depth, blends and writes (per sample on multisampled targets,
// unless the program writes depth). It takes states without fog, stencil or sRGB write,
// with any blend; other states take the general path. Built for the baseline and for AVX2, picked like the fixed-function drawers.
#pragma once

#include <cstdint>

#include "platform/d3d9/pipeline.h"

namespace platform::d3d9 {

// The drawer for a pixel-program state; null where the general path draws it.
TrianglePath select_shader_pixel_path(const DrawState& state);

namespace testing {

// Pixel-program draw states that took the drawer so far.
uint64_t shader_pixel_paths();

}  // namespace testing

}  // namespace platform::d3d9

// Fixed-function texture stages run as pixel programs: a draw state the specialised
// fixed-function drawers do not take is translated into the shader module's instruction
// form, with every operation in the combiner's order (fixed_pixel.cpp), so the compiled
// program drawer gives the general path's pixels bit for bit. States no program computes
// the same way (bump mapping, premodulation, projected or mipmapped reads) stay general.
#pragma once

#include <cstdint>

#include "platform/d3d9/pipeline.h"

namespace platform::d3d9 {

// The program drawer for a fixed-function state, with the state set up to run the stages'
// program (cached per combination of stage operations and arguments); null where the
// general path draws it. The state keeps the combiner as its pixel stage for the
// primitives the drawer does not draw (lines, points).
TrianglePath select_fixed_program_path(DrawState& state);

// Sets the state up to run its stages' program (DrawState::pixel_program and its context),
// the combiner staying its pixel stage; false, the state unchanged, where no program
// computes the stages as the combiner does.
bool configure_fixed_program(DrawState& state);

namespace testing {

// Fixed-function draw states that took the program drawer so far.
uint64_t fixed_program_paths();

}  // namespace testing

}  // namespace platform::d3d9

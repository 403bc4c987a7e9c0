// What compiled vertex routines call for the instructions whose values come from the maths
// library: the interpreter's per-lane functions (math_lanes.h) over the eight lanes of a
// source already swizzled and negated, writing all four result components.
#pragma once

#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9::jit {

using LaneCall = void (*)(const shader::Lanes4* source, shader::Lanes4* result);

void exp_lanes(const shader::Lanes4* source, shader::Lanes4* result);   // from w
void log_lanes(const shader::Lanes4* source, shader::Lanes4* result);   // from w
void expp_lanes(const shader::Lanes4* source, shader::Lanes4* result);  // from w
void logp_lanes(const shader::Lanes4* source, shader::Lanes4* result);  // from w
void lit_lanes(const shader::Lanes4* source, shader::Lanes4* result);   // from x, y and w

}  // namespace platform::d3d9::jit

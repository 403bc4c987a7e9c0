/*
 * Runs scalar functions lane by lane, reading only the components the emitted caller stores and
 * filling all four results, since the caller loads whichever ones the destination mask names.
 */
#include "platform/d3d9/jit/vertex_lane_calls.h"

#include "platform/d3d9/shader/math_lanes.h"

namespace platform::d3d9::jit {
namespace {

using shader::kLanes;
using shader::LaneResult;

void replicate(shader::Lanes4* r, int l, float v) { shader::put_lane(*r, l, {v, v, v, v}); }

}  // namespace

void exp_lanes(const shader::Lanes4* source, shader::Lanes4* result) {
  for (int l = 0; l < kLanes; ++l) replicate(result, l, shader::exp_lane(source->c[3][l]));
}
void log_lanes(const shader::Lanes4* source, shader::Lanes4* result) {
  for (int l = 0; l < kLanes; ++l) replicate(result, l, shader::log_lane(source->c[3][l]));
}
void expp_lanes(const shader::Lanes4* source, shader::Lanes4* result) {
  for (int l = 0; l < kLanes; ++l) shader::put_lane(*result, l, shader::expp_lane(source->c[3][l]));
}
void logp_lanes(const shader::Lanes4* source, shader::Lanes4* result) {
  for (int l = 0; l < kLanes; ++l) shader::put_lane(*result, l, shader::logp_lane(source->c[3][l]));
}
// For lit the caller leaves z of its source slot unwritten, so reading c[2] here would pick up
// stale stack contents.
void lit_lanes(const shader::Lanes4* source, shader::Lanes4* result) {
  for (int l = 0; l < kLanes; ++l) shader::put_lane(*result, l, shader::lit_lane(source->c[0][l], source->c[1][l], source->c[3][l]));
}

}  // namespace platform::d3d9::jit

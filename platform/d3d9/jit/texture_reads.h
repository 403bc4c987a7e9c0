// How a compiled routine reads each texture stage: what of the context's sampler states it
// bakes in. Stages read from one level with plain addressing are sampled by the routine's
// own code; the others call the interpreter's sample step. Routines are cached by this key.
#pragma once

#include <cstdint>

#include "platform/d3d9/shader/level_read.h"
#include "platform/d3d9/shader/program_form.h"

namespace platform::d3d9::jit {

struct StageRead {
  enum Kind : uint8_t {
    kCall,       // through the interpreter's sample step
    kNoSampler,  // the context has no sampler: (0, 0, 0, 1)
    kInline,     // one level, no sRGB or border colour, each axis clamped or wrapped over a power of two
  };
  Kind kind = kCall;
  bool linear = false;
  bool alpha_one = false;
  bool clamp_u = false, clamp_v = false;  // else wrapped
  int8_t divisor = -1;  // projected stage (ps_1_1-1_3 tex): the coordinate the others are divided by
  bool operator==(const StageRead&) const = default;
};

struct TextureReads {
  StageRead stage[shader::kSamplers];
  bool operator==(const TextureReads&) const = default;
};

// The reads of the program's samplers under the context's states.
TextureReads texture_reads(const shader::Translated& code, const shader::PixelContext& context);

}  // namespace platform::d3d9::jit

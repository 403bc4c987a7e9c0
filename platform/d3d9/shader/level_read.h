// A texture stage read as one mip level without a level of detail (the common sampler
// states): the device sets these up once per draw and pixel programs sample them inline,
// with the same operations as the device's sampler.
#pragma once

#include "platform/d3d9/texel_fetch.h"

namespace platform::d3d9::shader {

struct LevelRead {
  LevelSampler level;
  bool linear = false;
  bool srgb = false;
};

}  // namespace platform::d3d9::shader

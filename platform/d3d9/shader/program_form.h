// The translated form of a shader program.
#pragma once

#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9::shader {

struct Translated {
  ProgramInfo info;
};

}  // namespace platform::d3d9::shader

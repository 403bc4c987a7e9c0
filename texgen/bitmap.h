// A float image of one or four channels.
#pragma once

#include <cstdint>

struct Bitmap {
  uint32_t width;
  uint32_t height;
  uint32_t format;
  float* pixels;
};

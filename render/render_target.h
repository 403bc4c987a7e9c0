// A project record pairing a colour and a depth render texture of one size.
#pragma once

#include <cstdint>

#include "pack/field_readers.h"
#include "render/texture_base.h"

struct RenderTarget {
  uint32_t width;
  uint32_t height;
  uint32_t colour_format;
  uint32_t depth_format;
  RenderTexture colour;
  RenderTexture depth;

  // Reads the four pack fields.
  void load();
};

extern const FieldDescriptor RENDER_TARGET_FIELDS;

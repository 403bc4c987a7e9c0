/*
 * Loads a render target record: reads its four words, rejects formats outside the Direct3D range,
 * then makes a colour and a depth surface of the same size.
 */
#include "render/render_target.h"

#include <d3d9.h>

#include <new>

#include "pack/field_readers.h"
#include "pack/pack_error.h"
#include "render/load_checks.h"
#include "render/render_tables.h"

static constexpr uint32_t kTypes[] = {1, 1, 1, 1};
static constexpr uint32_t kStreams[] = {205, 206, 207, 208};

const FieldDescriptor RENDER_TARGET_FIELDS = {kTypes, kStreams, 4};

void RenderTarget::load() {
  // Fills width, height, colour_format and depth_format in one run from width on, so these fields
  // must stay adjacent and in the order of kStreams.
  read_fields(RENDER_TARGET_FIELDS, &width);
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t format = i ? depth_format : colour_format;
    if (format > LARGEST_D3D_ENUM_VALUE) {
      const RenderTables t = g_render_tables.get();
      pack_fail(kStreams[2 + i], "render target %u: %s format 0x%X is no Direct3D format",
                record_number(this, t.render_targets, t.render_target_count), i ? "depth" : "colour", format);
    }
  }
  // create doesn't set saved_surface, so the constructor is what makes it null.
  new (&colour) RenderTexture();
  new (&depth) RenderTexture();
  colour.create(width, height, static_cast<D3DFORMAT>(colour_format), D3DUSAGE_RENDERTARGET);
  depth.create(width, height, static_cast<D3DFORMAT>(depth_format), D3DUSAGE_DEPTHSTENCIL);
}

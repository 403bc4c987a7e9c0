#include "render/render_target.h"

#include <d3d9.h>

#include <new>

#include "pack/field_readers.h"

static constexpr uint32_t kTypes[] = {1, 1, 1, 1};
static constexpr uint32_t kStreams[] = {205, 206, 207, 208};

const FieldDescriptor RENDER_TARGET_FIELDS = {kTypes, kStreams, 4};

void RenderTarget::load() {
  read_fields(RENDER_TARGET_FIELDS, &width);
  new (&colour) RenderTexture();
  new (&depth) RenderTexture();
  colour.create(width, height, static_cast<D3DFORMAT>(colour_format), D3DUSAGE_RENDERTARGET);
  depth.create(width, height, static_cast<D3DFORMAT>(depth_format), D3DUSAGE_DEPTHSTENCIL);
}

/*
 * Fills the four leading uint32_t members through one descriptor, so they must stay adjacent and
 * in stream order.
 */
#include "render/render_target.h"


#include "pack/field_readers.h"

static constexpr uint32_t kTypes[] = {1, 1, 1, 1};
static constexpr uint32_t kStreams[] = {205, 206, 207, 208};

const FieldDescriptor RENDER_TARGET_FIELDS = {kTypes, kStreams, 4};

void RenderTarget::load() { read_fields(RENDER_TARGET_FIELDS, &width); }

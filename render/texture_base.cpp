/*
 * Passes the member's texture pointer, null included, to the device.
 */
#include "render/texture_base.h"

#include "services/device.h"

void TextureBase::bind(uint32_t stage) { g_device->SetTexture(stage, texture); }

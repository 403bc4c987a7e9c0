#include "render/texture_base.h"

#include "app/window_handler.h"

void TextureBase::bind(uint32_t stage) { g_device->SetTexture(stage, texture); }

#include "render/texture_base.h"

// Binding to a device stage arrives with the renderer; until then a texture binds nothing.
void TextureBase::bind(uint32_t) {}

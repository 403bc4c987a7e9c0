#include "render/material.h"

// Shader objects need the device, which the renderer brings; until then a slot stays
// empty and draws run without shaders.
void create_vertex_shader(IDirect3DVertexShader9**, const uint32_t*) {}
void create_pixel_shader(IDirect3DPixelShader9**, const uint32_t*) {}

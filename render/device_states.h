// The default device states that immediate-mode drawing (the loading bar, sprites,
// sunbursts, shadowed quads) and the light baker set before they draw, and the small
// helpers they use. Nothing is saved or restored: states stay until set again.
#pragma once

#include <cstdint>

#include <d3d9.h>

// The last texture set_texture_cached put on stages 0 to 3.
extern IDirect3DBaseTexture9* g_texture_cache[4];

// World, view and projection transforms to identity.
void reset_transforms();
// SetTexture unless `texture` is already cached for the stage; NULL always goes through.
void set_texture_cached(uint32_t stage, IDirect3DBaseTexture9* texture);
// The shader held by a project's shader slot, or none for a NULL slot (fixed function).
void set_vertex_shader(IDirect3DVertexShader9* const* slot);
void set_pixel_shader(IDirect3DPixelShader9* const* slot);

// No stencil, lighting, depth test, culling or fog, solid fill, and blending as given.
void set_default_render_states(bool blend, uint32_t source_blend, uint32_t destination_blend);
// Stage 0 modulates texture and diffuse colour and alpha; stages 1 to 3 are off.
void set_default_texture_stages();
// Samplers 0 to 3: point or linear filtering, no mipmaps, border addressing.
void set_default_samplers(bool linear);

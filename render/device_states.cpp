/*
 * Sends fixed groups of states straight to g_device, which must exist before any of these calls.
 * The only state kept here is the texture cache, which spares repeated SetTexture calls.
 */
#include "render/device_states.h"

#include "services/device.h"

IDirect3DBaseTexture9* g_texture_cache[4] = {};

namespace {

const D3DMATRIX IDENTITY = {{{1.0f, 0.0f, 0.0f, 0.0f,  //
                              0.0f, 1.0f, 0.0f, 0.0f,  //
                              0.0f, 0.0f, 1.0f, 0.0f,  //
                              0.0f, 0.0f, 0.0f, 1.0f}}};

}  // namespace

void reset_transforms() {
  g_device->SetTransform(D3DTS_WORLD, &IDENTITY);
  g_device->SetTransform(D3DTS_VIEW, &IDENTITY);
  g_device->SetTransform(D3DTS_PROJECTION, &IDENTITY);
}

// `stage` indexes the cache, so it must be below 4. A texture bound by other means leaves the
// entry out of date; passing null clears device and cache together, and the next texture is then
// sent for certain.
void set_texture_cached(uint32_t stage, IDirect3DBaseTexture9* texture) {
  if (!texture) {
    g_device->SetTexture(stage, nullptr);
    g_texture_cache[stage] = nullptr;
    return;
  }
  if (g_texture_cache[stage] == texture) return;
  g_device->SetTexture(stage, texture);
  g_texture_cache[stage] = texture;
}

// A null slot and a slot holding a null shader end the same way: no shader is set.
void set_vertex_shader(IDirect3DVertexShader9* const* slot) { g_device->SetVertexShader(slot ? *slot : nullptr); }

void set_pixel_shader(IDirect3DPixelShader9* const* slot) { g_device->SetPixelShader(slot ? *slot : nullptr); }

void set_default_render_states(bool blend, uint32_t source_blend, uint32_t destination_blend) {
  g_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  g_device->SetRenderState(D3DRS_LIGHTING, FALSE);
  g_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  g_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The factors are set even with blending off, so they already apply if a later call enables it.
  g_device->SetRenderState(D3DRS_SRCBLEND, source_blend);
  g_device->SetRenderState(D3DRS_DESTBLEND, destination_blend);
  g_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? 1 : 0);
  g_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

void set_default_texture_stages() {
  g_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  g_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Modulate multiplies: texture 0.5 and diffuse 0.5 give 0.25, and a white texture leaves the
  // diffuse colour unchanged.
  g_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  g_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  g_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  g_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  for (DWORD stage = 1; stage < 4; ++stage) {
    g_device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    g_device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
}

void set_default_samplers(bool linear) {
  DWORD filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  for (DWORD sampler = 0; sampler < 4; ++sampler) {
    g_device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
    g_device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
    g_device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // Coordinates outside 0 to 1 read the sampler's border colour, which is not set here.
    g_device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    g_device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  }
}

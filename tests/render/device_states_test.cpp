/*
 * Calls the device state helpers and reads the outcome back from the Direct3D device, not from the
 * helpers' own records. Tests first put the device in a state that differs from the expected one
 * where a default could hide a missing write. They cover the texture cache, the transforms, the
 * shader slots, and the default render, texture stage and sampler states.
 */
#include "render/device_states.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include "app/window_handler.h"
#include "tests/render/render_test_support.h"

namespace {

class DeviceStates : public render_test::DeviceTest {
 protected:
  // The textures made here are released before the base fixture is torn down, the reverse of the
  // order of creation.
  void TearDown() override {
    for (IDirect3DTexture9* t : textures_) t->Release();
    DeviceTest::TearDown();
  }
  // The returned pointer is borrowed: textures_ keeps the one reference from creation and TearDown
  // gives it back, so a test must not release it.
  IDirect3DTexture9* texture() {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(g_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    textures_.push_back(t);
    return t;
  }
  std::vector<IDirect3DTexture9*> textures_;
};

TEST_F(DeviceStates, TextureCacheSkipsTheSameTextureButNeverNull) {
  IDirect3DTexture9* a = texture();
  IDirect3DTexture9* b = texture();
  set_texture_cached(0, a);
  EXPECT_EQ(bound_texture(0), a);
  // Binding b directly makes the device and the cache disagree. That makes a skipped call visible:
  // had the helper passed a on, the device would show a again.
  g_device->SetTexture(0, b);  // a bind that bypasses the cache
  set_texture_cached(0, a);    // the cache still holds a: nothing is set
  EXPECT_EQ(bound_texture(0), b);
  EXPECT_EQ(g_texture_cache[0], a);

  g_device->SetTexture(1, b);
  // Binding none is never skipped. If it were compared with the cache like other textures, b would
  // stay bound on a stage whose cached entry is already null.
  set_texture_cached(1, nullptr);  // none goes through even when the cache holds none
  EXPECT_EQ(bound_texture(1), nullptr);
  set_texture_cached(0, nullptr);
  EXPECT_EQ(bound_texture(0), nullptr);
  EXPECT_EQ(g_texture_cache[0], nullptr);
  set_texture_cached(0, a);  // after none, the same texture is set again
  EXPECT_EQ(bound_texture(0), a);
}

TEST_F(DeviceStates, ResetTransformsSetsIdentity) {
  D3DMATRIX m{};
  // The values run from 2 to 17, so no element is already the 0 or 1 of an identity matrix and
  // each one has to be overwritten.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i + 2);
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) g_device->SetTransform(t, &m);
  reset_transforms();
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
    D3DMATRIX got{};
    g_device->GetTransform(t, &got);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i / 4][i % 4], i % 5 == 0 ? 1.0f : 0.0f) << t << " " << i;
  }
}

TEST_F(DeviceStates, ShaderSlotsOrFixedFunction) {
  set_vertex_shader(nullptr);
  set_pixel_shader(nullptr);
  // The value 1 is only a non-null marker and is never dereferenced. If the Get calls wrote
  // nothing, the null checks would fail instead of passing by accident.
  IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
  IDirect3DPixelShader9* ps = reinterpret_cast<IDirect3DPixelShader9*>(1);
  g_device->GetVertexShader(&vs);
  g_device->GetPixelShader(&ps);
  EXPECT_EQ(vs, nullptr);
  EXPECT_EQ(ps, nullptr);
  IDirect3DVertexShader9* empty_slot = nullptr;  // a shader that failed to create
  // The helper takes the address of a shader slot. A null address and a slot that holds null both
  // end in fixed function.
  set_vertex_shader(&empty_slot);
  g_device->GetVertexShader(&vs);
  EXPECT_EQ(vs, nullptr);
}

TEST_F(DeviceStates, RenderStatesWithAndWithoutBlending) {
  struct Case {
    bool blend;
    DWORD src, dst;
  };
  // The first case has blending off and still expects its two factors on the device: the factors
  // are written whatever the flag says.
  for (Case c : {Case{false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, Case{true, D3DBLEND_ONE, D3DBLEND_SRCCOLOR}}) {
    set_default_render_states(c.blend, c.src, c.dst);
    struct Expect {
      D3DRENDERSTATETYPE state;
      DWORD value;
    };
    for (Expect e : {Expect{D3DRS_STENCILENABLE, FALSE}, Expect{D3DRS_LIGHTING, FALSE},
                     Expect{D3DRS_ZENABLE, D3DZB_FALSE}, Expect{D3DRS_CULLMODE, D3DCULL_NONE},
                     Expect{D3DRS_SRCBLEND, c.src}, Expect{D3DRS_DESTBLEND, c.dst}, Expect{D3DRS_FOGENABLE, FALSE},
                     Expect{D3DRS_ALPHABLENDENABLE, c.blend ? 1u : 0u}, Expect{D3DRS_FILLMODE, D3DFILL_SOLID}}) {
      DWORD value = 0xDEAD;
      g_device->GetRenderState(e.state, &value);
      EXPECT_EQ(value, e.value) << "state " << e.state << " blend " << c.blend;
    }
  }
}

TEST_F(DeviceStates, TextureStagesModulateStageZeroAndDisableTheRest) {
  set_default_texture_stages();
  DWORD v = 0;
  struct Expect {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  for (Expect e : {Expect{0, D3DTSS_COLORARG1, D3DTA_TEXTURE}, Expect{0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                   Expect{0, D3DTSS_COLOROP, D3DTOP_MODULATE}, Expect{0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                   Expect{0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}, Expect{0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                   Expect{1, D3DTSS_COLOROP, D3DTOP_DISABLE}, Expect{3, D3DTSS_ALPHAOP, D3DTOP_DISABLE}}) {
    g_device->GetTextureStageState(e.stage, e.type, &v);
    EXPECT_EQ(v, e.value) << "stage " << e.stage << " type " << e.type;
  }
}

TEST_F(DeviceStates, SamplersZeroToThreeOnly) {
  g_device->SetSamplerState(4, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  for (bool linear : {false, true}) {
    set_default_samplers(linear);
    DWORD filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    for (DWORD s = 0; s < 4; ++s) {
      // D3DTEXF_NONE is 0, so mip starts at 9 to tell a real read from an untouched variable. The
      // others may start at 0 because none of their expected values is 0.
      DWORD mag = 0, min = 0, mip = 9, u = 0, v = 0;
      g_device->GetSamplerState(s, D3DSAMP_MAGFILTER, &mag);
      g_device->GetSamplerState(s, D3DSAMP_MINFILTER, &min);
      g_device->GetSamplerState(s, D3DSAMP_MIPFILTER, &mip);
      g_device->GetSamplerState(s, D3DSAMP_ADDRESSU, &u);
      g_device->GetSamplerState(s, D3DSAMP_ADDRESSV, &v);
      EXPECT_EQ(mag, filter);
      EXPECT_EQ(min, filter);
      EXPECT_EQ(mip, DWORD{D3DTEXF_NONE});
      EXPECT_EQ(u, DWORD{D3DTADDRESS_BORDER});
      EXPECT_EQ(v, DWORD{D3DTADDRESS_BORDER});
    }
  }
  DWORD untouched = 0;
  g_device->GetSamplerState(4, D3DSAMP_MAGFILTER, &untouched);
  EXPECT_EQ(untouched, DWORD{D3DTEXF_LINEAR});
  // WRAP is Direct3D's default address mode. Samplers 0 to 3 were given BORDER, so finding WRAP
  // here shows that the helper stopped before sampler 4.
  g_device->GetSamplerState(4, D3DSAMP_ADDRESSU, &untouched);
  EXPECT_EQ(untouched, DWORD{D3DTADDRESS_WRAP});
}

}  // namespace

/*
 * Applies materials to a device and reads back what reached it. An apply picks a texture for each
 * of four stages, replays the material's state lists, then either uploads shader constants or
 * loads the context's three matrices for fixed function. The fixture supplies a context with
 * recognisable matrices and owns the textures and shaders that the tests create. Tests often leave
 * a shader or sentinel matrices on the device first, so that both a write and the absence of one
 * can be seen.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pack/ref.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render_test_support.h"

namespace {

using render_test::assemble;
using render_test::DeviceTest;

// This views the same sixteen floats under the Direct3D type without copying, so it depends on
// both types having the same row-by-row layout.
const D3DMATRIX& as_d3d(const Matrix4& m) { return reinterpret_cast<const D3DMATRIX&>(m); }

// Element i is base + i. The bases 1, 20, 40 and 100 give ranges that do not overlap (1 to 16, 20
// to 35, 40 to 55, 100 to 115), so a swapped or transposed matrix cannot pass for the right one.
Matrix4 numbered(float base) {
  Matrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = base + static_cast<float>(i);
  return m;
}

class MaterialApply : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The reset has to come first, because it writes identity into the three matrices set below.
    ctx_.reset();
    ctx_.world = numbered(1);
    ctx_.view = numbered(20);
    ctx_.projection = numbered(40);
  }
  // Shaders and textures go before the base fixture's teardown. A Texture needs two steps:
  // release() for what it holds on the device, then delete for the object itself.
  void TearDown() override {
    for (IUnknown* u : owned_) u->Release();
    for (Texture* t : textures_) {
      t->release();
      delete t;
    }
    DeviceTest::TearDown();
  }
  Texture* texture() {
    Texture* t = new Texture();
    t->create(4, 4, D3DFMT_A8R8G8B8, 0);
    textures_.push_back(t);
    return t;
  }
  Matrix4 transform(D3DTRANSFORMSTATETYPE which) {
    Matrix4 m;
    g_device->GetTransform(which, reinterpret_cast<D3DMATRIX*>(&m));
    return m;
  }
  // Puts 100 to 115 into all three transforms. No context matrix holds these values, so a later
  // read tells whether apply wrote the transform or left it alone.
  void sentinel_transforms() {
    Matrix4 s = numbered(100);
    for (auto t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) g_device->SetTransform(t, &as_d3d(s));
  }
  // Reads a single register of four floats. The array starts at zero, so a read that fails looks
  // like a register nobody wrote.
  std::array<float, 4> vs_register(UINT r) {
    std::array<float, 4> v{};
    g_device->GetVertexShaderConstantF(r, v.data(), 1);
    return v;
  }
  std::array<float, 4> ps_register(UINT r) {
    std::array<float, 4> v{};
    g_device->GetPixelShaderConstantF(r, v.data(), 1);
    return v;
  }
  // The pointer returned is borrowed, as owned_ holds the reference from creation. A test that
  // wants a slot for a Ref stores it in a local variable and passes that variable's address.
  IDirect3DVertexShader9* vertex_shader() {
    IDirect3DVertexShader9* s = nullptr;
    create_vertex_shader(&s, assemble("vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n").data());
    owned_.push_back(s);
    return s;
  }
  IDirect3DPixelShader9* pixel_shader() {
    IDirect3DPixelShader9* s = nullptr;
    create_pixel_shader(&s, assemble("ps_1_1\nmov r0, c0\n").data());
    owned_.push_back(s);
    return s;
  }

  RenderContext ctx_;
  std::vector<Texture*> textures_;
  std::vector<IUnknown*> owned_;
};

bool same(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(MaterialApply, AnEmptyMaterialBindsWhiteLoadsTheFixedFunctionTransformsAndClearsTheShaders) {
  // Both shaders are bound beforehand so that the null results below can only come from apply
  // clearing them.
  g_device->SetVertexShader(vertex_shader());
  g_device->SetPixelShader(pixel_shader());
  g_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  Material m;
  m.apply(&ctx_);
  ASSERT_NE(g_default_texture, nullptr);
  for (DWORD stage = 0; stage < 4; ++stage) EXPECT_EQ(bound_texture(stage), g_default_texture->texture) << stage;
  EXPECT_TRUE(same(transform(D3DTS_WORLD), ctx_.world));
  EXPECT_TRUE(same(transform(D3DTS_VIEW), ctx_.view));
  EXPECT_TRUE(same(transform(D3DTS_PROJECTION), ctx_.projection));
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  g_device->GetVertexShader(&vs);
  g_device->GetPixelShader(&ps);
  EXPECT_EQ(vs, nullptr);
  EXPECT_EQ(ps, nullptr);
  DWORD cull = 0;
  g_device->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, DWORD{D3DCULL_CW}) << "a state the material does not list stays";
  // A built-in material is such an empty one.
  EXPECT_EQ(std::memcmp(&g_builtin_materials[31], &m, sizeof m), 0);
}

TEST_F(MaterialApply, TheWhiteTextureIsMadeOnceAt128By128AllOnes) {
  // This needs a test to start without a default texture, even when earlier tests have applied
  // materials.
  EXPECT_EQ(g_default_texture, nullptr) << "nothing before the first apply";
  Material m;
  m.apply(&ctx_);
  Texture* white = g_default_texture;
  ASSERT_NE(white, nullptr);
  m.apply(&ctx_);
  g_builtin_materials[3].apply(&ctx_);
  // A second apply and a different material both find the same object: the white texture is shared
  // by all three applies, not kept per material.
  EXPECT_EQ(g_default_texture, white);
  EXPECT_EQ(white->width, 128u);
  EXPECT_EQ(white->height, 128u);
  D3DSURFACE_DESC d{};
  white->texture->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  uint32_t* p = white->lock(0);
  ASSERT_NE(p, nullptr);
  // Indexing all 16384 texels in one run relies on rows packed without padding. The assertion
  // stops at the first wrong texel, and the unused top byte has to be ones too.
  for (uint32_t i = 0; i < 128 * 128; ++i) ASSERT_EQ(p[i], 0xFFFFFFFFu) << i;
  white->unlock();
}

TEST_F(MaterialApply, OwnTextureBeforeSourceBeforeWhite) {
  Texture* own = texture();
  Texture* mesh = texture();
  Texture* slot = texture();
  Material m;
  // Each stage shows one step of the choice. Stage 0 finds a mesh word, stage 1 finds slot 15 - 14
  // = 1, stage 2 has a source but its own texture wins, and stage 3 finds a null word and falls
  // back to white.
  m.source_index[0] = 1;   // a mesh word, set
  m.source_index[1] = 15;  // texture slot 1, set
  m.source_index[2] = 1;   // overridden by its own texture
  m.source_index[3] = 3;   // a word nothing writes
  m.own_texture[2] = own;
  ctx_.mesh_texture_word(1) = mesh;
  ctx_.texture_slots[1] = slot;
  m.apply(&ctx_);
  EXPECT_EQ(bound_texture(0), mesh->texture);
  EXPECT_EQ(bound_texture(1), slot->texture);
  EXPECT_EQ(bound_texture(2), own->texture);
  EXPECT_EQ(bound_texture(3), g_default_texture->texture);

  // The same material after the words were cleared.
  ctx_.mesh_texture_word(1) = nullptr;
  ctx_.texture_slots[1] = nullptr;
  // Sources are looked up at each apply. Clearing the words changes stages 0 and 1 to white
  // although the material is the same, while stage 2 does not depend on the context.
  m.apply(&ctx_);
  EXPECT_EQ(bound_texture(0), g_default_texture->texture);
  EXPECT_EQ(bound_texture(1), g_default_texture->texture);
  EXPECT_EQ(bound_texture(2), own->texture);

  // Source 0 is always none, whatever the mesh words hold.
  for (uint32_t w = 1; w <= 13; ++w) ctx_.mesh_texture_word(w) = mesh;
  Material zero;
  // A default material has source 0 on its stages, which leads to the null slot and not to a mesh
  // word, so filling all thirteen words makes no difference.
  zero.apply(&ctx_);
  EXPECT_EQ(bound_texture(0), g_default_texture->texture);
}

TEST_F(MaterialApply, StateListsAreReplayedInOrder) {
  Material m;
  // State 0 and state 2 set the same render state to different values, so CCW is the result only
  // if the list runs from front to back.
  m.render_states[0] = {D3DRS_CULLMODE, D3DCULL_CW};
  m.render_states[1] = {D3DRS_ZWRITEENABLE, FALSE};
  m.render_states[2] = {D3DRS_CULLMODE, D3DCULL_CCW};  // a later entry wins
  m.render_state_count = 3;
  m.texture_stage_states[0] = {1, D3DTSS_COLOROP, D3DTOP_ADD};
  m.texture_stage_states[1] = {1, D3DTSS_COLOROP, D3DTOP_SUBTRACT};
  m.texture_stage_state_count = 2;
  m.sampler_states[0] = {2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP};
  m.sampler_states[1] = {2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR};
  m.sampler_state_count = 2;
  // With a count of 2 this third entry must be ignored; sampler 3 then still has Direct3D's
  // default POINT filter.
  m.sampler_states[2] = {3, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR};  // beyond the count
  m.apply(&ctx_);
  DWORD v = 0;
  g_device->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, DWORD{D3DCULL_CCW});
  g_device->GetRenderState(D3DRS_ZWRITEENABLE, &v);
  EXPECT_EQ(v, DWORD{FALSE});
  g_device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD{D3DTOP_SUBTRACT});
  g_device->GetSamplerState(2, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD{D3DTADDRESS_CLAMP});
  g_device->GetSamplerState(2, D3DSAMP_MAGFILTER, &v);
  EXPECT_EQ(v, DWORD{D3DTEXF_LINEAR});
  g_device->GetSamplerState(3, D3DSAMP_MAGFILTER, &v);
  EXPECT_EQ(v, DWORD{D3DTEXF_POINT});
}

TEST_F(MaterialApply, WithShadersTheConstantsGoUpAndTheTransformsStay) {
  IDirect3DVertexShader9* vs_slot = vertex_shader();
  IDirect3DPixelShader9* ps_slot = pixel_shader();
  Material m;
  m.vertex_shader = Ref<IDirect3DVertexShader9*>(&vs_slot);
  m.pixel_shader = Ref<IDirect3DPixelShader9*>(&ps_slot);
  // A literal entry pairs a register with four floats, an automatic one pairs a register with a
  // code that is looked up in the context. Here code 14 fills vertex register 11, and the single
  // float of code 10 fills pixel register 3 as (9, 0, 0, 0).
  m.vertex_literal[0] = {10, {1, 2, 3, 4}};
  m.vertex_literal_count = 1;
  m.vertex_auto[0] = {11, 14};  // object colour
  m.vertex_auto_count = 1;
  m.pixel_literal[0] = {2, {5, 6, 7, 8}};
  m.pixel_literal_count = 1;
  m.pixel_auto[0] = {3, 10};  // scene value
  m.pixel_auto_count = 1;
  ctx_.object_colour = Vector4(0.25f, 0.5f, 0.75f, 1);
  ctx_.scene_value = 9;
  sentinel_transforms();
  m.apply(&ctx_);
  EXPECT_EQ(vs_register(10), (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(vs_register(11), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(ps_register(2), (std::array<float, 4>{5, 6, 7, 8}));
  EXPECT_EQ(ps_register(3), (std::array<float, 4>{9, 0, 0, 0}));
  // Register 2 is written only through the pixel list, so a zero in vertex register 2 shows that
  // the two sets are kept apart.
  EXPECT_EQ(vs_register(2), (std::array<float, 4>{0, 0, 0, 0})) << "pixel constants stay with pixel shaders";
  // With a vertex shader bound, apply does not load the fixed-function transforms, so the sentinel
  // is still there.
  EXPECT_TRUE(same(transform(D3DTS_WORLD), numbered(100)));
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  g_device->GetVertexShader(&vs);
  g_device->GetPixelShader(&ps);
  EXPECT_EQ(vs, vs_slot);
  EXPECT_EQ(ps, ps_slot);
  // The Get calls add a reference to the shaders they return. These are given back here; the
  // references in owned_ are separate.
  vs->Release();
  ps->Release();
}

TEST_F(MaterialApply, AShaderThatFailedToCreateDrawsFixedFunction) {
  IDirect3DVertexShader9* vs_slot = nullptr;
  IDirect3DPixelShader9* ps_slot = nullptr;
  const uint32_t bad[] = {0xFFFE0101, 0x12345678, 0x0000FFFF};
  create_vertex_shader(&vs_slot, bad);
  create_pixel_shader(&ps_slot, bad);
  EXPECT_EQ(vs_slot, nullptr);
  EXPECT_EQ(ps_slot, nullptr);
  // Both failures leave the slot null and report one message each, in the order of the calls.
  EXPECT_EQ(boxes(), (std::vector<std::string>{"ERROR: Could not create vertex shader",
                                               "ERROR: Could not create pixel shader"}));
  Material m;
  m.vertex_shader = Ref<IDirect3DVertexShader9*>(&vs_slot);
  m.pixel_shader = Ref<IDirect3DPixelShader9*>(&ps_slot);
  m.vertex_literal[0] = {10, {1, 2, 3, 4}};
  m.vertex_literal_count = 1;
  // A working shader is bound first, so the null at the end shows that apply removed it and did
  // not merely skip the step.
  g_device->SetVertexShader(vertex_shader());
  sentinel_transforms();
  // What counts is the pointer inside the slot, not whether the material refers to one: both Refs
  // are set, yet the matrices are loaded and the literal for register 10 is not sent.
  m.apply(&ctx_);
  EXPECT_TRUE(same(transform(D3DTS_WORLD), ctx_.world));
  EXPECT_TRUE(same(transform(D3DTS_PROJECTION), ctx_.projection));
  EXPECT_EQ(vs_register(10), (std::array<float, 4>{0, 0, 0, 0})) << "no constants without a shader";
  IDirect3DVertexShader9* vs = nullptr;
  g_device->GetVertexShader(&vs);
  EXPECT_EQ(vs, nullptr);
}

}  // namespace

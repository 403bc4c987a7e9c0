/*
 * Exercises Texture against a real Direct3D device supplied by the fixture, from creation through
 * locking and binding to release. Content is written between lock and unlock, and a level must be
 * unlocked before it can be locked again. Refused locks show up as message boxes, which the tests
 * read back through boxes().
 */
#include <gtest/gtest.h>

#include "render/texture_base.h"
#include "render_test_support.h"

namespace {

using render_test::DeviceTest;

class TextureTest : public DeviceTest {};

D3DSURFACE_DESC level_desc(IDirect3DTexture9* t) {
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  return d;
}

TEST_F(TextureTest, ManagedWithAutomaticMipmapsOrOneReadBackLevel) {
  struct Case {
    uint32_t usage;
    uint32_t levels;
    D3DPOOL pool;
    bool autogen;
  } cases[] = {{0, 0, D3DPOOL_MANAGED, true}, {TEXTURE_USAGE_READ_BACK, 1, D3DPOOL_SYSTEMMEM, false}};
  for (const Case& c : cases) {
    Texture t;
    EXPECT_TRUE(t.create(8, 4, D3DFMT_A8R8G8B8, c.usage));
    ASSERT_NE(t.texture, nullptr);
    EXPECT_EQ(t.width, 8u);
    EXPECT_EQ(t.height, 4u);
    EXPECT_EQ(t.levels, c.levels);
    D3DSURFACE_DESC d = level_desc(t.texture);
    EXPECT_EQ(d.Pool, c.pool) << c.usage;
    // The usage reads 0 in both cases, so it cannot tell them apart; the filter call below does.
    EXPECT_EQ(d.Usage, 0u) << c.usage;
    // Only a texture with automatic mipmaps takes a generation filter (linear, from create).
    EXPECT_EQ(t.texture->SetAutoGenFilterType(D3DTEXF_LINEAR) == D3D_OK, c.autogen) << c.usage;
    if (c.autogen) {
      EXPECT_EQ(t.texture->GetAutoGenFilterType(), D3DTEXF_LINEAR);
    }
    // Level 0 starts all zero, as packed rows of width x 4 bytes.
    uint32_t* p = t.lock(0);
    ASSERT_NE(p, nullptr);
    // 8 x 4 pixels make 32 words.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0u) << i;
    t.unlock();
    t.release();
    EXPECT_EQ(t.texture, nullptr);
    t.release();  // a second release has nothing left to release
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(TextureTest, MipLevelsFollowWhatIsWrittenAfterCreation) {
  // Level 0 is written after the mip generation of create: sampling a lower level must show
  // the content, not the zeroed level 0 of creation.
  Texture t;
  t.create(16, 16, D3DFMT_A8R8G8B8, 0);
  uint32_t* p = t.lock(0);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 256; ++i) p[i] = 0xFF40C080;
  t.unlock();
  // The member order must match the vertex format set below: a transformed position of four
  // floats, then one pair of texture coordinates.
  struct V {
    float x, y, z, rhw;
    float u, v;
  } quad[4] = {{0, 0, 0, 1, 0, 0}, {2, 0, 0, 1, 1, 0}, {0, 2, 0, 1, 0, 1}, {2, 2, 0, 1, 1, 1}};
  g_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  g_device->SetTexture(0, t.texture);
  g_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  g_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  g_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  // Mip filtering is off by default in Direct3D 9. Without this line level 0 would be sampled and
  // stale lower levels would go unnoticed. Here 16 texels over 2 pixels are 8 per pixel, which
  // selects level 3.
  g_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  g_device->SetRenderState(D3DRS_LIGHTING, FALSE);
  g_device->BeginScene();
  g_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));  // 16 texels on 2 pixels: a low level
  g_device->EndScene();
  // The mask drops the top byte, so only red, green and blue are compared.
  EXPECT_EQ(back_buffer()[0] & 0xFFFFFF, 0x40C080u);
  t.release();
}

TEST_F(TextureTest, BindSetsTheTextureOrUnbindsForNone) {
  Texture t;
  t.create(4, 4, D3DFMT_A8R8G8B8, 0);
  t.bind(2);
  EXPECT_EQ(bound_texture(2), t.texture);
  Texture empty;
  // Binding a texture that holds nothing must clear the stage; leaving it alone would keep the
  // previous texture in use.
  empty.bind(2);
  EXPECT_EQ(bound_texture(2), nullptr);
  t.release();
}

TEST_F(TextureTest, ARefusedTextureStaysNoneAndItsLockFailsWithoutACrash) {
  Texture t;
  // A refused creation reports only through its return value. The box appears later, when the
  // missing texture is locked.
  EXPECT_FALSE(t.create(0, 0, D3DFMT_A8R8G8B8, 0));
  EXPECT_EQ(t.texture, nullptr);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(t.lock(0), nullptr);
  EXPECT_EQ(boxes(), std::vector<std::string>{"lock failed: lock failed"});
  // Unlocking and binding must also tolerate the missing texture, so callers need no check of
  // their own after a refusal.
  t.unlock();
  t.bind(0);
  EXPECT_EQ(bound_texture(0), nullptr);
}

TEST_F(TextureTest, ASecondLockFailsWithTheBox) {
  Texture t;
  t.create(4, 4, D3DFMT_A8R8G8B8, 0);
  ASSERT_NE(t.lock(0), nullptr);
  // The first lock is still open, so Direct3D refuses another on the same level. The single unlock
  // below closes the first one.
  EXPECT_EQ(t.lock(0), nullptr);
  EXPECT_EQ(boxes(), std::vector<std::string>{"lock failed: lock failed"});
  t.unlock();
  t.release();
}

}  // namespace

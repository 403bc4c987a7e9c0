/*
 * Checks render textures as targets: which formats become plain surfaces, what binding and
 * unbinding do to the device, and how a failed creation ends. Each bind replaces the device's
 * current colour or depth surface, and the matching unbind has to put the old one back with its
 * reference count unchanged. The tests therefore note the device's surfaces before the first bind
 * and compare them after each step.
 */
#include <gtest/gtest.h>

#include "render/render_target.h"
#include "render/texture_base.h"
#include "render_test_support.h"

namespace {

using render_test::DeviceTest;

class RenderTargetTest : public DeviceTest {
 protected:
  // The reference from GetRenderTarget is dropped at once, so the result is for comparing while
  // the device still holds the surface, not for keeping.
  IDirect3DSurface9* render_target() {
    IDirect3DSurface9* s = nullptr;
    g_device->GetRenderTarget(0, &s);
    s->Release();
    return s;
  }
  IDirect3DSurface9* depth_surface() {
    IDirect3DSurface9* s = nullptr;
    g_device->GetDepthStencilSurface(&s);
    // A device may have no depth surface, in which case the call leaves s null.
    if (s) s->Release();
    return s;
  }
  // AddRef followed by Release leaves the count as it was, and Release returns that count.
  static ULONG references(IUnknown* u) {
    u->AddRef();
    return u->Release();
  }
};

TEST_F(RenderTargetTest, DepthFormatsMakeSurfacesAndTheRestTextures) {
  for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16}) {
    EXPECT_TRUE(is_depth_format(f));
    RenderTexture depth;
    depth.create(32, 16, f, D3DUSAGE_DEPTHSTENCIL);
    EXPECT_EQ(depth.texture, nullptr);
    ASSERT_NE(depth.surface, nullptr);
    D3DSURFACE_DESC d{};
    depth.surface->GetDesc(&d);
    EXPECT_EQ(d.Format, f);
    EXPECT_EQ(d.Width, 32u);
    EXPECT_EQ(d.MultiSampleType, D3DMULTISAMPLE_NONE);
    depth.bind(1);  // no texture: the stage is unbound
    EXPECT_EQ(bound_texture(1), nullptr);
    depth.release();
    EXPECT_EQ(depth.surface, nullptr);
  }
  // D32 is a depth format to Direct3D, but not one of the three this function accepts.
  EXPECT_FALSE(is_depth_format(D3DFMT_D32));
  RenderTexture colour;
  colour.create(32, 16, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET);
  ASSERT_NE(colour.texture, nullptr);
  ASSERT_NE(colour.surface, nullptr);
  D3DSURFACE_DESC d{};
  colour.texture->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(d.Usage & D3DUSAGE_RENDERTARGET, DWORD{D3DUSAGE_RENDERTARGET});
  EXPECT_EQ(colour.texture->SetAutoGenFilterType(D3DTEXF_LINEAR), D3D_OK) << "automatic mipmaps";
  colour.bind(0);
  EXPECT_EQ(bound_texture(0), colour.texture);
  // Binding as a texture to sample is not binding as a target, so the flag that unbind relies on
  // stays 0.
  EXPECT_EQ(colour.bound, 0);
  colour.release();
  // A second release has to find the pointers already cleared.
  colour.release();
  EXPECT_EQ(colour.texture, nullptr);
}

TEST_F(RenderTargetTest, UnbindPutsBackWhatTheBindReplaced) {
  IDirect3DSurface9* back = render_target();
  IDirect3DSurface9* auto_depth = depth_surface();
  // Counted before the first bind, so a reference that a bind keeps and its unbind forgets shows
  // up as a higher number later.
  ULONG back_refs = references(back);
  ULONG depth_refs = references(auto_depth);
  RenderTarget rt{};
  new (&rt.colour) RenderTexture();
  new (&rt.depth) RenderTexture();
  rt.colour.create(8, 8, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET);
  rt.depth.create(8, 8, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL);

  rt.colour.bind_colour();
  EXPECT_EQ(render_target(), rt.colour.surface);
  EXPECT_EQ(rt.colour.bound, 1);
  // This flag tells unbind which of the two device surfaces to restore.
  EXPECT_EQ(rt.colour.bound_as_depth, 0);
  rt.colour.unbind();
  EXPECT_EQ(render_target(), back);
  EXPECT_EQ(references(back), back_refs);
  EXPECT_EQ(rt.colour.bound, 0);

  rt.depth.bind_depth();
  EXPECT_EQ(depth_surface(), rt.depth.surface);
  EXPECT_EQ(render_target(), back);
  rt.depth.unbind();
  EXPECT_EQ(depth_surface(), auto_depth);
  EXPECT_EQ(render_target(), back) << "a depth unbind leaves render target 0 alone";

  // Both parts bound, then unbound in reverse order.
  rt.colour.bind_colour();
  rt.depth.bind_depth();
  rt.depth.unbind();
  rt.colour.unbind();
  EXPECT_EQ(render_target(), back);
  EXPECT_EQ(depth_surface(), auto_depth);
  EXPECT_EQ(references(back), back_refs);
  EXPECT_EQ(references(auto_depth), depth_refs);

  // An unbind without a bind has nothing to put back.
  rt.colour.unbind();
  EXPECT_EQ(render_target(), back);
  rt.colour.release();
  rt.depth.release();
}

// Direct3D resets the viewport to the full size of a newly set render target. The target is 8 x 4,
// so swapped sides would show, and after the unbind the width is again the 16 of the fixture's
// back buffer.
TEST_F(RenderTargetTest, ASetRenderTargetTakesTheWholeTargetAsViewport) {
  RenderTexture colour;
  colour.create(8, 4, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET);
  colour.bind_colour();
  D3DVIEWPORT9 vp{};
  g_device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 8u);
  EXPECT_EQ(vp.Height, 4u);
  colour.unbind();
  g_device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 16u);
  colour.release();
}

using RenderTargetDeathTest = RenderTargetTest;

TEST_F(RenderTargetDeathTest, ATargetThatCannotBeMadeEndsTheProcess) {
  // This style runs the test program anew for the child process instead of only forking, which
  // matters when the process may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16}) {
    // A size of 0 x 0 is what makes creation fail. The process must leave with code 1 and print
    // the message, which reads D24S8 for each of the three depth formats.
    EXPECT_EXIT(
        {
          RenderTexture t;
          t.create(0, 0, f, D3DUSAGE_DEPTHSTENCIL);
        },
        ::testing::ExitedWithCode(1), "error creating depth stencil D24S8 surface");
  }
  EXPECT_EXIT(
      {
        RenderTexture t;
        t.create(0, 0, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET);
      },
      ::testing::ExitedWithCode(1), "error creating render texture");
}

}  // namespace

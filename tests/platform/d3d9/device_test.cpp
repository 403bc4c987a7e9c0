// Device creation, present parameters, clears, presentation and reference counts.
#include "platform/d3d9/device.h"

#include <platform/present_target.h>

#include "d3d9_test_util.h"

using namespace d3d9_test;

// The top bit marks a debug runtime and is ignored when the version is compared: 0x8000001F is 31
// with that bit and passes, while 0x8000001E is 30 with it and still gives null.
TEST(Direct3DCreate9, AcceptsSdkVersions31And32WithOrWithoutDebugBit) {
  for (UINT v : {31u, 32u, 0x8000001Fu, 0x80000020u}) {
    IDirect3D9* d3d = Direct3DCreate9(v);
    ASSERT_NE(d3d, nullptr) << v;
    // The caller gets exactly one reference, so a single Release must bring the count to 0.
    EXPECT_EQ(d3d->Release(), 0u);
  }
  for (UINT v : {0u, 30u, 33u, 0x8000001Eu}) EXPECT_EQ(Direct3DCreate9(v), nullptr) << v;
}

// The reported mode must follow the platform's own display mode rather than a fixed size, and
// adapter 0 is the only adapter.
TEST(Direct3D9, DisplayModeAndMultisampleLevels) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  platform::DisplayMode expected;
  ASSERT_TRUE(platform::display_mode(&expected));
  EXPECT_EQ(mode.Width, expected.width);
  EXPECT_EQ(mode.Height, expected.height);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);

  DWORD levels = 0;
  EXPECT_EQ(
      d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE, &levels),
      D3D_OK);
  // Five levels mean that qualities 0 to 4 are valid for the non-maskable type. This has to agree
  // with the present parameter table, where quality 4 passes and quality 5 fails.
  EXPECT_EQ(levels, 5u);
  EXPECT_EQ(
      d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_8_SAMPLES, &levels),
      D3DERR_NOTAVAILABLE);
  d3d->Release();
}

// Each call passes good arguments except for the one under test. Software, hardware and mixed
// vertex processing are the bits 0x20, 0x40 and 0x80, so the flag loop tries none of them, two of
// them (0x60) and all three (0xE0).
TEST(CreateDevice, RejectsBadArgumentsBeforeLookingAtTheWindow) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p = present_parameters(DeviceOptions());
  // A non-null junk pointer, so that the null check after the first failed call proves that
  // CreateDevice wrote the output itself.
  IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
  EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  // A known but unsupported device type gets its own code, which tells callers apart from a plain
  // bad argument.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_NOTAVAILABLE);
  // Exactly one vertex-processing flag.
  for (DWORD flags : {0x0u, 0x60u, 0xE0u})
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, flags, &p, &device), D3DERR_INVALIDCALL) << flags;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, &device),
            D3DERR_INVALIDCALL);
  d3d->Release();
}

TEST(PresentParameters, ValidationByTable) {
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain function pointer. The comma operator lets
    // one lambda set two fields in a single statement.
    void (*change)(D3DPRESENT_PARAMETERS&);
    HRESULT expected;
  };
  const Case cases[] = {
      {"plain", [](D3DPRESENT_PARAMETERS&) {}, D3D_OK},
      {"2x", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE, p.MultiSampleQuality = 2; },
       D3D_OK},
      {"3x", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE, p.MultiSampleQuality = 3; },
       D3D_OK},
      {"4x", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE, p.MultiSampleQuality = 4; },
       D3D_OK},
      {"quality 5",
       [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE, p.MultiSampleQuality = 5; },
       D3DERR_INVALIDCALL},
      {"typed 4", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; }, D3D_OK},
      {"typed with quality",
       [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES, p.MultiSampleQuality = 1; },
       D3DERR_INVALIDCALL},
      {"8 samples", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_8_SAMPLES; }, D3DERR_INVALIDCALL},
      {"multisample with copy",
       [](D3DPRESENT_PARAMETERS& p) {
         // Multisampling needs the discard swap effect, so copy is refused here even though the
         // sample type is valid by itself.
         p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE, p.SwapEffect = D3DSWAPEFFECT_COPY;
       },
       D3DERR_INVALIDCALL},
      {"bad swap effect", [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = D3DSWAPEFFECT(7); }, D3DERR_INVALIDCALL},
      {"bad depth format", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_A8R8G8B8; },
       D3DERR_INVALIDCALL},
      {"D16", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_D16; }, D3D_OK},
      {"bad interval", [](D3DPRESENT_PARAMETERS& p) { p.PresentationInterval = 3; }, D3DERR_INVALIDCALL},
      {"interval default", [](D3DPRESENT_PARAMETERS& p) { p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT; },
       D3D_OK},
      {"bad format", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_R5G6B5; }, D3DERR_INVALIDCALL},
      {"fullscreen zero size", [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE, p.BackBufferWidth = 0; },
       D3DERR_INVALIDCALL},
      {"too wide", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 8193; }, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    // Every case starts again from the default parameters, so one case's change cannot leak into
    // the next and the result depends on that change alone.
    D3DPRESENT_PARAMETERS p = present_parameters(DeviceOptions());
    c.change(p);
    EXPECT_EQ(platform::d3d9::check_present_parameters(&p, nullptr), c.expected) << c.what;
  }
}

TEST(Device, MultisampleQualityChoosesTheSampleCount) {
  EXPECT_EQ(platform::d3d9::sample_count(D3DMULTISAMPLE_NONE, 0), 1u);
  // Quality 0 of the non-maskable type still means two samples, not one. From 2 upwards the
  // quality is the sample count itself, while a typed value such as 3_SAMPLES carries the count in
  // the type.
  EXPECT_EQ(platform::d3d9::sample_count(D3DMULTISAMPLE_NONMASKABLE, 0), 2u);
  EXPECT_EQ(platform::d3d9::sample_count(D3DMULTISAMPLE_NONMASKABLE, 2), 2u);
  EXPECT_EQ(platform::d3d9::sample_count(D3DMULTISAMPLE_NONMASKABLE, 3), 3u);
  EXPECT_EQ(platform::d3d9::sample_count(D3DMULTISAMPLE_NONMASKABLE, 4), 4u);
  EXPECT_EQ(platform::d3d9::sample_count(D3DMULTISAMPLE_3_SAMPLES, 0), 3u);
}

TEST(Device, ScenesDoNotNest) {
  TestDevice d;
  EXPECT_EQ(d->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->BeginScene(), D3D_OK);
  // The refused nested call must leave the first scene open: the next EndScene succeeds once, and
  // the one after it fails.
  EXPECT_EQ(d->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->EndScene(), D3D_OK);
  EXPECT_EQ(d->EndScene(), D3DERR_INVALIDCALL);
}

TEST(Clear, FillsTheViewportOnlyAndForcesOpaqueAlphaOnX8) {
  TestDevice d(DeviceOptions{8, 8});
  // The target has no alpha channel, so 0x11223344 reads back as 0xFF223344.
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344, 1.0f, 0), D3D_OK);
  // Origin (2, 3) and size 4 by 2 cover columns 2 to 5 and rows 3 to 4, which are the bounds of
  // the loops that build the expected image.
  D3DVIEWPORT9 vp{2, 3, 4, 2, 0.0f, 1.0f};
  ASSERT_EQ(d->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00AABBCC, 1.0f, 0), D3D_OK);
  std::vector<uint32_t> expected(64, 0xFF223344);
  for (int y = 3; y < 5; ++y)
    for (int x = 2; x < 6; ++x) expected[y * 8 + x] = 0xFFAABBCC;
  expect_image(d.pixels(), expected, 8, 8, "clear_viewport");

  // Rectangles are cut to the viewport too.
  D3DRECT r{0, 0, 3, 8};
  // Right and bottom edges are exclusive, so the rectangle spans columns 0 to 2. Cut to the
  // viewport, only column 2 of rows 3 and 4 is left, which is pixels 26 and 34.
  ASSERT_EQ(d->Clear(1, &r, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  for (int y = 3; y < 5; ++y) expected[y * 8 + 2] = 0xFF000000;
  expect_image(d.pixels(), expected, 8, 8, "clear_rect");
}

// Clearing stencil needs a format with stencil bits, and clearing depth needs a bound depth
// surface. One flag that cannot be met fails the whole call, including the colour part.
TEST(Clear, DepthAndStencilRulesByTable) {
  struct Case {
    D3DFORMAT depth_format;
    BOOL depth;
    DWORD flags;
    HRESULT expected;
  };
  const Case cases[] = {
      {D3DFMT_D24S8, TRUE, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3D_OK},
      {D3DFMT_D24X8, TRUE, D3DCLEAR_ZBUFFER, D3D_OK},
      {D3DFMT_D24X8, TRUE, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, D3DERR_INVALIDCALL},
      {D3DFMT_D16, TRUE, D3DCLEAR_STENCIL, D3DERR_INVALIDCALL},
      {D3DFMT_D24S8, FALSE, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DERR_INVALIDCALL},
      {D3DFMT_D24S8, FALSE, D3DCLEAR_TARGET, D3D_OK},
      {D3DFMT_D24S8, FALSE, 0, D3D_OK},
  };
  for (const Case& c : cases) {
    DeviceOptions o{4, 4};
    o.depth = c.depth;
    o.depth_format = c.depth_format;
    TestDevice d(o);
    // A known blue goes in first, so the pixel read at the end shows whether the second clear, in
    // red, touched the target. With flags 0 the call succeeds and the blue stays.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    EXPECT_EQ(d->Clear(0, nullptr, c.flags, 0xFFFF0000, 1.0f, 0), c.expected) << c.flags;
    // A failed clear clears nothing.
    uint32_t want = (c.expected == D3D_OK && (c.flags & D3DCLEAR_TARGET)) ? 0xFFFF0000 : 0xFF0000FF;
    EXPECT_EQ(d.pixels()[0], want) << c.flags;
  }
}

TEST(Clear, DepthCodesAndStencilLowByte) {
  struct Case {
    D3DFORMAT format;
    float z;
    uint32_t code;
  };
  const Case cases[] = {{D3DFMT_D24S8, 1.0f, 0xFFFFFF},
                        {D3DFMT_D24S8, 0.0f, 0},
                        {D3DFMT_D24S8, 0.5f, 0x800000},
                        {D3DFMT_D16, 1.0f, 0xFFFF},
                        {D3DFMT_D16, 0.25f, 16384}};
  for (const Case& c : cases) {
    DeviceOptions o{4, 4};
    o.depth_format = c.format;
    TestDevice d(o);
    // Stencil is asked for only where the format has it, since a stencil clear on D16 is refused
    // and would leave depth unwritten as well.
    DWORD flags = D3DCLEAR_ZBUFFER | (c.format == D3DFMT_D24S8 ? D3DCLEAR_STENCIL : 0);
    ASSERT_EQ(d->Clear(0, nullptr, flags, 0, c.z, 0x1A5), D3D_OK);
    IDirect3DSurface9* ds = nullptr;
    ASSERT_EQ(d->GetDepthStencilSurface(&ds), D3D_OK);
    EXPECT_EQ(platform::d3d9::testing::read_depth(ds)[5], c.code) << c.z;
    if (c.format == D3DFMT_D24S8) {
      // Only the low eight bits of the stencil value are kept, so 0x1A5 is stored as 0xA5.
      EXPECT_EQ(platform::d3d9::testing::read_stencil(ds)[5], 0xA5);
    }
    ds->Release();
  }
}

TEST(Present, ShowsTheResolvedBackBufferAndKeepsIt) {
  TestDevice d(DeviceOptions{4, 2});
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  // Clearing alone must not show anything: the presented frame stays empty until Present runs.
  EXPECT_TRUE(platform::d3d9::testing::last_presented_frame(d.get()).empty());
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(platform::d3d9::testing::last_presented_frame(d.get()), std::vector<uint32_t>(8, 0xFF102030));
  // The back buffer still holds its picture after Present, so a caller may read it or draw on top
  // of it.
  EXPECT_EQ(d.pixels(), std::vector<uint32_t>(8, 0xFF102030));
}

TEST(ReferenceCounts, GettersAndTargetsAddRefTextureBindingsDoNot) {
  TestDevice d;
  IDirect3DSurface9* bb = nullptr;
  ASSERT_EQ(d->GetRenderTarget(0, &bb), D3D_OK);
  // The count while the test holds its one reference; the extra AddRef exists only to read it,
  // hence the minus one and the Release that follows.
  ULONG base = bb->AddRef() - 1;
  bb->Release();
  IDirect3DSurface9* again = nullptr;
  d->GetRenderTarget(0, &again);
  EXPECT_EQ(again, bb);
  // The second getter call added a reference of its own, and dropping it returns to the base
  // count.
  EXPECT_EQ(again->Release(), base);

  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(d->CreateTexture(8, 8, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                             &tex, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
  // A texture and its level surfaces share one count, so holding the level also keeps the texture
  // alive.
  EXPECT_EQ(tex->AddRef(), 3u);  // texture, level, this
  tex->Release();
  // Bind, then bind the back buffer again: every count as before.
  ASSERT_EQ(d->SetRenderTarget(0, level), D3D_OK);
  // The fourth reference is the device's, taken on the texture through the bound level.
  EXPECT_EQ(tex->AddRef(), 4u);
  tex->Release();
  ASSERT_EQ(d->SetRenderTarget(0, bb), D3D_OK);
  EXPECT_EQ(tex->AddRef(), 3u);
  tex->Release();
  // Binding the back buffer again restores the device's reference to it, so only this AddRef
  // stands above the base.
  EXPECT_EQ(bb->AddRef(), base + 1);
  bb->Release();
  // SetTexture keeps it without a reference of its own.
  d->SetTexture(0, tex);
  EXPECT_EQ(tex->AddRef(), 3u);
  tex->Release();
  // The binding holds no reference, so it is cleared before the releases below take the texture's
  // count to 0.
  d->SetTexture(0, nullptr);
  EXPECT_EQ(level->Release(), 1u);
  EXPECT_EQ(tex->Release(), 0u);
  bb->Release();

  IDirect3DSurface9* ds = nullptr;
  ASSERT_EQ(d->GetDepthStencilSurface(&ds), D3D_OK);
  // Unlike render target 0, the depth surface may be unbound with null. The reference in ds keeps
  // the surface alive until it is bound again below.
  ASSERT_EQ(d->SetDepthStencilSurface(nullptr), D3D_OK);
  // Junk again, to prove that the failing getter sets its output to null.
  IDirect3DSurface9* none = reinterpret_cast<IDirect3DSurface9*>(1);
  EXPECT_EQ(d->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
  EXPECT_EQ(none, nullptr);
  ASSERT_EQ(d->SetDepthStencilSurface(ds), D3D_OK);
  ds->Release();
}

// The device is made directly rather than through TestDevice, because it has to be released in the
// middle of the test. Child objects do not keep it alive, so its count reaches 0 while two of them
// are still held.
TEST(ReferenceCounts, ObjectsOutlivingTheDeviceBecomeInert) {
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(platform::d3d9::testing::create_windowless_device(present_parameters(DeviceOptions()), &device), D3D_OK);
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  IDirect3DSurface9* bb = nullptr;
  device->GetRenderTarget(0, &bb);
  EXPECT_EQ(device->Release(), 0u);
  void* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  D3DSURFACE_DESC desc;
  EXPECT_EQ(bb->GetDesc(&desc), D3DERR_INVALIDCALL);
  // Inert objects still count references, and their holders must still release them.
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(bb->Release(), 0u);
}

TEST(Viewport, SetRejectsRectanglesOutsideTheTargetAndSetRenderTargetResetsIt) {
  TestDevice d(DeviceOptions{16, 8});
  D3DVIEWPORT9 vp{};
  ASSERT_EQ(d->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, 16u);
  EXPECT_EQ(vp.Height, 8u);
  // The first is one column too wide (10 + 7 = 17) and the second one row too tall (1 + 8 = 9). In
  // the third, 0xFFFFFFF0 + 0x20 wraps to 16 in 32 bits, which would look like a fit if the sum
  // were not guarded against overflow.
  D3DVIEWPORT9 bad[] = {{10, 0, 7, 8, 0, 1}, {0, 1, 16, 8, 0, 1}, {0xFFFFFFF0u, 0, 0x20, 8, 0, 1}};
  for (const D3DVIEWPORT9& b : bad) {
    EXPECT_EQ(d->SetViewport(&b), D3DERR_INVALIDCALL);
    d->GetViewport(&vp);
    // A refused viewport must not be stored; the width would read 7 after the first case and 32
    // after the third.
    EXPECT_EQ(vp.Width, 16u);
  }
  // Offset, size and depth range all differ from a full viewport, so the checks after
  // SetRenderTarget can see each of them being reset.
  D3DVIEWPORT9 good{4, 2, 8, 4, 0.25f, 0.75f};
  ASSERT_EQ(d->SetViewport(&good), D3D_OK);
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(d->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  ASSERT_EQ(d->SetRenderTarget(0, level), D3D_OK);
  d->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Width, 4u);
  EXPECT_EQ(vp.Height, 4u);
  EXPECT_EQ(vp.MinZ, 0.0f);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  EXPECT_EQ(d->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  // Only target index 0 exists, so even a valid surface is refused at index 1.
  EXPECT_EQ(d->SetRenderTarget(1, level), D3DERR_INVALIDCALL);
  IDirect3DSurface9* bb = nullptr;
  d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // Binding the back buffer drops the device's reference to the level, leaving the test's own two
  // to be released.
  d->SetRenderTarget(0, bb);
  bb->Release();
  level->Release();
  tex->Release();
}

// The cursor starts hidden. The third call repeats FALSE to show that the second one really hid
// it, since each call reports the state before it.
TEST(Device, ShowCursorReturnsThePreviousVisibility) {
  TestDevice d;
  EXPECT_EQ(d->ShowCursor(TRUE), FALSE);
  EXPECT_EQ(d->ShowCursor(FALSE), TRUE);
  EXPECT_EQ(d->ShowCursor(FALSE), FALSE);
}

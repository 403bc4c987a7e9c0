// Rasterisation rules, transforms, clipping, multisampling and thread independence.
#include <platform/testing.h>

#include <cmath>
#include <iostream>

#include "d3d9_test_util.h"

using namespace d3d9_test;

namespace {

// Positions are already in screen space and 1/w is 1, so no transform or perspective applies. Call
// it between BeginScene and EndScene; outside, the draw fails, and ASSERT_EQ then leaves this
// helper only, not the test.
void draw_screen_triangle(IDirect3DDevice9* d, float x0, float y0, float x1, float y1, float x2, float y2, DWORD color,
                          float z = 0.5f) {
  ScreenVertex v[3] = {{x0, y0, z, 1, color, 0, 0}, {x1, y1, z, 1, color, 0, 0}, {x2, y2, z, 1, color, 0, 0}};
  d->SetFVF(kScreenFvf);
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3D_OK);
}

// Leaves stage 0 passing the vertex colour through, so no texture is needed. Culling is off so
// that tests may list vertices in either winding; the test of cull modes sets it again afterwards.
void untextured(IDirect3DDevice9* d) {
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

// Counts how often each pixel was written: every draw adds 1 to red with ONE/ONE blending.
void counting_blend(IDirect3DDevice9* d) {
  // Drawing 0xFF010101 turns the cleared 0xFF000000 into 0xFF010101 after one write and 0xFF020202
  // after two, while alpha saturates at 0xFF. Depth is off so that no repeated write is rejected.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
}

std::vector<uint32_t> mask_image(uint32_t w, uint32_t h, uint32_t background,
                                 const std::vector<std::pair<int, int>>& pixels, uint32_t color) {
  std::vector<uint32_t> img(size_t(w) * h, background);
  for (auto [x, y] : pixels) img[size_t(y) * w + x] = color;
  return img;
}

}  // namespace

TEST(Rasterizer, PixelCentresAndTheTopLeftRule) {
  TestDevice d(DeviceOptions{6, 6});
  untextured(d.get());
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  // A rectangle from (1, 1) to (3, 3): centres on the left and top edges are in, right and bottom out.
  draw_screen_triangle(d.get(), 1, 1, 3, 1, 1, 3, 0xFFFFFFFF);
  // Centre (2, 2) lies on the shared diagonal from (3, 1) to (1, 3). That is a right edge of the
  // first triangle and a left edge of this one, so this one draws it. Centres lie at whole
  // coordinates in Direct3D 9.
  draw_screen_triangle(d.get(), 3, 1, 3, 3, 1, 3, 0xFFFFFFFF);
  d->EndScene();
  expect_image(d.pixels(), mask_image(6, 6, 0xFF000000, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, 0xFFFFFFFF), 6, 6,
               "top_left_rule");
}

TEST(Rasterizer, SharedEdgesAreDrawnOnce) {
  TestDevice d(DeviceOptions{16, 16});
  untextured(d.get());
  counting_blend(d.get());
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  // A fan of triangles around an off-grid centre, with edges at many slopes, covering a square.
  const float cx = 7.3f, cy = 8.6f;
  // In order around the square from the top left; points within a side, such as (6.5, 1), put some
  // vertices off the pixel grid.
  const float ring[][2] = {{1, 1}, {6.5f, 1}, {15, 1}, {15, 9.25f}, {15, 15}, {8, 15}, {1, 15}, {1, 5.5f}};
  for (int i = 0; i < 8; ++i) {
    const float* a = ring[i];
    const float* b = ring[(i + 1) % 8];
    draw_screen_triangle(d.get(), cx, cy, a[0], a[1], b[0], b[1], 0xFF010101);
  }
  d->EndScene();
  // Each centre from 1 to 14 counts once: 15 is on the right or bottom edge and out. A gap would
  // leave 0xFF000000, an overlap 0xFF020202.
  std::vector<uint32_t> expected(256, 0xFF000000);
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 15; ++x) expected[y * 16 + x] = 0xFF010101;
  expect_image(d.pixels(), expected, 16, 16, "shared_edges");
}

TEST(Rasterizer, TinyTrianglesCoverOnlyPixelsWhoseCentresTheyContain) {
  TestDevice d(DeviceOptions{4, 4});
  untextured(d.get());
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  draw_screen_triangle(d.get(), 1.8f, 1.8f, 2.3f, 1.9f, 2.0f, 2.4f, 0xFF00FF00);  // contains centre (2, 2)
  draw_screen_triangle(d.get(), 0.1f, 0.1f, 0.9f, 0.1f, 0.5f, 0.9f, 0xFFFF0000);  // contains no centre
  d->EndScene();
  expect_image(d.pixels(), mask_image(4, 4, 0xFF000000, {{2, 2}}, 0xFF00FF00), 4, 4, "tiny");
}

TEST(Rasterizer, FullViewportQuadCoversExactlyTheViewport) {
  TestDevice d(DeviceOptions{12, 10});
  untextured(d.get());
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // Clip x from -1 to 1 maps to 3 to 8, and y to 2 to 6. By the top-left rule columns 3 to 7 and
  // rows 2 to 5 are in, 5 x 4 pixels.
  D3DVIEWPORT9 vp{3, 2, 5, 4, 0, 1};
  d->SetViewport(&vp);
  ColorVertex quad[4] = {{-1, 1, 0.5f, 0xFF0000FF, 0, 0},
                         {1, 1, 0.5f, 0xFF0000FF, 1, 0},
                         {-1, -1, 0.5f, 0xFF0000FF, 0, 1},
                         {1, -1, 0.5f, 0xFF0000FF, 1, 1}};
  d->SetFVF(kColorFvf);
  d->BeginScene();
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex)), D3D_OK);
  d->EndScene();
  std::vector<uint32_t> expected(120, 0xFF000000);
  for (int y = 2; y < 6; ++y)
    for (int x = 3; x < 8; ++x) expected[y * 12 + x] = 0xFF0000FF;
  expect_image(d.pixels(), expected, 12, 10, "viewport_quad");
}

TEST(Rasterizer, DrawsOnlyInsideAScene) {
  TestDevice d(DeviceOptions{4, 4});
  ColorVertex tri[3] = {};
  d->SetFVF(kColorFvf);
  // There has been no BeginScene, so the call must be refused whatever the vertices hold.
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)), D3DERR_INVALIDCALL);
}

TEST(Rasterizer, CullModesFollowScreenWinding) {
  struct Case {
    DWORD cull;
    bool clockwise_drawn, counter_clockwise_drawn;
  };
  const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
  for (const Case& c : cases) {
    TestDevice d(DeviceOptions{8, 4});
    untextured(d.get());
    d->SetRenderState(D3DRS_CULLMODE, c.cull);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    draw_screen_triangle(d.get(), 0, 0, 4, 0, 0, 4, 0xFFFFFFFF);  // clockwise on screen
    draw_screen_triangle(d.get(), 4, 0, 4, 4, 8, 0, 0xFFFFFFFF);  // counter-clockwise
    d->EndScene();
    std::vector<uint32_t> px = d.pixels();
    // Pixel (1, 1) lies inside the first triangle alone and (6, 1) inside the second alone, both
    // clear of the edges.
    EXPECT_EQ(px[1 * 8 + 1] == 0xFFFFFFFF, c.clockwise_drawn) << c.cull;
    EXPECT_EQ(px[1 * 8 + 6] == 0xFFFFFFFF, c.counter_clockwise_drawn) << c.cull;
  }
}

TEST(Rasterizer, EqualVertexColoursArriveExactlyThroughPerspective) {
  // Id colours on perspective-projected triangles must reach an X8 target unchanged.
  TestDevice d(DeviceOptions{32, 32});
  untextured(d.get());
  // With row vectors, clip z is z - 0.1 and w is z, so the near plane is at 0.1 and w differs
  // wherever z does.
  D3DMATRIX proj = {{{1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1.0f, 1, 0, 0, -0.1f, 0}}};
  d->SetTransform(D3DTS_PROJECTION, &proj);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  struct V {
    float x, y, z;
    DWORD c;
  };
  d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  d->BeginScene();
  DWORD ids[] = {0xFF000001, 0xFF123457, 0xFFFEDCBA, 0xFF7F8081};
  for (int i = 0; i < 4; ++i) {
    float x0 = -1.0f + i * 0.5f;
    // Vertex depths are 1 + i, 3 and 5 - i: 1, 3, 5 for the first triangle, but 3, 3, 3 for i = 2,
    // the one without perspective. In the others, equal colours must survive interpolation with
    // varying w exactly.
    V tri[3] = {{x0, -1, 1.0f + i, 0}, {x0 + 0.5f, -1, 3.0f, 0}, {x0, 1, 5.0f - i, 0}};
    for (V& v : tri) v.c = ids[i];
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  }
  d->EndScene();
  std::vector<uint32_t> px = d.pixels();
  int counts[4] = {};
  for (uint32_t p : px) {
    // Anything that is neither background nor one of the ids is a colour changed on the way, even
    // if off by one.
    if (p == 0xFF000000) continue;
    bool known = false;
    for (int i = 0; i < 4; ++i)
      if (p == ids[i]) counts[i]++, known = true;
    EXPECT_TRUE(known) << std::hex << p;
  }
  for (int c : counts) EXPECT_GT(c, 0);
  save_on_failure(px, 32, 32, "exact_ids");
}

TEST(Clipping, NearPlaneAndGuardBandKeepTheVisiblePart) {
  TestDevice d(DeviceOptions{16, 16});
  untextured(d.get());
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  struct V {
    float x, y, z, w;
    DWORD c;
  };
  // Clip-space positions through a pass-through projection: z crossing 0 and x far outside.
  d->SetFVF(D3DFVF_XYZW | D3DFVF_DIFFUSE);
  // w is 1, so these are also the projected positions: screen (0, 16), (808, 16) and (0, 0). The
  // second lies far beyond the 16 pixel target.
  V tri[3] = {{-1, -1, -0.5f, 1, 0xFFFF0000}, {100, -1, 0.5f, 1, 0xFFFF0000}, {-1, 1, 0.5f, 1, 0xFFFF0000}};
  d->BeginScene();
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  d->EndScene();
  std::vector<uint32_t> px = d.pixels();
  // Only the part with z >= 0 remains; the depth written there never goes below 0.
  IDirect3DSurface9* ds = nullptr;
  d->GetDepthStencilSurface(&ds);
  std::vector<uint32_t> depth = platform::d3d9::testing::read_depth(ds);
  ds->Release();
  for (size_t i = 0; i < px.size(); ++i) {
    if (px[i] == 0xFFFF0000) {
      EXPECT_LE(depth[i], 0xFFFFFFu);
    }
  }
  // z reaches 0 half-way from the bottom-left vertex: the bottom-left corner is cut away.
  // Rows 1 to 8 remain (row 0 lies on the sloped top edge, which is not a top edge).
  for (int y = 0; y < 16; ++y) {
    // The cut runs from (0, 8) to (404, 16). The kept part is to its right, so it counts as a left
    // edge and centre (0, 8) is in. At column 15 the cut is at y = 8.3 and the top edge at 0.3, so
    // rows 1 to 8 remain there too.
    uint32_t want = (y >= 1 && y <= 8) ? 0xFFFF0000u : 0xFF000000u;
    EXPECT_EQ(px[y * 16 + 0], want) << y;
    EXPECT_EQ(px[y * 16 + 15], want) << y;
  }
  save_on_failure(px, 16, 16, "clip");
  if (HasFailure()) std::cout << ascii(px, 16);
}

TEST(Multisampling, EdgesGetIntermediateCoverageAndInteriorsStayExact) {
  for (DWORD quality : {2u, 3u, 4u}) {
    DeviceOptions o{16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, quality};
    TestDevice d(o);
    untextured(d.get());
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    draw_screen_triangle(d.get(), 0.3f, 0.2f, 15.7f, 4.1f, 2.2f, 15.6f, 0xFFFFFFFF);
    d->EndScene();
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> frame = platform::d3d9::testing::last_presented_frame(d.get());
    int partial = 0, full = 0;
    for (uint32_t p : frame) {
      // White over black makes red the covered share: with 4 samples one covered gives (255 + 2) /
      // 4 = 64, with 2 samples 128.
      uint32_t r = (p >> 16) & 0xFF;
      if (r == 0xFF)
        ++full;
      else if (r != 0)
        ++partial;
      EXPECT_EQ(p & 0xFF000000u, 0xFF000000u);
    }
    EXPECT_GT(partial, 8) << quality;
    EXPECT_GT(full, 40) << quality;
    EXPECT_EQ(frame[5 * 16 + 5], 0xFFFFFFFFu);
    save_on_failure(frame, 16, 16, "msaa");
  }
}

TEST(Multisampling, ResolveAveragesSamplesRoundedToNearest) {
  DeviceOptions o{8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 3};
  TestDevice d(o);
  untextured(d.get());
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  // A vertical edge at x = 4.2: pixel 4's samples straddle it.
  draw_screen_triangle(d.get(), 0, 0, 4.2f, 0, 0, 8, 0xFFFFFFFF);
  // Completes the rectangle. Pixel 4 spans 3.5 to 4.5, since centres are at whole coordinates, so
  // the edge at 4.2 cuts through it.
  draw_screen_triangle(d.get(), 4.2f, 0, 4.2f, 8, 0, 8, 0xFFFFFFFF);
  d->EndScene();
  IDirect3DSurface9* bb = nullptr;
  d->GetRenderTarget(0, &bb);
  std::vector<uint32_t> samples = platform::d3d9::testing::read_samples(bb);
  std::vector<uint32_t> resolved = platform::d3d9::testing::read_surface(bb);
  bb->Release();
  ASSERT_EQ(samples.size(), 8u * 8u * 3u);
  for (int i = 0; i < 64; ++i) {
    unsigned sum = 0;
    for (int s = 0; s < 3; ++s) sum += (samples[i * 3 + s] >> 8) & 0xFF;
    // The 1 is half of 3 rounded down: one white sample of three gives (255 + 1) / 3 = 85, two
    // give 170. The colour channels are equal in this scene, so green alone is enough.
    EXPECT_EQ((resolved[i] >> 8) & 0xFF, (sum + 1) / 3) << i;
  }
}

TEST(Threads, FramesAreBitIdenticalForAnyWorkerCount) {
  auto render = [](unsigned threads) {
    // Before the device, which takes its worker count when made; the next check confirms it for a
    // fixed count.
    platform::testing::set_worker_threads(threads);
    DeviceOptions o{200, 150, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 4};
    TestDevice d(o);
    EXPECT_EQ(platform::d3d9::testing::worker_threads(d.get()),
              threads == 0 ? platform::d3d9::testing::worker_threads(d.get()) : threads);
    untextured(d.get());
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    d->BeginScene();
    uint32_t seed = 12345;
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to
      // 1.
      return float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 300; ++i) {
      ScreenVertex v[3];
      // Positions reach up to 10 pixels past the target on every side. The colour reads seed after
      // the three rnd() calls, an order that the braces fix. Alpha 0x80 makes overlaps depend on
      // draw order, so workers that swapped triangles would change the picture.
      for (ScreenVertex& p : v)
        p = {rnd() * 220 - 10, rnd() * 170 - 10, rnd(), 1, 0x80000000u | (seed & 0xFFFFFF), 0, 0};
      d->SetFVF(kScreenFvf);
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex));
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
    return platform::d3d9::testing::last_presented_frame(d.get());
  };
  std::vector<uint32_t> one = render(1);
  std::vector<uint32_t> all = render(0);
  std::vector<uint32_t> three = render(3);
  platform::testing::set_worker_threads(0);
  expect_image(all, one, 200, 150, "threads_all");
  expect_image(three, one, 200, 150, "threads_three");
}

TEST(Lines, PixelsAlongTheMajorAxisAndTheLastPixelState) {
  struct Case {
    float x0, y0, x1, y1;
    BOOL last_pixel;
    std::vector<std::pair<int, int>> pixels;
  };
  // A line takes one pixel per step along its longer axis, from the start up to but not including
  // the end. In the last case x runs from 0.4 to 6.4, so columns 1 to 6 are in; y rises by 1/3 a
  // column, 1.4 at column 1 and 1.73 at column 2, rounding to 1 and 2.
  const Case cases[] = {
      {1, 1, 5, 1, FALSE, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {1, 1, 5, 1, TRUE, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
      {5, 2, 1, 2, FALSE, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
      {1, 1, 4, 4, FALSE, {{1, 1}, {2, 2}, {3, 3}}},
      {2, 0, 2, 3, FALSE, {{2, 0}, {2, 1}, {2, 2}}},
      {0.4f, 1.2f, 6.4f, 3.2f, FALSE, {{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
  };
  for (const Case& c : cases) {
    TestDevice d(DeviceOptions{8, 6});
    untextured(d.get());
    d->SetRenderState(D3DRS_LASTPIXEL, c.last_pixel);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ScreenVertex v[2] = {{c.x0, c.y0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {c.x1, c.y1, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    d->SetFVF(kScreenFvf);
    d->BeginScene();
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(ScreenVertex)), D3D_OK);
    d->EndScene();
    std::vector<uint32_t> px = d.pixels();
    std::vector<uint32_t> want = mask_image(8, 6, 0xFF000000, c.pixels, 0xFFFFFFFF);
    EXPECT_EQ(px, want) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << "\n" << ascii(px, 8);
  }
}

TEST(Lines, WireframeAndPointFillDrawTheEdgesAndVertices) {
  TestDevice d(DeviceOptions{8, 8});
  untextured(d.get());
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT);
  d->BeginScene();
  draw_screen_triangle(d.get(), 1, 1, 6, 1, 1, 6, 0xFFFFFFFF);
  d->EndScene();
  EXPECT_EQ(d.pixels(), mask_image(8, 8, 0xFF000000, {{1, 1}, {6, 1}, {1, 6}}, 0xFFFFFFFF));
  // Depth is not cleared: the points left 0.5 there, and the default LESSEQUAL lets the edges at
  // the same 0.5 through.
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  d->BeginScene();
  draw_screen_triangle(d.get(), 1, 1, 6, 1, 1, 6, 0xFFFFFFFF);
  d->EndScene();
  std::vector<uint32_t> px = d.pixels();
  // The top and left edges are there, the inside is not.
  for (int x = 1; x < 6; ++x) EXPECT_EQ(px[1 * 8 + x], 0xFFFFFFFFu) << x;
  for (int y = 1; y < 6; ++y) EXPECT_EQ(px[y * 8 + 1], 0xFFFFFFFFu) << y;
  EXPECT_EQ(px[2 * 8 + 2], 0xFF000000u);
  EXPECT_EQ(px[3 * 8 + 4], 0xFFFFFFFFu);  // on the diagonal
  save_on_failure(px, 8, 8, "wireframe");
}

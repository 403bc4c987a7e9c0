// Present and the multisample resolve on the worker threads: each pixel is the rounded
// average of its samples whatever the size, sample count and thread count.
#include <platform/testing.h>

#include "d3d9_test_util.h"

using namespace d3d9_test;

namespace {

// Triangles of many colours over the target, so that edges leave pixels whose samples differ.
void draw_scene(IDirect3DDevice9* d, UINT w, UINT h) {
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  d->SetFVF(kScreenFvf);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x10204080, 1.0f, 0);
  d->BeginScene();
  // A fixed seed gives the same scene on each call, so the runs with different sample and thread
  // counts resolve the same triangles.
  uint32_t seed = 11;
  for (int i = 0; i < 60; ++i) {
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    float x = float(next() % w), y = float(next() % h);
    // Values in braces are evaluated left to right, so the order of the next() calls is fixed. The
    // second vertex lies 3 to 25 pixels to the right, the third 3 to 21 below; such small
    // triangles give many edges.
    ScreenVertex v[3] = {{x, y, 0.5f, 1, next(), 0, 0},
                         {x + float(next() % 23) + 3, y + float(next() % 7), 0.5f, 1, next(), 0, 0},
                         {x + float(next() % 5), y + float(next() % 19) + 3, 0.5f, 1, next(), 0, 0}};
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
  }
  d->EndScene();
}

}  // namespace

TEST(Present, ResolvesEverySampleCountOnAnyThreadCountBitForBit) {
  const UINT w = 45, h = 37;  // bands of rows that do not divide the height
  for (DWORD quality : {2u, 3u, 4u}) {
    for (unsigned threads : {1u, 4u}) {
      // Needed only while the device is made, which is when it takes its worker count; the 0 below
      // lifts the setting again.
      platform::testing::set_worker_threads(threads);
      DeviceOptions o{w, h};
      o.format = D3DFMT_A8R8G8B8;
      o.ms = D3DMULTISAMPLE_NONMASKABLE;
      // quality carries the sample count here, as the size check on samples below confirms.
      o.quality = quality;
      TestDevice dev(o);
      platform::testing::set_worker_threads(0);
      draw_scene(dev.get(), w, h);
      IDirect3DSurface9* bb = nullptr;
      dev->GetRenderTarget(0, &bb);
      std::vector<uint32_t> samples = platform::d3d9::testing::read_samples(bb);
      bb->Release();
      std::vector<uint32_t> expected(size_t(w) * h);
      unsigned k = quality;
      ASSERT_EQ(samples.size(), expected.size() * k);
      size_t mixed = 0;
      for (size_t i = 0; i < expected.size(); ++i) {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          unsigned sum = 0;
          for (unsigned j = 0; j < k; ++j) sum += (samples[i * k + j] >> shift) & 0xFF;
          // Adding k / 2 before dividing rounds to nearest with halves up: four samples of 1, 1,
          // 0, 0 give (2 + 2) / 4 = 1. Each byte is summed on its own, so no carry reaches the
          // next channel.
          value |= ((sum + k / 2) / k) << shift;
        }
        expected[i] = value;
        // Compares only the first two samples, a lower bound on the mixed pixels. Without such
        // pixels, copying one sample would pass for averaging.
        mixed += samples[i * k] != samples[i * k + 1];
      }
      EXPECT_GT(mixed, 20u) << "the scene leaves too few edge pixels";
      ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
      std::string name = "resolve_" + std::to_string(k) + "_" + std::to_string(threads);
      expect_image(platform::d3d9::testing::last_presented_frame(dev.get()), expected, w, h, name);
      // Read after Present, so this also shows that the back buffer still holds the picture.
      expect_image(dev.pixels(), expected, w, h, name + "_read");
    }
  }
}

TEST(Present, OneSampleFramesAreHandedOverUnlessKept) {
  TestDevice dev(DeviceOptions{4, 2});
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(platform::d3d9::testing::last_presented_frame(dev.get()), std::vector<uint32_t>(8, 0xFF102030));
  // Without a kept copy the frame stays the one kept before; the back buffer is untouched.
  platform::d3d9::testing::keep_presented_frames(dev.get(), false);
  // A different colour tells the new frame from the kept one.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(platform::d3d9::testing::last_presented_frame(dev.get()), std::vector<uint32_t>(8, 0xFF102030));
  EXPECT_EQ(dev.pixels(), std::vector<uint32_t>(8, 0xFF405060));
}

// Small render targets drawn the way the light baker draws them: thousands of tiny
// flat-coloured triangles with depth into a texture target, read back into system memory.
// The pixels must not depend on the worker count (which picks the tile size of a small
// target) and must match the golden image made with the general drawer before small
// triangles were rejected early. Stage 0 reads a missing texture, so no stage runs and the
// diffuse colour passes through, as one stage selecting it would: the specialised drawers
// take such draws.
#include <d3d9.h>
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../support/png_file.h"
#include "d3d9_test_util.h"

namespace {

struct IdVertex {
  float x, y, z;
  DWORD color;
};

// Random triangles from a fraction of a pixel to a few pixels wide, some reaching past
// the target, each in its own colour at its own depth.
std::vector<IdVertex> tiny_triangles(uint32_t count, float size) {
  uint32_t seed = 2024;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  std::vector<IdVertex> v;
  for (uint32_t i = 0; i < count; ++i) {
    float cx = rnd() * (size + 4) - 2, cy = rnd() * (size + 4) - 2, z = rnd();
    float extent = i % 7 == 0 ? 4.0f : i % 3 == 0 ? 0.3f : 1.5f;
    for (int k = 0; k < 3; ++k) {
      // Screen pixels to the clip space of an identity view: x right, y up.
      float px = cx + (rnd() - 0.5f) * extent, py = cy + (rnd() - 0.5f) * extent;
      v.push_back({px / size * 2 - 1, 1 - py / size * 2, z, 0xFF000000u | (i + 1)});
    }
  }
  return v;
}

std::vector<uint32_t> draw_into_target(unsigned threads, uint32_t size, uint32_t triangles) {
  platform::testing::set_worker_threads(threads);
  d3d9_test::TestDevice d;
  IDirect3DTexture9 *target = nullptr, *read_back = nullptr;
  IDirect3DSurface9 *surface = nullptr, *depth = nullptr, *level = nullptr;
  EXPECT_EQ(d->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  target->GetSurfaceLevel(0, &surface);
  EXPECT_EQ(d->CreateDepthStencilSurface(size, size, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
            D3D_OK);
  d->CreateTexture(size, size, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &read_back, nullptr);
  std::vector<IdVertex> v = tiny_triangles(triangles, float(size));
  IDirect3DVertexBuffer9* vb = nullptr;
  d->CreateVertexBuffer(UINT(v.size() * sizeof(IdVertex)), 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb,
                        nullptr);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, v.data(), v.size() * sizeof(IdVertex));
  vb->Unlock();

  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->BeginScene();
  d->SetRenderTarget(0, surface);
  d->SetDepthStencilSurface(depth);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  d->SetStreamSource(0, vb, 0, sizeof(IdVertex));
  // Two draws, the second over the depth of the first.
  d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles / 2);
  d->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * (triangles / 2), triangles - triangles / 2);
  d->EndScene();
  read_back->GetSurfaceLevel(0, &level);
  EXPECT_EQ(d->GetRenderTargetData(surface, level), D3D_OK);
  D3DLOCKED_RECT locked{};
  read_back->LockRect(0, &locked, nullptr, 0);
  std::vector<uint32_t> pixels(size * size);
  for (uint32_t y = 0; y < size; ++y)
    std::memcpy(&pixels[y * size], static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, size * 4);
  read_back->UnlockRect(0);
  for (IUnknown* o : std::initializer_list<IUnknown*>{level, read_back, vb, depth, surface, target}) o->Release();
  platform::testing::set_worker_threads(0);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

}  // namespace

TEST(SmallTargets, TinyTrianglesMatchTheGoldenImageForAnyWorkerCount) {
  std::string golden = std::string(QV_SOURCE_DIR) + "/tests/platform/d3d9/golden/small_target_tiny_triangles.png";
  std::vector<uint32_t> expected;
  int w = 0, h = 0;
  ASSERT_TRUE(read_png(golden, &expected, &w, &h)) << golden;
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 64);
  for (unsigned threads : {1u, 3u, 8u}) {
    uint64_t specialised = platform::d3d9::testing::specialised_pixel_paths();
    d3d9_test::expect_image(draw_into_target(threads, 64, 3000), expected, 64, 64,
                            "small_target_threads_" + std::to_string(threads));
    EXPECT_GT(platform::d3d9::testing::specialised_pixel_paths(), specialised);
  }
}

TEST(SmallTargets, PixelsDoNotDependOnTheWorkerCount) {
  std::vector<uint32_t> one = draw_into_target(1, 256, 40000);
  for (unsigned threads : {2u, 8u, 15u}) {
    d3d9_test::expect_image(draw_into_target(threads, 256, 40000), one, 256, 256,
                            "small_target_256_threads_" + std::to_string(threads));
  }
}

// Large draws, whose thousands of triangles spread over many tiles and several batches:
// indexed strips and lists, a list reaching behind the near plane (clipped), a fan and a
// culled mesh. The pixels match a golden image and do not depend on the worker count.
#include <d3d9.h>
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../support/golden_image.h"
#include "d3d9_test_util.h"

namespace {

using d3d9_test::ColorVertex;
using d3d9_test::kColorFvf;
using d3d9_test::kScreenFvf;

constexpr UINT kSize = 128;
constexpr int kGrid = 60;  // (kGrid + 1)^2 vertices, 2 kGrid^2 triangles

// A wavy grid over [-1, 1]^2 at depths from near to far, colours from the position.
std::vector<ColorVertex> grid_vertices(float z0, float z1) {
  std::vector<ColorVertex> v;
  for (int y = 0; y <= kGrid; ++y)
    for (int x = 0; x <= kGrid; ++x) {
      float fx = float(x) / kGrid * 2 - 1, fy = float(y) / kGrid * 2 - 1;
      float z = z0 + (z1 - z0) * (0.5f + 0.5f * std::sin(fx * 3.0f + fy * 2.0f));
      DWORD c = 0xFF000000u | DWORD(x * 4) << 16 | DWORD(y * 4) << 8 | DWORD((x + y) * 2);
      v.push_back({fx, fy, z, c, 0, 0});
    }
  return v;
}

std::vector<uint16_t> list_indices() {
  std::vector<uint16_t> ix;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      uint16_t i = uint16_t(y * (kGrid + 1) + x);
      // Every third quad turned the other way round, so that culling drops it.
      if ((x + y) % 3 == 0)
        ix.insert(ix.end(), {i, uint16_t(i + kGrid + 1), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + kGrid + 1),
                             uint16_t(i + kGrid + 2)});
      else
        ix.insert(ix.end(), {i, uint16_t(i + 1), uint16_t(i + kGrid + 1), uint16_t(i + 1), uint16_t(i + kGrid + 2),
                             uint16_t(i + kGrid + 1)});
    }
  return ix;
}

// One strip along every row pair, joined by repeated indices (degenerate triangles).
std::vector<uint16_t> strip_indices() {
  std::vector<uint16_t> ix;
  for (int y = 0; y < kGrid; ++y) {
    if (y > 0) ix.push_back(uint16_t(y * (kGrid + 1)));
    for (int x = 0; x <= kGrid; ++x) {
      ix.push_back(uint16_t(y * (kGrid + 1) + x));
      ix.push_back(uint16_t((y + 1) * (kGrid + 1) + x));
    }
    if (y + 1 < kGrid) ix.push_back(uint16_t((y + 1) * (kGrid + 1) + kGrid));
  }
  return ix;
}

D3DMATRIX scale_translate(float s, float x, float y, float z) {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = s;
  m._44 = 1;
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

std::vector<uint32_t> draw_scene(unsigned threads) {
  platform::testing::set_worker_threads(threads);
  d3d9_test::DeviceOptions o;
  o.width = o.height = kSize;
  d3d9_test::TestDevice d(o);
  D3DMATRIX identity = scale_translate(1, 0, 0, 0), projection = d3d9_test::perspective(0.25f, 4.0f);
  d->SetTransform(D3DTS_VIEW, &identity);
  d->SetTransform(D3DTS_PROJECTION, &projection);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  d->SetFVF(kColorFvf);

  std::vector<ColorVertex> inside = grid_vertices(1.0f, 2.0f), crossing = grid_vertices(-0.6f, 1.5f);
  std::vector<uint16_t> list = list_indices(), strip = strip_indices();
  // An indexed list, culled quads left out, on the left half.
  D3DMATRIX world = scale_translate(0.9f, -0.9f, 0.9f, 0.0f);
  d->SetTransform(D3DTS_WORLD, &world);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(inside.size()), UINT(list.size() / 3), list.data(),
                            D3DFMT_INDEX16, inside.data(), sizeof(ColorVertex));
  // An indexed strip on the right half, over it.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  world = scale_translate(0.9f, 0.9f, 0.9f, 0.0f);
  d->SetTransform(D3DTS_WORLD, &world);
  d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, UINT(inside.size()), UINT(strip.size() - 2), strip.data(),
                            D3DFMT_INDEX16, inside.data(), sizeof(ColorVertex));
  // A list whose waves reach behind the near plane, across the lower half.
  world = scale_translate(1.0f, 0.0f, -0.8f, 0.6f);
  d->SetTransform(D3DTS_WORLD, &world);
  d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(crossing.size()), UINT(list.size() / 3), list.data(),
                            D3DFMT_INDEX16, crossing.data(), sizeof(ColorVertex));
  // A pretransformed fan of thin slivers around the centre, blended over everything.
  std::vector<d3d9_test::ScreenVertex> fan;
  fan.push_back({64.0f, 64.0f, 0.0f, 1.0f, 0x80FFFFFF, 0, 0});
  const int kBlades = 3000;
  for (int i = 0; i <= kBlades; ++i) {
    float a = float(i) * 6.2831853f / float(kBlades), r = i % 2 ? 60.0f : 20.0f;
    fan.push_back({64.0f + r * std::cos(a), 64.0f + r * std::sin(a), 0.0f, 1.0f, 0x40FF8000u | DWORD(i % 256), 0, 0});
  }
  d->SetFVF(kScreenFvf);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, UINT(fan.size() - 2), fan.data(), sizeof(d3d9_test::ScreenVertex));
  d->EndScene();
  std::vector<uint32_t> pixels = d.pixels();
  platform::testing::set_worker_threads(0);
  return pixels;
}

TEST(LargeDraws, MatchTheGoldenImageAndDoNotDependOnTheWorkerCount) {
  std::vector<uint32_t> one = draw_scene(1);
  expect_golden_image(one, kSize, kSize, std::string(QV_SOURCE_DIR) + "/tests/platform/d3d9/golden/large_draws.png",
                      std::string(QV_BINARY_DIR) + "/d3d9_failure_large_draws.png");
  for (unsigned threads : {3u, 8u}) {
    d3d9_test::expect_image(draw_scene(threads), one, kSize, kSize, "large_draws_threads_" + std::to_string(threads));
  }
}

}  // namespace

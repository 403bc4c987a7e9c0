// A steady-state frame allocates nothing on the calling thread: the device reuses the
// storage of its per-draw records, states and vertex scratch from frame to frame. Mesh
// draws (indexed, transformed, clipped against the near plane or not, flat or smooth) and a
// large draw that the workers set up are repeated until the pools have grown, then counted.
#include <d3d9.h>
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/support/heap_counter.h"

namespace {

using d3d9_test::ColorVertex;
using d3d9_test::kColorFvf;

constexpr int kGrid = 40;  // a grid of kGrid x kGrid quads: 3,200 triangles in one draw

struct Buffers {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  IDirect3DTexture9* texture = nullptr;
  ~Buffers() {
    if (vb) vb->Release();
    if (ib) ib->Release();
    if (texture) texture->Release();
  }
};

void make_buffers(IDirect3DDevice9* d, Buffers& b) {
  std::vector<ColorVertex> vertices;
  for (int y = 0; y <= kGrid; ++y)
    for (int x = 0; x <= kGrid; ++x) {
      float fx = float(x) / kGrid * 2 - 1, fy = float(y) / kGrid * 2 - 1;
      vertices.push_back({fx, fy, 0.5f, 0xFF000000u | DWORD(x * 6) << 16 | DWORD(y * 6), fx, fy});
    }
  std::vector<uint16_t> indices;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      uint16_t i = uint16_t(y * (kGrid + 1) + x);
      indices.insert(indices.end(), {i, uint16_t(i + 1), uint16_t(i + kGrid + 1), uint16_t(i + 1),
                                     uint16_t(i + kGrid + 2), uint16_t(i + kGrid + 1)});
    }
  UINT vbytes = UINT(vertices.size() * sizeof(ColorVertex)), ibytes = UINT(indices.size() * 2);
  ASSERT_EQ(d->CreateVertexBuffer(vbytes, 0, kColorFvf, D3DPOOL_MANAGED, &b.vb, nullptr), D3D_OK);
  ASSERT_EQ(d->CreateIndexBuffer(ibytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &b.ib, nullptr), D3D_OK);
  void* p = nullptr;
  b.vb->Lock(0, 0, &p, 0);
  std::memcpy(p, vertices.data(), vbytes);
  b.vb->Unlock();
  b.ib->Lock(0, 0, &p, 0);
  std::memcpy(p, indices.data(), ibytes);
  b.ib->Unlock();
  ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b.texture, nullptr), D3D_OK);
}

D3DMATRIX translation(float x, float y, float z) {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

d3d9_test::DeviceOptions small_target() {
  d3d9_test::DeviceOptions o;
  o.width = 96;
  o.height = 64;
  return o;
}

// The grid's buffers and texture, unlit and drawn from both sides.
void bind_grid(IDirect3DDevice9* d, const Buffers& b) {
  d->SetFVF(kColorFvf);
  d->SetStreamSource(0, b.vb, 0, sizeof(ColorVertex));
  d->SetIndices(b.ib);
  d->SetTexture(0, b.texture);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

// One frame: more small mesh draws than the device's pools keep by default, with a state
// change between each, some crossing the near plane, a flat-shaded one, and the whole grid
// at once. Unused in the sanitizer builds, where the test that draws it skips.
[[maybe_unused]] void frame(IDirect3DDevice9* d, const Buffers& b) {
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
  d->BeginScene();
  bind_grid(d, b);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  for (int i = 0; i < 1500; ++i) {
    D3DMATRIX world = translation(0.1f * float(i % 4), 0.05f * float(i), i % 3 == 0 ? -0.6f : 0.0f);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
    d->SetRenderState(D3DRS_SHADEMODE, i == 5 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
    // A corner of the grid: 8 x 8 quads.
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (kGrid + 1) * 9, 0, 2 * 8);
  }
  D3DMATRIX world = translation(0, 0, 0);
  d->SetTransform(D3DTS_WORLD, &world);
  d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (kGrid + 1) * (kGrid + 1), 0, 2 * kGrid * kGrid);
  d->EndScene();
  d->Present(nullptr, nullptr, nullptr, nullptr);
}

class DrawAllocation : public ::testing::TestWithParam<unsigned> {};

TEST_P(DrawAllocation, SteadyStateFramesAllocateNothing) {
#ifndef QV_COUNT_ALLOCATIONS
  GTEST_SKIP() << "the sanitizers own the heap functions";
#else
  {
    CountAllocations probe;
    void* p = std::malloc(16);
    std::free(p);
    ASSERT_EQ(probe.count(), 1) << "the counter must see this thread's allocations";
  }
  platform::testing::set_worker_threads(GetParam());
  d3d9_test::TestDevice d(small_target());
  Buffers b;
  make_buffers(d.get(), b);
  D3DMATRIX view = translation(0, 0, 1.0f);
  D3DMATRIX projection = d3d9_test::perspective(0.5f, 10.0f);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &projection);
  for (int i = 0; i < 12; ++i) frame(d.get(), b);
  long allocations = 0;
  {
    CountAllocations count;
    for (int i = 0; i < 4; ++i) frame(d.get(), b);
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0) << "four frames after warm-up allocated";
  std::vector<uint32_t> image = d.pixels();
  EXPECT_NE(image[32 * 96 + 48], 0xFF102030u) << "the grid covers the centre";
  platform::testing::set_worker_threads(0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Threads, DrawAllocation, ::testing::Values(1u, 4u));

}  // namespace

namespace {

size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// One frame of small draws with the whole grid drawn at position `big` among them.
void frame_with_big_draw_at(IDirect3DDevice9* d, const Buffers& b, int draws, int big) {
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  d->BeginScene();
  bind_grid(d, b);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  for (int i = 0; i < draws; ++i) {
    if (i == big) {
      d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (kGrid + 1) * (kGrid + 1), 0, 2 * kGrid * kGrid);
    } else {
      d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (kGrid + 1) * 9, 0, 2 * 8);
    }
  }
  d->EndScene();
  d->Present(nullptr, nullptr, nullptr, nullptr);
}

// A production moves on from scene to scene, and its large draws come at other places in
// the frame: the memory a frame's draws take stays that of the largest frame, however many
// places a large draw has been drawn at before.
TEST(DrawMemory, ALargeDrawMovingThroughTheFrameTakesItsMemoryOnce) {
  platform::testing::set_worker_threads(1);
  d3d9_test::TestDevice d(small_target());
  Buffers b;
  make_buffers(d.get(), b);
  constexpr int kDraws = 24;
  // Both batches of the device have drawn the large draw first.
  for (int i = 0; i < 4; ++i) frame_with_big_draw_at(d.get(), b, kDraws, 0);
  const size_t before = heap_in_use();
  for (int big = 1; big < kDraws; ++big) {
    for (int i = 0; i < 2; ++i) frame_with_big_draw_at(d.get(), b, kDraws, big);
  }
  const size_t grown = heap_in_use() - std::min(before, heap_in_use());
  // The large draw alone keeps about 300 KiB of clip vertices.
  const size_t large_draw_bytes = size_t{(kGrid + 1) * (kGrid + 1)} * sizeof(float) * 45;
  EXPECT_LT(grown, large_draw_bytes) << "the heap grew by " << grown << " bytes while the large draw moved";
  std::vector<uint32_t> image = d.pixels();
  EXPECT_NE(image[32 * 96 + 48], 0xFF102030u) << "the grid covers the centre";
  platform::testing::set_worker_threads(0);
}

}  // namespace

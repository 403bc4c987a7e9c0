// Helpers of the device tests: windowless devices, vertices, image comparison.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/pixel_paths.h"
#include "platform/d3d9/test_seam.h"
#include "tests/support/windowless_present.h"

namespace d3d9_test {

// A device that is released at the end of the scope.
class TestDevice {
 public:
  explicit TestDevice(const DeviceOptions& o = DeviceOptions()) {
    EXPECT_EQ(platform::d3d9::testing::create_windowless_device(present_parameters(o), &device_), D3D_OK);
  }
  ~TestDevice() {
    if (device_) device_->Release();
  }
  IDirect3DDevice9* operator->() const { return device_; }
  IDirect3DDevice9* get() const { return device_; }

  // The back buffer's pixels (resolved).
  std::vector<uint32_t> pixels() const {
    IDirect3DSurface9* bb = nullptr;
    device_->GetRenderTarget(0, &bb);
    std::vector<uint32_t> out = platform::d3d9::testing::read_surface(bb);
    bb->Release();
    return out;
  }

 private:
  IDirect3DDevice9* device_ = nullptr;
};

// Pre-transformed vertex: screen position, diffuse, one coordinate set.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Untransformed vertex as the program's sprites use it.
struct ColorVertex {
  float x, y, z;
  DWORD color;
  float u, v;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Compares an image with the expected one; on a mismatch writes both to PNG under the
// build folder and reports the first differing pixel.
inline void expect_image(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, uint32_t width,
                         uint32_t height, const std::string& name) {
  ASSERT_EQ(actual.size(), size_t(width) * height);
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      std::string base = std::string(QV_BINARY_DIR) + "/d3d9_failure_" + name;
      platform::d3d9::testing::write_png(base + "_actual.png", actual.data(), width, height);
      platform::d3d9::testing::write_png(base + "_expected.png", expected.data(), width, height);
      ADD_FAILURE() << name << ": pixel (" << i % width << ", " << i / width << ") is " << std::hex << actual[i]
                    << ", expected " << expected[i] << "; images in " << base << "_*.png";
      return;
    }
  }
}

// Writes an image when a test fails for a reason of its own.
inline void save_on_failure(const std::vector<uint32_t>& image, uint32_t width, uint32_t height,
                            const std::string& name) {
  if (::testing::Test::HasFailure())
    platform::d3d9::testing::write_png(std::string(QV_BINARY_DIR) + "/d3d9_failure_" + name + ".png", image.data(),
                                       width, height);
}

// Stage 0 modulates the texture by the diffuse colour, in colour and alpha.
inline void modulate_texture_by_diffuse(IDirect3DDevice9* d) {
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// How a picture is drawn when the specialised pixel paths are compared with the general one.
// Specialised: the widest copies the CPU runs (AVX-512 where it has it).
enum class PathMode { General, Specialised, Baseline, Avx2 };
inline void use_path_mode(PathMode mode) {
  platform::d3d9::testing::force_general_pixel_path(mode == PathMode::General);
  platform::d3d9::testing::force_baseline_pixel_path(mode == PathMode::Baseline);
  platform::d3d9::testing::force_avx2_pixel_path(mode == PathMode::Avx2);
}
// The runs compared with the general path: the specialised paths on one and four threads,
// their baseline copies on three and their AVX2 copies on two (the same as the first runs'
// on a CPU without AVX-512).
struct PathRun {
  PathMode mode;
  unsigned threads;
  const char* label;
};
inline constexpr PathRun kPathRuns[] = {{PathMode::Specialised, 1, "one_thread"},
                                        {PathMode::Specialised, 4, "four_threads"},
                                        {PathMode::Baseline, 3, "baseline"},
                                        {PathMode::Avx2, 2, "avx2"}};

// A left-handed perspective projection of a square view, 90 degrees wide, with depth 0 at
// the near plane and 1 at the far one.
inline D3DMATRIX perspective(float near_z, float far_z) {
  D3DMATRIX m{};
  m._11 = m._22 = 1;
  m._33 = far_z / (far_z - near_z);
  m._34 = 1;
  m._43 = -near_z * far_z / (far_z - near_z);
  return m;
}

inline float as_float(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}
inline DWORD float_bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

}  // namespace d3d9_test

namespace d3d9_test {
// A coarse picture of an image for failure messages: '#' where red is set.
inline std::string ascii(const std::vector<uint32_t>& img, uint32_t w) {
  std::string out;
  for (size_t i = 0; i < img.size(); ++i) {
    out += ((img[i] >> 16) & 0xFF) ? '#' : '.';
    if ((i + 1) % w == 0) out += '\n';
  }
  return out;
}
}  // namespace d3d9_test

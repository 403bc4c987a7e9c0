// A windowless device as g_device for each renderer test, with the renderer's globals
// (white texture, texture cache, message boxes) fresh.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/window_handler.h"
#include "platform/d3d9/test_seam.h"
#include "platform/testing.h"
#include "render/device_states.h"
#include "render/material.h"
#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/support/golden_image.h"
#include "tests/support/png_file.h"
#include "tools/shader_asm/assembler.h"

namespace render_test {

class DeviceTest : public ::testing::Test {
 protected:
  explicit DeviceTest(uint32_t size = 16) : size_(size) {}
  void SetUp() override {
    d3d9_test::DeviceOptions o;
    o.width = o.height = size_;
    D3DPRESENT_PARAMETERS pp = d3d9_test::present_parameters(o);
    ASSERT_EQ(platform::d3d9::testing::create_windowless_device(pp, &g_device), D3D_OK);
    reset_globals();
    platform::testing::clear_message_box_log();
  }
  void TearDown() override {
    reset_globals();
    g_device->Release();
    g_device = nullptr;
  }
  static void reset_globals() {
    for (auto& entry : g_texture_cache) entry = nullptr;
    g_default_texture = nullptr;  // its device goes with the test
  }
  // The texts of the message boxes shown since the test began.
  static std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& b : platform::testing::message_box_log()) out.push_back(b.caption + ": " + b.text);
    return out;
  }
  IDirect3DBaseTexture9* bound_texture(DWORD stage) {
    IDirect3DBaseTexture9* t = nullptr;
    g_device->GetTexture(stage, &t);
    if (t) t->Release();
    return t;
  }
  std::vector<uint32_t> back_buffer() {
    IDirect3DSurface9* bb = nullptr;
    g_device->GetRenderTarget(0, &bb);
    std::vector<uint32_t> out = platform::d3d9::testing::read_surface(bb);
    bb->Release();
    return out;
  }

  uint32_t size_;
};

// An assembled shader's tokens; fails the test on a syntax error.
inline std::vector<uint32_t> assemble(const char* source) {
  shader_asm::Result r = shader_asm::assemble(source);
  EXPECT_TRUE(r.ok) << r.error;
  return r.tokens;
}

// Compares a frame with the golden PNG of the test folder (0x00RRGGBB); on a mismatch, or
// without a golden, writes what it got under the build folder.
inline void expect_golden(const std::vector<uint32_t>& frame, int width, int height, const std::string& name) {
  expect_golden_image(frame, width, height, std::string(QV_SOURCE_DIR) + "/tests/render/golden/" + name + ".png",
                      std::string(QV_BINARY_DIR) + "/render_failure_" + name + ".png");
}

}  // namespace render_test

// A frame on a small windowless device, set up as the frame renderer sets it up, in which
// effects run; textures made for it; and golden images of what it shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_renderer.h"
#include "app/window_handler.h"
#include "math/constant_vectors.h"
#include "pack/ref.h"
#include "render/device_states.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render/texture.h"
#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/support/golden_image.h"
#include "tests/timeline/timeline_test_support.h"

class EffectFrame : public ::testing::Test {
 protected:
  static constexpr uint32_t kSize = 64;

  void SetUp() override {
    // The entry point sets these before anything runs.
    g_vec_zero = Vector3(0, 0, 0);
    g_axis_x = Vector3(1, 0, 0);
    g_axis_y = Vector3(0, 1, 0);
    g_axis_z = Vector3(0, 0, 1);
    d3d9_test::DeviceOptions o;
    o.width = o.height = kSize;
    device_ = std::make_unique<d3d9_test::TestDevice>(o);
    g_device = device_->get();
    // The states the loading bar leaves before the first frame (lighting off among them).
    set_default_render_states(false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    g_device->BeginScene();
    prepare_frame_context(&ctx_);
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000, 1.0f, 0);
    timeline_test::trace().clear();
  }

  void TearDown() override {
    g_device->EndScene();
    for (auto& t : textures_) t->release();
    // The white default texture belongs to this device: the next test's device makes its own.
    if (g_default_texture) g_default_texture->release();
    g_default_texture = nullptr;
    for (IDirect3DBaseTexture9*& cached : g_texture_cache) cached = nullptr;
    g_device = nullptr;
    device_.reset();
    ref_table_reset();
  }

  void run(EffectList* list, float time) { list->run(&ctx_, time, 0.0f); }
  void run_one(Effect* e, float time = 0.5f) {
    EffectList* list = tl_.list();
    timeline_test::Timeline::add(list, e);
    run(list, time);
  }

  template <typename T, typename Block>
  T* effect(const Block& block, Effect* parent = nullptr, float from = 0, float to = 1000) {
    return timeline_test::make_effect<T>(tl_, block, from, to, parent);
  }

  // A managed texture of 0xAARRGGBB rows, top row first.
  Texture* texture(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
    textures_.push_back(std::make_unique<Texture>());
    Texture* t = textures_.back().get();
    EXPECT_TRUE(t->create(w, h, D3DFMT_A8R8G8B8, 0));
    uint32_t* rows = t->lock(0);
    std::copy(pixels.begin(), pixels.end(), rows);
    t->unlock();
    return t;
  }

  std::vector<uint32_t> frame() const {
    std::vector<uint32_t> px = device_->pixels();
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
  }
  uint32_t pixel(uint32_t x, uint32_t y) const { return frame()[y * kSize + x]; }

  // The frame against golden/NAME.png beside the tests.
  void expect_golden(const std::string& name) const {
    expect_golden_image(frame(), kSize, kSize, std::string(QV_SOURCE_DIR) + "/tests/timeline/golden/" + name + ".png",
                        std::string(QV_BINARY_DIR) + "/timeline_" + name + "_actual.png");
  }

  std::unique_ptr<d3d9_test::TestDevice> device_;
  RenderContext ctx_;
  timeline_test::Timeline tl_;
  std::vector<std::unique_ptr<Texture>> textures_;
};

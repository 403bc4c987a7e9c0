// Loading packs made by the pack writer, with rejections turned into exceptions and the
// loading bar's steps recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <d3d9.h>

#include "services/memory_handler.h"
#include "app/window_handler.h"
#include "pack/data_pack.h"
#include "platform/d3d9/test_seam.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "pack/project.h"
#include "pack/ref.h"
#include "tests/support/windowless_present.h"
#include "timeline/effect_factory.h"
#include "tools/packwriter/pack_writer.h"
#include "tools/shader_asm/assembler.h"

struct PackRejected : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One malformed production of a table: what it edits and a part of the message it is
// refused with.
struct RejectedProduction {
  const char* name;
  std::function<void(packwriter::ProductionDesc&)> edit;
  const char* message;
};

inline std::vector<float>& recorded_progress() {
  static std::vector<float> steps;
  return steps;
}

// Shader creation goes to a device: one windowless device serves every test.
inline IDirect3DDevice9* test_device() {
  static IDirect3DDevice9* device = [] {
    const D3DPRESENT_PARAMETERS pp = d3d9_test::present_parameters({.depth = FALSE});
    IDirect3DDevice9* d = nullptr;
    EXPECT_EQ(platform::d3d9::testing::create_windowless_device(pp, &d), D3D_OK);
    return d;
  }();
  return device;
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_device = test_device();
    // Texture generators draw in the arena.
    if (!g_arena_base) {
      ASSERT_TRUE(g_memory_handler.init());
    }
    set_pack_failure_handler([](const std::string& message) { throw PackRejected(message); });
    set_load_progress_hook([](float p) { recorded_progress().push_back(p); });
    recorded_progress().clear();
    project_ = std::make_unique<Project>();
    g_active_project = project_.get();
  }
  void TearDown() override {
    set_pack_failure_handler(nullptr);
    set_load_progress_hook(nullptr);
    g_active_project = nullptr;
    g_device = nullptr;
    pack_release_allocations();
    ref_table_reset();
  }

  // Keeps the bytes alive (strings point into them) and indexes them.
  void index(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    pack_index(reinterpret_cast<const uint32_t*>(bytes_.data()), bytes_.size());
  }
  void index(const packwriter::PackWriter& w) { index(w.finish()); }

  void load(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    load_project(project_.get(), reinterpret_cast<const uint32_t*>(bytes_.data()), bytes_.size());
  }
  void load(const packwriter::ProductionDesc& desc) { load(packwriter::write_production(desc)); }

  // The message of the rejection `load` ends in; fails when the pack loads.
  std::string rejection(std::vector<uint8_t> bytes) {
    try {
      load(std::move(bytes));
    } catch (const PackRejected& e) {
      return e.what();
    }
    ADD_FAILURE() << "the pack was accepted";
    return "";
  }
  std::string rejection(const packwriter::ProductionDesc& desc) { return rejection(packwriter::write_production(desc)); }

  // A fresh project for the next pack of a table of cases.
  virtual void reset_project() {
    pack_release_allocations();
    ref_table_reset();
    project_ = std::make_unique<Project>();
    g_active_project = project_.get();
  }

  // Each case's edit of `start` is refused with its message.
  void expect_rejections(const std::vector<RejectedProduction>& cases, const packwriter::ProductionDesc& start = {}) {
    for (const RejectedProduction& c : cases) {
      SCOPED_TRACE(c.name);
      packwriter::ProductionDesc desc = start;
      c.edit(desc);
      const std::string message = rejection(desc);
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      reset_project();
    }
  }

  const uint8_t* pack_byte(size_t offset) const { return bytes_.data() + offset; }
  size_t stream_offset(uint32_t stream) const {
    size_t at = PACK_SIZE_TABLE_BYTES;
    const uint32_t* sizes = reinterpret_cast<const uint32_t*>(bytes_.data());
    for (uint32_t i = 0; i < stream; ++i) at += sizes[i];
    return at;
  }
  size_t stream_end(uint32_t stream) const {
    return stream_offset(stream) + reinterpret_cast<const uint32_t*>(bytes_.data())[stream];
  }
  size_t consumed(uint32_t stream) const {
    return static_cast<size_t>(g_pack_cursor[stream] - pack_byte(stream_offset(stream)));
  }

  std::unique_ptr<Project> project_;
  std::vector<uint8_t> bytes_;
};

// A material with every count 0 and no shaders.
inline packwriter::MaterialDesc plain_material() {
  packwriter::MaterialDesc m;
  m.header.assign(14, packwriter::word(0));
  return m;
}

// An assembled shader as the pack stores it; fails the test on a syntax error.
inline std::vector<uint8_t> shader_blob(const char* source) {
  shader_asm::Result r = shader_asm::assemble(source);
  EXPECT_TRUE(r.ok) << r.error;
  std::vector<uint8_t> bytes(4 * r.tokens.size());
  std::memcpy(bytes.data(), r.tokens.data(), bytes.size());
  return bytes;
}

// A pack whose main timeline is one viewport effect with this track mask and count; its
// tracks are for the caller to write.
inline packwriter::PackWriter one_viewport_effect(uint32_t track_mask, uint32_t track_count) {
  using namespace packwriter;
  PackWriter w;
  w.record(PROJECT_HEADER_FIELDS, std::vector<Value>(13, word(0)));
  w.put_u32(209, 1);
  w.put_u16(210, 8);
  const EffectTypeInfo* info = effect_type_info(8);
  const Value viewport[] = {real(0), real(0), real(1), real(1)};
  w.record(FieldDescriptor{info->types, info->streams, info->field_count}, viewport);
  const Value header[] = {word(0), real(0), real(1), word(track_mask), word(0), word(track_count), word(0)};
  w.record(EFFECT_HEADER_FIELDS, header);
  return w;
}

// A clear effect active over [start, end).
inline packwriter::EffectDesc clear_effect(float start, float end, uint32_t parent = 0) {
  using namespace packwriter;
  EffectDesc e;
  e.type = 6;
  e.params = {reals({0.1f, 0.2f, 0.3f, 1.0f}), word(1), word(0), real(1.0f)};
  e.start = start;
  e.end = end;
  e.parent = parent;
  return e;
}

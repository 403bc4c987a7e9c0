/*
 * Builds small production descriptions in memory, loads them and checks what arrives in project_:
 * pixels, lookup tables, references between records, and shader constants. A test fills a
 * ProductionDesc and calls load before it reads anything from project_, since the checked records
 * come from that load. Damaged descriptions go through expect_rejections instead, which pairs each
 * edit with the message it must produce. Accepting and rejecting cases sit on either side of the
 * same limits, so a change to a range check should be compared with both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/testing.h"
#include "render/material.h"
#include "render/render_target.h"
#include "render/stored_texture.h"
#include "render/surface.h"
#include "tests/pack/pack_test_support.h"

using namespace packwriter;

namespace {

// The 32-bit words of level 0, as every user of a lock addresses them.
std::vector<uint32_t> level0(Texture& t) {
  // Widening the width first makes the product a size_t rather than a 32-bit multiplication.
  std::vector<uint32_t> out(size_t{t.width} * t.height);
  uint32_t* p = t.lock(0);
  EXPECT_NE(p, nullptr);
  // One copy covers the whole level, which holds only while the rows are packed at width x 4 bytes
  // with no padding between them.
  if (p) std::memcpy(out.data(), p, out.size() * 4);
  t.unlock();
  return out;
}

class TextureStore : public PackTest {};

TEST_F(TextureStore, PixelsBecomeArgbWordsRowAfterRow) {
  ProductionDesc desc;
  // Each record gives width, height, bytes per pixel and the pixel bytes. One byte is spread as
  // grey over red, green and blue; three or four are taken as red, green, blue and alpha.
  desc.stored_textures = {
      {1, 1, 4, {0x10, 0x20, 0x30, 0x40}},
      {1, 1, 3, {0x10, 0x20, 0x30}},
      {2, 1, 1, {0x80, 0x05}},
      {1, 1, 2, {0x33, 0x99}},  // another count: grey from the first byte
  };
  // Width 4, three rows: each row 16 bytes of the locked level.
  StoredTextureDesc rows{4, 3, 3, {}};
  // The three channels run differently, so a swapped channel or a misplaced row changes the words.
  // Pixel 5, in the second row, stores 5, 105, 195 and must read 0xFF0569C3.
  for (uint8_t i = 0; i < 12; ++i) rows.pixels.insert(rows.pixels.end(), {i, uint8_t(i + 100), uint8_t(200 - i)});
  desc.stored_textures.push_back(rows);
  load(desc);

  StoredTexture* st = project_->stored_textures;
  // The stored order is red, green, blue, alpha, while the word has alpha on top: bytes 10 20 30
  // 40 become 0x40102030. Without a fourth byte alpha is 0xFF, as the next checks show.
  EXPECT_EQ(level0(st[0].texture), std::vector<uint32_t>{0x40102030});
  EXPECT_EQ(level0(st[1].texture), std::vector<uint32_t>{0xFF102030});
  EXPECT_EQ(level0(st[2].texture), (std::vector<uint32_t>{0xFF808080, 0xFF050505}));
  EXPECT_EQ(level0(st[3].texture), std::vector<uint32_t>{0xFF333333});
  std::vector<uint32_t> words = level0(st[4].texture);
  for (uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(words[i], 0xFF000000u | i << 16 | (i + 100) << 8 | (200 - i)) << "pixel " << i;
  }
  // The stored bytes stay; the texture table holds the textures in order.
  EXPECT_EQ(st[1].pixels[2], 0x30);
  // The table entry must be the address of the record's own texture, not of a copy.
  EXPECT_EQ(project_->texture_table[4], &st[4].texture);
  D3DSURFACE_DESC d{};
  st[0].texture.texture->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  for (uint32_t i = 0; i < 5; ++i) st[i].texture.release();
}

TEST_F(TextureStore, AnEmptyStoredTextureLoadsWithoutATexture) {
  ProductionDesc desc;
  // Zero pixels of four bytes need zero bytes, so the empty list matches its size. A 2 x 2 texture
  // with 0 bytes per pixel is also empty, but is rejected below.
  desc.stored_textures = {{0, 0, 4, {}}};
  // Clearing the log first makes the later check cover only boxes raised by this load.
  platform::testing::clear_message_box_log();
  load(desc);
  EXPECT_EQ(project_->stored_textures[0].texture.texture, nullptr);
  EXPECT_TRUE(platform::testing::message_box_log().empty());
}

TEST_F(TextureStore, SurfacesNameTexturesAndMaterials) {
  ProductionDesc desc;
  desc.render_targets = {{word(8), word(8), word(21), word(80)}};
  desc.stored_textures = {{1, 1, 4, {1, 2, 3, 4}}};
  desc.materials = {plain_material()};
  // A surface lists three texture numbers, a material number and a built-in material. Numbers
  // count from 1 and 0 means none. Textures share one numbering with render targets first, so 1 is
  // the target's colour texture and 2 the stored texture.
  desc.surfaces = {{word(2), word(1), word(0), word(0), word(5)}, {word(0), word(0), word(2), word(1), word(0)}};
  load(desc);
  const Surface* s = project_->surfaces;
  EXPECT_EQ(s[0].texture[0].get(), &project_->stored_textures[0].texture);
  EXPECT_EQ(s[0].texture[1].get(), &project_->render_targets[0].colour);
  EXPECT_FALSE(s[0].texture[2]);
  EXPECT_FALSE(s[0].material);
  EXPECT_EQ(s[0].builtin_material, 5u);
  EXPECT_EQ(s[1].material.get(), &project_->materials[0]);
  EXPECT_EQ(s[1].texture[2].get(), &project_->stored_textures[0].texture);
  // Both parts of the render target exist.
  const RenderTarget& rt = project_->render_targets[0];
  EXPECT_NE(rt.colour.texture, nullptr);
  EXPECT_NE(rt.depth.surface, nullptr);
  // Depth is kept as a bare surface, so code that expects a texture there finds null.
  EXPECT_EQ(rt.depth.texture, nullptr);
}

TEST_F(TextureStore, BadRecordsAreRejectedNamingTheRecord) {
  // Each row holds a title, an edit to the description and the full message. Records are numbered
  // from 1 in messages; the first row puts a valid texture ahead of the short one, so the message
  // must say 2. There 2 x 2 x 3 needs 12 bytes and 11 are given.
  expect_rejections({
      {"pixels short of width x height x components",
       [](ProductionDesc& s) { s.stored_textures = {{1, 1, 4, {1, 2, 3, 4}}, {2, 2, 3, std::vector<uint8_t>(11, 1)}}; },
       "stream 286: stored texture 2 of 2 x 2 x 3 holds 11 bytes, not 12"},
      {"pixels beyond width x height x components",
       [](ProductionDesc& s) { s.stored_textures = {{2, 2, 3, std::vector<uint8_t>(13, 1)}}; },
       "stream 286: a blob of 13 bytes exceeds its 12-byte buffer"},
      {"pixels of no bytes",
       [](ProductionDesc& s) { s.stored_textures = {{2, 2, 0, {}}}; },
       "stream 285: stored texture 1 has pixels of 0 bytes"},
      {"vertex constant past the constant file",
       [](ProductionDesc& s) {
         s.vertex_shaders = {shader_blob("vs_1_1\ndcl_position v0\nmov oPos, v0\n")};
         MaterialDesc m = plain_material();
         m.header[0] = word(1);
         // The first entry fits in registers 0 to 3. The second needs 253 + 4 = 257 registers, one
         // more than the file has, so the check must count the whole matrix and not just its first
         // register.
         m.lists[MATERIAL_VERTEX_AUTO] = {{word(0), word(2)}, {word(253), word(2)}};  // a matrix in 253..256
         // The plain material in front makes the faulty one number 2, which proves that the
         // message follows the record.
         s.materials = {plain_material(), m};
       },
       "stream 192: material 2: vertex constant register 253 (4 registers) outside the 256-register constant file"},
      {"vertex literal past the constant file",
       [](ProductionDesc& s) {
         MaterialDesc m = plain_material();
         // Register 256 is the first one outside 0 to 255. No vertex shader is assigned here, and
         // the limit applies all the same.
         m.lists[MATERIAL_VERTEX_LITERAL] = {{word(256), reals({1, 2, 3, 4})}};
         s.materials = {m};
       },
       "stream 196: material 1: vertex constant register 256 (1 registers) outside the 256-register constant file"},
      {"pixel constant past a ps_1_1 constant file",
       [](ProductionDesc& s) {
         s.pixel_shaders = {shader_blob("ps_1_1\nmov r0, v0\n")};
         MaterialDesc m = plain_material();
         m.header[1] = word(1);
         // The pixel limit depends on the assigned shader: ps_1_1 has registers 0 to 7, so 8 is
         // the first one outside.
         m.lists[MATERIAL_PIXEL_LITERAL] = {{word(8), reals({1, 2, 3, 4})}};
         s.materials = {m};
       },
       "stream 196: material 1: pixel constant register 8 (1 registers) outside the 8-register constant file"},
      {"ambient colours past a ps_2_0 constant file",
       [](ProductionDesc& s) {
         s.pixel_shaders = {shader_blob("ps_2_0\nmov oC0, c0\n")};
         MaterialDesc m = plain_material();
         m.header[1] = word(1);
         // This source fills six registers, 27 to 32, and ps_2_0 ends at 31.
         m.lists[MATERIAL_PIXEL_AUTO] = {{word(27), word(38)}};
         s.materials = {m};
       },
       "stream 194: material 1: pixel constant register 27 (6 registers) outside the 32-register constant file"},
      {"render target format that is no Direct3D format",
       [](ProductionDesc& s) { s.render_targets = {{word(8), word(8), word(21), word(0x80000000u)}}; },
       "stream 208: render target 1: depth format 0x80000000 is no Direct3D format"},
      {"material state that is no Direct3D state",
       [](ProductionDesc& s) {
         MaterialDesc m = plain_material();
         m.lists[MATERIAL_SAMPLER_STATES] = {{word(0), word(0xFFFFFFFFu), word(1)}};
         s.materials = {m};
       },
       "stream 190: material 1: sampler state 0xFFFFFFFF is no Direct3D state"},
      {"texture source past the context's sources",
       [](ProductionDesc& s) {
         s.materials = {plain_material()};
         s.materials[0].header[13] = word(40);
       },
       "stream 200: material 1: texture source 40 outside the 22 sources"},
  });
}

TEST_F(TextureStore, ConstantsInsideTheShadersFilesLoad) {
  ProductionDesc desc;
  desc.vertex_shaders = {shader_blob("vs_1_1\ndcl_position v0\nmov oPos, v0\n")};
  desc.pixel_shaders = {shader_blob("ps_1_1\nmov r0, v0\n")};
  MaterialDesc m = plain_material();
  m.header[0] = word(1);
  m.header[1] = word(1);
  // The highest place for a four-register matrix: 252 + 4 = 256 just fits, whereas 253 is rejected
  // above.
  m.lists[MATERIAL_VERTEX_AUTO] = {{word(252), word(2)}, {word(0), word(60)}};
  // Six registers from 2 end at 7, the last one of ps_1_1. The literal below also names register
  // 7, so an overlap between the two lists is accepted.
  m.lists[MATERIAL_PIXEL_AUTO] = {{word(2), word(38)}};
  m.lists[MATERIAL_PIXEL_LITERAL] = {{word(7), reals({1, 2, 3, 4})}};
  desc.materials = {m};
  load(desc);
  EXPECT_EQ(project_->materials[0].vertex_auto[0].reg, 252u);
  project_->vertex_shaders[0]->Release();
  project_->pixel_shaders[0]->Release();
}

}  // namespace

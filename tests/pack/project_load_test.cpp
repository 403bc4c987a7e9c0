/*
 * Builds small productions in memory, loads them through the fixture and checks the Project that
 * results: counts, record fields, links between entries and the progress reported on the way.
 * References to textures, materials, shaders, effects and effect lists are written as numbers
 * counted from 1, and the loader turns them into links to entries of the project's arrays. Texture
 * numbers run through one table shared by render targets and stored textures, so what a number
 * means depends on how many targets come first. Tests that create shaders must hand them back at
 * their end with release_shaders.
 */
#include <cstring>

#include "lightbake/environment.h"
#include "pack_test_support.h"
#include "render/material.h"
#include "render/render_target.h"
#include "render/stored_texture.h"
#include "render/surface.h"
#include "timeline/effect.h"

#include <platform/testing.h>

using namespace packwriter;

namespace {

const char* const kVertexShader = "vs_1_1\ndcl_position v0\nmov oPos, v0\n";
const char* const kPixelShader = "ps_1_1\nmov r0, v0\n";

// The five values are three texture references, the material reference and the built-in material
// number. A reference of 0 stays empty.
std::vector<Value> surface_naming(uint32_t texture, uint32_t material = 0) {
  return {word(texture), word(0), word(0), word(material), word(0)};
}

StoredTextureDesc tiny_texture(uint8_t grey) { return {1, 1, 4, {grey, grey, grey, 255}}; }

// The shaders a load created go back to the device (the player keeps its own to the end).
void release_shaders(const Project& p) {
  // A slot is null where the device refused the blob. The project keeps its pointers after the
  // release, so call this once, as the last step of a test.
  for (uint32_t i = 0; i < p.vertex_shader_count; ++i)
    if (p.vertex_shaders[i]) p.vertex_shaders[i]->Release();
  for (uint32_t i = 0; i < p.pixel_shader_count; ++i)
    if (p.pixel_shaders[i]) p.pixel_shaders[i]->Release();
}

}  // namespace

TEST_F(PackTest, LoadingBarStandsStillAndGrowsByKind) {
  ProductionDesc desc;
  desc.explicit_step = true;
  desc.progress_step = 0.25f;
  desc.render_targets = {{word(64), word(64), word(21), word(75)}};
  desc.stored_textures = {tiny_texture(1), tiny_texture(2)};
  // The shader, the surface and the effect list report no progress: the nine values expected below
  // are the start, one target, two textures, one material, two placeholders, the music and the
  // end.
  desc.vertex_shaders = {shader_blob(kVertexShader)};
  desc.materials = {plain_material()};
  desc.surfaces = {surface_naming(0)};
  desc.placeholders = 2;
  desc.music = {{0, {1, 2, 3}}};
  desc.effect_lists = {{clear_effect(0, 1)}};
  // A stored texture reports before it adds its step, so the two show 0 and 0.25, and their sum of
  // 0.5 first appears at the material.
  load(desc);
  // Start; render target at 0; stored textures at the value so far, then growing; the
  // material and both placeholders without growing; music; end.
  EXPECT_EQ(recorded_progress(), (std::vector<float>{0, 0, 0, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(project_->progress_step, 0.25f);
  release_shaders(*project_);
}

TEST_F(PackTest, HeaderCountsAndRecordsLoadInPlace) {
  ProductionDesc desc;
  desc.render_targets = {{word(320), word(240), word(21), word(75)}};
  desc.stored_textures = {{2, 1, 3, {1, 2, 3, 4, 5, 6}}};
  desc.vertex_shaders = {shader_blob(kVertexShader), shader_blob(kVertexShader)};
  desc.pixel_shaders = {shader_blob(kPixelShader)};
  MaterialDesc material = plain_material();
  material.header[0] = word(2);  // second vertex shader
  material.header[1] = word(1);
  // Place 9 of the header comes back as the flags, place 11 as source_index[1].
  material.header[9] = word(0x14);
  material.header[11] = word(5);
  material.lists[MATERIAL_VERTEX_LITERAL] = {{word(4), reals({1, 2, 3, 4})}};
  // Entries keep the order written here: register 7 stays entry 0 although 6 is the lower number.
  material.lists[MATERIAL_PIXEL_LITERAL] = {{word(7), reals({5, 6, 7, 8})}, {word(6), reals({0, 0, 0, 1})}};
  material.lists[MATERIAL_RENDER_STATES] = {{word(7), word(1)}};
  material.lists[MATERIAL_SAMPLER_STATES] = {{word(0), word(5), word(2)}};
  desc.materials = {material, plain_material()};
  desc.surfaces = {{word(1), word(2), word(0), word(2), word(31)}};
  desc.environments = {{word(1), word(16), word(128), real(2.5f), reals({1, 2, 3}), real(1), real(0.5f),
                        word(2), word(3), word(4), reals({0, 0, 0}), reals({5, 5, 5}), word(1)}};
  // The declared size of 4096 exceeds the 100 bytes of data, so byte 99 is the last one filled and
  // byte 100 is still zero.
  desc.music = {{4096, std::vector<uint8_t>(100, 0x4F)}};
  load(desc);

  Project& p = *project_;
  EXPECT_EQ(p.render_target_count, 1u);
  EXPECT_EQ(p.stored_texture_count, 1u);
  EXPECT_EQ(p.vertex_shader_count, 2u);
  EXPECT_EQ(p.pixel_shader_count, 1u);
  EXPECT_EQ(p.material_count, 2u);
  EXPECT_EQ(p.render_targets[0].width, 320u);
  EXPECT_EQ(p.render_targets[0].depth_format, 75u);

  const StoredTexture& st = p.stored_textures[0];
  EXPECT_EQ(st.components, 3u);
  const uint8_t stored[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(0, std::memcmp(st.pixels, stored, 6));

  const Material& m = p.materials[0];
  // Reference 2 counts from 1 and so gives index 1.
  EXPECT_EQ(m.vertex_shader.get(), &p.vertex_shaders[1]);
  EXPECT_EQ(m.pixel_shader.get(), &p.pixel_shaders[0]);
  EXPECT_EQ(m.flags, 0x14u);
  EXPECT_EQ(m.source_index[1], 5u);
  EXPECT_EQ(m.vertex_literal_count, 1u);
  EXPECT_EQ(m.vertex_literal[0].value[3], 4.0f);
  // Pixel literals share the vertex literals' streams and follow them.
  EXPECT_EQ(m.pixel_literal_count, 2u);
  EXPECT_EQ(m.pixel_literal[0].reg, 7u);
  EXPECT_EQ(m.pixel_literal[1].value[3], 1.0f);
  EXPECT_EQ(m.render_states[0].state, 7u);
  EXPECT_EQ(m.sampler_states[0].type, 5u);
  EXPECT_FALSE(p.materials[1].vertex_shader);

  const Surface& s = p.surfaces[0];
  // With one render target, number 1 is its colour texture and number 2 the first stored texture;
  // 0 gives an empty reference.
  EXPECT_EQ(s.texture[0].get(), &p.render_targets[0].colour);
  EXPECT_EQ(s.texture[1].get(), &p.stored_textures[0].texture);
  EXPECT_FALSE(s.texture[2]);
  EXPECT_EQ(s.material.get(), &p.materials[1]);
  EXPECT_EQ(s.builtin_material, 31u);

  const Environment& e = p.environments[0];
  EXPECT_EQ(e.enable, 1u);
  EXPECT_EQ(e.radius, 2.5f);
  EXPECT_EQ(e.centre.z, 3.0f);
  EXPECT_EQ(e.grid_count[2], 4u);
  EXPECT_EQ(e.grid_half_size.x, 5.0f);
  EXPECT_EQ(e.sky.get(), &p.render_targets[0].colour);

  // The buffer has the size of stream 287; the file fills its start.
  EXPECT_EQ(p.music[0].size, 4096u);
  EXPECT_EQ(p.music[0].data[99], 0x4F);
  EXPECT_EQ(p.music[0].data[100], 0);

  // Every stream was read to its end: the writer and the loader agree on the order.
  for (uint32_t i = 0; i < PACK_STREAM_COUNT; ++i) {
    // The cursors are globals, so this check has to run before anything else is read from a pack.
    EXPECT_EQ(g_pack_cursor[i], pack_byte(stream_end(i))) << "stream " << i;
  }
  release_shaders(p);
}

TEST_F(PackTest, TextureTableFillsWithRenderTargetsFirst) {
  ProductionDesc desc;
  desc.render_targets = {{word(8), word(8), word(21), word(75)}, {word(4), word(4), word(21), word(80)}};
  desc.stored_textures = {tiny_texture(9)};
  // Two targets take numbers 1 and 2, so the only stored texture is number 3, entry 2 of the
  // table.
  desc.surfaces = {surface_naming(1), surface_naming(3)};
  load(desc);
  Project& p = *project_;
  EXPECT_EQ(p.texture_table[0], &p.render_targets[0].colour);
  EXPECT_EQ(p.texture_table[1], &p.render_targets[1].colour);
  EXPECT_EQ(p.texture_table[2], &p.stored_textures[0].texture);
  // Three textures were loaded, so the entry after them stays null.
  EXPECT_EQ(p.texture_table[3], nullptr);
  EXPECT_EQ(p.surfaces[0].texture[0].get(), &p.render_targets[0].colour);
  EXPECT_EQ(p.surfaces[1].texture[0].get(), &p.stored_textures[0].texture);
}

TEST_F(PackTest, WithoutRenderTargetsReferenceOneNamesTheFirstTexture) {
  ProductionDesc desc;
  desc.stored_textures = {tiny_texture(1), tiny_texture(2)};
  // No target takes a place in the table here, so number 1 falls to the first stored texture.
  // Adding a target to a production shifts the number of each stored texture by one.
  desc.surfaces = {surface_naming(1)};
  load(desc);
  EXPECT_EQ(project_->surfaces[0].texture[0].get(), &project_->stored_textures[0].texture);
}

TEST_F(PackTest, ZeroCountsLeaveArraysEmpty) {
  // Even an empty production reports its start and its end. Arrays with a count of zero stay null,
  // so code that walks them must go by the count.
  load(ProductionDesc{});
  Project& p = *project_;
  EXPECT_EQ(p.texgens, nullptr);
  EXPECT_EQ(p.materials, nullptr);
  EXPECT_EQ(p.music, nullptr);
  EXPECT_EQ(p.vertex_shaders, nullptr);
  EXPECT_EQ(p.main_timeline.count, 0u);
  EXPECT_EQ(recorded_progress(), (std::vector<float>{0, 1}));
}

// Stream 201 holds every vertex shader, then every pixel shader; a blob the device
// refuses leaves its slot empty with a message, and loading goes on.
TEST_F(PackTest, ShaderBlobsCreateVertexThenPixelShaders) {
  // Messages left by earlier tests would count towards the single one expected below.
  platform::testing::clear_message_box_log();
  ProductionDesc desc;
  // The middle blob is pixel shader code in a vertex shader's place. Slot 1 stays null and the
  // third blob still lands in slot 2, so the shader numbers held by materials do not shift after a
  // refusal.
  desc.vertex_shaders = {shader_blob(kVertexShader), shader_blob(kPixelShader), shader_blob(kVertexShader)};
  desc.pixel_shaders = {shader_blob(kPixelShader)};
  load(desc);
  Project& p = *project_;
  EXPECT_NE(p.vertex_shaders[0], nullptr);
  EXPECT_EQ(p.vertex_shaders[1], nullptr);
  EXPECT_NE(p.vertex_shaders[2], nullptr);
  EXPECT_NE(p.pixel_shaders[0], nullptr);
  auto log = platform::testing::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Could not create vertex shader");
  EXPECT_EQ(log[0].caption, "ERROR");
  release_shaders(p);
}

// Effects of every list share one registry, the main timeline's last; children hang
// under the registry entry their parent index names, also one of an earlier list.
TEST_F(PackTest, EffectRegistrySpansListsAndTheMainTimeline) {
  ProductionDesc desc;
  // The first list fills registry entries 0 and 1, the second 2 and 3, the main timeline 4 and 5.
  // Parent 1 therefore means entry 0 in both lists, and parent 5 in the main timeline means entry
  // 4.
  desc.effect_lists = {{clear_effect(0, 10), clear_effect(1, 2, 1)}, {clear_effect(0, 5), clear_effect(0, 1, 1)}};
  desc.main_timeline = {clear_effect(2, 4), clear_effect(0, 1, 5)};
  load(desc);
  Project& p = *project_;
  ASSERT_EQ(p.effect_registry_count, 6u);
  EffectList& first = p.effect_lists[0];
  EffectList& second = p.effect_lists[1];
  // Only effects without a parent are items of a list; the other effect is reached through its
  // parent's children.
  ASSERT_EQ(first.count, 1u);
  ASSERT_EQ(second.count, 1u);
  EXPECT_EQ(first.items[0], p.effect_registry[0]);
  EXPECT_EQ(first.items[0]->child_count, 2u) << "the second list's child names the first list's effect";
  EXPECT_EQ(first.items[0]->children[0], p.effect_registry[1]);
  EXPECT_EQ(first.items[0]->children[1], p.effect_registry[3]);
  EXPECT_EQ(second.items[0], p.effect_registry[2]);
  ASSERT_EQ(p.main_timeline.count, 1u);
  EXPECT_EQ(p.main_timeline.items[0], p.effect_registry[4]);
  EXPECT_EQ(p.effect_registry[4]->children[0], p.effect_registry[5]);
  EXPECT_EQ(p.effect_registry[4]->start, 2.0f);
}

TEST_F(PackTest, EffectsReadTheirBlockTracksAndModulators) {
  EffectDesc e = clear_effect(0.5f, 3);
  // The second track writes one float at offset 24, the last four bytes of the 28-byte parameter
  // block. It has no keys, yet it still counts as a track.
  e.tracks = {CurveDesc{4, 0, 1, 0, {{0, 3, 0, 0, 0, {1, 0, 0, 1}}}}, CurveDesc{1, 0, 2, 24, {}}};
  e.modulators = {ModulatorDesc{0x3, 7, 0.5f, 2.0f, 3, 4}};
  EffectDesc list_instance;
  list_instance.type = 2;
  list_instance.params = {real(1.5f), word(1)};
  list_instance.end = 1;
  ProductionDesc desc;
  // One list without effects is enough, since the instance only needs an entry to refer to.
  desc.effect_lists = {{}};
  desc.main_timeline = {e, list_instance};
  load(desc);
  Effect* fx = project_->main_timeline.items[0];
  EXPECT_EQ(fx->type, 6u);
  EXPECT_EQ(fx->param_bytes, 28u);
  float colour[4];
  std::memcpy(colour, fx->base_params, 16);
  EXPECT_EQ(colour[2], 0.3f);
  // After loading, the working parameters equal the base parameters byte for byte.
  EXPECT_EQ(0, std::memcmp(fx->params, fx->base_params, 28));
  EXPECT_EQ(fx->track_mask, 0x3u);
  EXPECT_EQ(fx->track_count, 2u);
  EXPECT_EQ(fx->tracks[0].dimension, 4u);
  EXPECT_EQ(fx->tracks[0].key_value_row(0)[3], 1.0f);
  EXPECT_EQ(fx->tracks[1].target_offset, 24u);
  ASSERT_EQ(fx->modulator_count, 1u);
  EXPECT_EQ(fx->modulators[0].seed, 7u);
  EXPECT_EQ(fx->modulators[0].noise.persistence, 0.5f);
  EXPECT_EQ(fx->modulators[0].noise.frequency, 2.0f);
  EXPECT_EQ(fx->modulators[0].noise.octaves, 3u);

  Effect* li = project_->main_timeline.items[1];
  Ref<EffectList> list;
  // The list number 1 sits after the 4-byte float and has become a Ref in place. Copying four
  // bytes relies on a Ref being exactly that wide.
  std::memcpy(&list, li->params + 4, 4);
  EXPECT_EQ(list.get(), &project_->effect_lists[0]);
}

/*
 * Checks the renderer's records from source text to loaded objects: render targets, stored
 * textures, shaders, materials and surfaces. One source holding every kind is parsed, loaded
 * through the PackTest base and compared field by field with the resulting Project. The other
 * tests stay at the parser, comparing shaders read from files with the same text inline and
 * matching the messages for malformed lines. All of them share a fixture that writes a small pixel
 * file and supplies its path as the variable PIXELS.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "render/material.h"
#include "render/render_target.h"
#include "render/stored_texture.h"
#include "render/surface.h"
#include "tests/pack/pack_test_support.h"
#include "tools/packwriter/production_source.h"

using namespace packwriter;

namespace {

// References count from 1, with 0 for none. The texture table puts the render target first, so the
// stored textures are entries 2 and 3. A surface line gives three textures, a material and a
// built-in material: the first surface uses textures 2 and 1 with material 1, the second only
// texture 3 and built-in material 7.
const char* const kSource = R"(# every renderer record
render_target 32 16 21 75
stored_texture 2 1 3 : 0x10 0x20 0x30 1 2 3
stored_texture 1 1 4 ${PIXELS}
vertex_shader
  vs_1_1
  dcl_position v0
  m4x4 oPos, v0, c0   // code 2 goes to c0
end
pixel_shader
  ps_1_1
  mov r0, c1
end
material vs 1 ps 1 flags 0x14 sources 1 14 0 9
  vertex_auto 0 2
  vertex_literal 4 1.0 2.0 3.0 0.5
  pixel_auto 2 13
  pixel_literal 1 0.25 0.5 0.75 1.0
  pixel_literal 3 0 0 0 1
  render_state 7 1
  texture_stage 0 1 4
  sampler 0 5 2
  sampler 1 6 2
end
material
end
surface 2 1 0 1 0
surface 0 0 3 0 7
)";

class RenderSourceTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    pixels_ = std::string(QV_BINARY_DIR) + "/render_source_pixels.bin";
    // The length is passed and the stream is binary, so exactly these four bytes are written: one
    // texel of the 1 x 1 x 4 texture.
    std::ofstream(pixels_, std::ios::binary).write("\x40\x50\x60\x70", 4);
  }
  ProductionDesc parse(const std::string& source) { return parse_production(source, {{"PIXELS", pixels_}}); }
  // Returns the message of the exception that the source must cause. Accepted source is recorded
  // as a failure without ending the test, so the remaining cases still run.
  std::string error(const std::string& source) {
    try {
      parse(source);
    } catch (const std::exception& e) {
      return e.what();
    }
    ADD_FAILURE() << "accepted: " << source;
    return "";
  }
  std::string pixels_;
};

TEST_F(RenderSourceTest, EveryRecordKindRoundTripsThroughThePack) {
  load(parse(kSource));
  Project& p = *project_;
  ASSERT_EQ(p.render_target_count, 1u);
  EXPECT_EQ(p.render_targets[0].height, 16u);
  EXPECT_EQ(p.render_targets[0].colour_format, 21u);
  EXPECT_NE(p.render_targets[0].depth.surface, nullptr);

  ASSERT_EQ(p.stored_texture_count, 2u);
  EXPECT_EQ(p.stored_textures[0].pixels[2], 0x30);
  EXPECT_EQ(p.stored_textures[1].components, 4u);
  EXPECT_EQ(p.stored_textures[1].pixels[3], 0x70);
  uint32_t* level = p.stored_textures[1].texture.lock(0);
  ASSERT_NE(level, nullptr);
  // The file's bytes 40 50 60 70 are red, green, blue and alpha; the texel packs alpha on top,
  // then red, green and blue, giving 70 40 50 60.
  EXPECT_EQ(level[0], 0x70405060u);
  p.stored_textures[1].texture.unlock();

  ASSERT_EQ(p.vertex_shader_count, 1u);
  ASSERT_EQ(p.pixel_shader_count, 1u);
  EXPECT_NE(p.vertex_shaders[0], nullptr);
  EXPECT_NE(p.pixel_shaders[0], nullptr);

  ASSERT_EQ(p.material_count, 2u);
  const Material& m = p.materials[0];
  // A material refers to the project's slot for the shader, not to the shader itself, so the
  // slot's address is what has to match.
  EXPECT_EQ(m.vertex_shader.get(), &p.vertex_shaders[0]);
  EXPECT_EQ(m.pixel_shader.get(), &p.pixel_shaders[0]);
  EXPECT_EQ(m.flags, 0x14u);
  EXPECT_EQ(m.source_index[1], 14u);
  EXPECT_EQ(m.source_index[3], 9u);
  EXPECT_EQ(m.vertex_auto_count, 1u);
  EXPECT_EQ(m.vertex_auto[0].code, 2u);
  EXPECT_EQ(m.vertex_literal[0].reg, 4u);
  EXPECT_EQ(m.vertex_literal[0].value[3], 0.5f);
  EXPECT_EQ(m.pixel_auto[0].code, 13u);
  EXPECT_EQ(m.pixel_literal_count, 2u);
  EXPECT_EQ(m.pixel_literal[0].value[0], 0.25f);
  EXPECT_EQ(m.pixel_literal[1].reg, 3u);
  EXPECT_EQ(m.render_states[0].state, 7u);
  EXPECT_EQ(m.texture_stage_states[0].value, 4u);
  EXPECT_EQ(m.sampler_state_count, 2u);
  EXPECT_EQ(m.sampler_states[1].sampler, 1u);
  const Material& empty = p.materials[1];
  EXPECT_FALSE(empty.vertex_shader);
  // The counts and flags are unsigned, so one sum of zero stands for all three being zero.
  EXPECT_EQ(empty.render_state_count + empty.vertex_auto_count + empty.flags, 0u);

  ASSERT_EQ(p.surface_count, 2u);
  // Entry 2 less the one render target is the first stored texture.
  EXPECT_EQ(p.surfaces[0].texture[0].get(), &p.stored_textures[0].texture);
  EXPECT_EQ(p.surfaces[0].texture[1].get(), &p.render_targets[0].colour);
  EXPECT_EQ(p.surfaces[0].material.get(), &p.materials[0]);
  EXPECT_EQ(p.surfaces[1].texture[2].get(), &p.stored_textures[1].texture);
  EXPECT_EQ(p.surfaces[1].builtin_material, 7u);
  p.vertex_shaders[0]->Release();
  p.pixel_shaders[0]->Release();
}

// Shaders read from files assemble as the same text given inline: a relative path from the
// folder of the file the line is in (an included file's own), an absolute path as it is.
TEST_F(RenderSourceTest, ShaderFilesAssembleAsTheirTextInline) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/render_source_shaders/";
  std::filesystem::create_directories(dir + "rooms/shaders");
  const char* const vertex = "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n";
  const char* const pixel = "ps_1_1\nmov r0, c1\n";
  std::ofstream(dir + "rooms/shaders/wave.vsh") << vertex;
  std::ofstream(dir + "tint.psh") << pixel;
  std::ofstream(dir + "rooms/room.txt") << "vertex_shader shaders/wave.vsh\n";
  // production.txt is never created; only its folder matters, as the start for rooms/room.txt. The
  // shader path in room.txt then starts from rooms, while tint.psh is given by its full path.
  const ProductionDesc from_files = parse_production(
      "include rooms/room.txt\npixel_shader " + dir + "tint.psh\n", {}, dir + "production.txt");
  const ProductionDesc inline_text =
      parse(std::string("vertex_shader\n") + vertex + "end\npixel_shader\n" + pixel + "end\n");
  ASSERT_EQ(from_files.vertex_shaders.size(), 1u);
  ASSERT_EQ(from_files.pixel_shaders.size(), 1u);
  // Compares the assembled shaders, so a file and its inline text must give identical results.
  EXPECT_EQ(from_files.vertex_shaders[0], inline_text.vertex_shaders[0]);
  EXPECT_EQ(from_files.pixel_shaders[0], inline_text.pixel_shaders[0]);

  // The fault is on the second line of the shader, since q0 is not a register.
  std::ofstream(dir + "broken.vsh") << "vs_1_1\nmov oPos, q0\n";
  const std::string missing = error("vertex_shader " + dir + "none.vsh");
  EXPECT_NE(missing.find("line 1: cannot read " + dir + "none.vsh"), std::string::npos) << missing;
  const std::string broken = error("\npixel_shader " + dir + "broken.vsh");
  EXPECT_NE(broken.find("line 2: shader " + dir + "broken.vsh: line 2"), std::string::npos) << broken;
}

TEST_F(RenderSourceTest, MalformedLinesNameTheirLine) {
  struct Case {
    std::string source;
    const char* message;
  } cases[] = {
      {"stored_texture 2 2 3 : 1 2 3", "line 1: a stored texture of 2 x 2 x 3 takes that many bytes, not 3"},
      {"stored_texture 1 1 1 : 256", "line 1: not a byte: 256"},
      {"vertex_shader\n  vs_1_1\n  mov oPos, q0\nend", "line 4: shader: line 2"},
      {"pixel_shader\n  ps_1_1\n", "end of source: a shader or material without its end"},
      {"material\n  effect 6 0 1", "line 2: a material holds only its lists up to end, not effect"},
      {"material\n  sampler 0 5", "line 2: a malformed sampler line"},
      {"material vs", "line 1: vs needs 1 value(s)"},
      {"material shine 3", "line 1: a material takes vs, ps, flags and sources, not shine"},
      {"render_state 7 1", "line 1: unknown line"},
      {"surface 1 2 3", "line 1: unknown line"},
  };
  for (const Case& c : cases) {
    std::string e = error(c.source);
    // Only part of the message is matched, so the wording that follows, such as the assembler's
    // own explanation, may change freely.
    EXPECT_NE(e.find(c.message), std::string::npos) << c.source << "\n -> " << e;
  }
}

}  // namespace

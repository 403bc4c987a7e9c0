// The production source's lines for the renderer's records:
//
//   render_target WIDTH HEIGHT COLOUR_FORMAT DEPTH_FORMAT     Direct3D format numbers
//   stored_texture WIDTH HEIGHT COMPONENTS FILE               raw pixels, rows from the top
//   stored_texture WIDTH HEIGHT COMPONENTS : BYTE BYTE ...
//   vertex_shader | pixel_shader                              assembly lines up to "end"
//   vertex_shader FILE | pixel_shader FILE                    assembly in FILE (a path from
//                                                             the folder of the line's file)
//   material [vs N] [ps N] [flags F] [sources S0 S1 S2 S3]    shaders 1-based, 0 none
//     vertex_auto REG CODE          pixel_auto REG CODE
//     vertex_literal REG X Y Z W    pixel_literal REG X Y Z W
//     render_state STATE VALUE      texture_stage STAGE TYPE VALUE    sampler SAMPLER TYPE VALUE
//   end
//   surface TEXTURE TEXTURE TEXTURE MATERIAL BUILTIN          1-based references, 0 for none
//
// Shaders are numbered by kind in source order; textures as the texture table holds them.
#pragma once

#include <string>
#include <vector>

#include "tools/packwriter/pack_writer.h"

namespace packwriter {

class RenderSource {
 public:
  // Inside a shader, every line is assembly until "end".
  bool takes_raw_lines() const { return block_ == Block::VertexShader || block_ == Block::PixelShader; }
  void raw_line(const std::string& line, ProductionDesc& p);
  // Inside a material, every line is one of its lists until "end".
  bool in_material() const { return block_ == Block::Material; }
  // Takes a line of the forms above (throwing on a malformed one); false for another line.
  // `folder` is that of the file the line is in ("" or ending in '/').
  bool line(const std::vector<std::string>& tokens, const std::string& body, const std::string& folder,
            ProductionDesc& p);
  // Throws when a shader or material is left open.
  void finish() const;

 private:
  enum class Block { None, VertexShader, PixelShader, Material };
  Block block_ = Block::None;
  std::string assembly_;
};

}  // namespace packwriter

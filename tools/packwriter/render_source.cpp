/*
 * Reads the production lines that describe render targets, stored textures, shaders, materials and
 * surfaces, and appends the results to a ProductionDesc. Most are complete in one line, but an
 * inline shader or a material opens a block that lasts until its end line, and block_ remembers
 * which one is open. The caller must ask takes_raw_lines and in_material before each line, to
 * choose between raw_line and line. Assembly gathers in assembly_ and becomes a shader at end,
 * while a material is added at once and filled by the lines after it. finish must be called after
 * the last line to catch an open block.
 */
#include "tools/packwriter/render_source.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include "render/material.h"
#include "tools/packwriter/source_files.h"
#include "tools/shader_asm/assembler.h"

namespace packwriter {
namespace {

// Negative values down to -2147483648 are kept as their 32-bit pattern, so -1 gives 0xFFFFFFFF.
// Hex and octal prefixes work as well, and trailing characters are refused.
uint32_t number(const std::string& t) {
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 0);
  if (t.empty() || *end || v < -2147483648LL || v > 0xFFFFFFFFLL) throw std::runtime_error("not an integer: " + t);
  return static_cast<uint32_t>(v);
}

float real_number(const std::string& t) {
  char* end = nullptr;
  float v = std::strtof(t.c_str(), &end);
  if (t.empty() || *end) throw std::runtime_error("not a number: " + t);
  return v;
}

// `from` names where the assembly came from in an error: "shader" or "shader FILE".
std::vector<uint8_t> assembled(const std::string& source, const std::string& from = "shader") {
  shader_asm::Result r = shader_asm::assemble(source);
  if (!r.ok) throw std::runtime_error(from + ": " + r.error);
  // Each token fills four bytes, copied in the machine's own byte order.
  std::vector<uint8_t> bytes(4 * r.tokens.size());
  std::memcpy(bytes.data(), r.tokens.data(), bytes.size());
  return bytes;
}

// A material list line: its list and how many numbers it takes (a literal's four floats last).
struct ListLine {
  MaterialList list;
  size_t integers;
  bool literal;
};
const std::map<std::string, ListLine>& list_lines() {
  static const std::map<std::string, ListLine> lines = {
      {"vertex_auto", {MATERIAL_VERTEX_AUTO, 2, false}},
      {"pixel_auto", {MATERIAL_PIXEL_AUTO, 2, false}},
      {"vertex_literal", {MATERIAL_VERTEX_LITERAL, 1, true}},
      {"pixel_literal", {MATERIAL_PIXEL_LITERAL, 1, true}},
      {"render_state", {MATERIAL_RENDER_STATES, 2, false}},
      {"texture_stage", {MATERIAL_TEXTURE_STAGE_STATES, 3, false}},
      {"sampler", {MATERIAL_SAMPLER_STATES, 3, false}},
  };
  return lines;
}

// The material header's slots: shaders first, then flags and the four sources.
constexpr size_t VERTEX_SHADER_SLOT = 0, PIXEL_SHADER_SLOT = 1, FLAGS_SLOT = 9, FIRST_SOURCE_SLOT = 10;

MaterialDesc material_header(const std::vector<std::string>& t) {
  MaterialDesc m;
  m.header.assign(MATERIAL_HEADER_FIELDS.count, word(0));
  for (size_t i = 1; i < t.size();) {
    const std::string& key = t[i];
    size_t values = key == "sources" ? 4 : 1;
    // The last value sits at i + values and has to be inside t. For "material sources 1 2 3", i is
    // 1 and 1 + 4 is not below 5, so the line is refused before t is read past its end.
    if (i + values >= t.size()) {
      throw std::runtime_error(key + " needs " + std::to_string(values) + " value(s)");
    }
    if (key == "vs") {
      m.header[VERTEX_SHADER_SLOT] = word(number(t[i + 1]));
    } else if (key == "ps") {
      m.header[PIXEL_SHADER_SLOT] = word(number(t[i + 1]));
    } else if (key == "flags") {
      m.header[FLAGS_SLOT] = word(number(t[i + 1]));
    } else if (key == "sources") {
      for (size_t s = 0; s < 4; ++s) m.header[FIRST_SOURCE_SLOT + s] = word(number(t[i + 1 + s]));
    } else {
      throw std::runtime_error("a material takes vs, ps, flags and sources, not " + key);
    }
    // Steps over the key and its values. Keys may come in any order, and a repeated key overwrites
    // the earlier value.
    i += 1 + values;
  }
  return m;
}

}  // namespace

// Call this only while takes_raw_lines() is true: the choice of list at end takes any block other
// than VertexShader for a pixel shader. Assembly happens at end, so a mistake inside the shader is
// reported against the end line.
void RenderSource::raw_line(const std::string& line, ProductionDesc& p) {
  std::istringstream in(line);
  std::string first;
  if (in >> first && first == "end") {
    std::string rest;
    if (in >> rest) throw std::runtime_error("end takes nothing after it");
    (block_ == Block::VertexShader ? p.vertex_shaders : p.pixel_shaders).push_back(assembled(assembly_));
    assembly_.clear();
    block_ = Block::None;
    return;
  }
  assembly_ += line;
  // Puts back the line break that was lost when the source was split, so that the assembler sees
  // separate lines.
  assembly_ += '\n';
}

// t must hold at least one word. With a material open, a line that is not one of its lists throws
// rather than returning false, so it never reaches another reader.
bool RenderSource::line(const std::vector<std::string>& t, const std::string& body, const std::string& folder,
                        ProductionDesc& p) {
  const std::string& what = t[0];
  if (block_ == Block::Material) {
    if (what == "end" && t.size() == 1) {
      block_ = Block::None;
      return true;
    }
    auto it = list_lines().find(what);
    if (it == list_lines().end()) throw std::runtime_error("a material holds only its lists up to end, not " + what);
    const ListLine& l = it->second;
    if (t.size() != 1 + l.integers + (l.literal ? 4 : 0)) throw std::runtime_error("a malformed " + what + " line");
    std::vector<Value> entry;
    for (size_t i = 0; i < l.integers; ++i) entry.push_back(word(number(t[1 + i])));
    if (l.literal) {
      // The fixed positions 2 to 5 hold because both literal forms have exactly one integer, the
      // register, before the floats. All four go into a single value.
      entry.push_back(reals({real_number(t[2]), real_number(t[3]), real_number(t[4]), real_number(t[5])}));
    }
    p.materials.back().lists[l.list].push_back(std::move(entry));
    return true;
  }
  if (what == "render_target" && t.size() == 5) {
    p.render_targets.push_back({word(number(t[1])), word(number(t[2])), word(number(t[3])), word(number(t[4]))});
  } else if (what == "stored_texture" && (t.size() == 5 || t.size() == 4)) {
    StoredTextureDesc s{number(t[1]), number(t[2]), number(t[3]), {}};
    if (t.size() == 5) {
      s.pixels = read_source_file(t[4]);
    } else {
      std::istringstream in(body);
      std::string b;
      while (in >> b) {
        uint32_t v = number(b);
        // A negative number has become a huge unsigned one by now, so this one comparison refuses
        // it too.
        if (v > 255) throw std::runtime_error("not a byte: " + b);
        s.pixels.push_back(static_cast<uint8_t>(v));
      }
    }
    // Widening the first factor makes the product 64-bit: 65536 x 65536 x 1 gives 4294967296
    // instead of wrapping to 0 and matching an empty texture.
    if (s.pixels.size() != uint64_t{s.width} * s.height * s.components) {
      throw std::runtime_error("a stored texture of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                               " x " + std::to_string(s.components) + " takes that many bytes, not " +
                               std::to_string(s.pixels.size()));
    }
    p.stored_textures.push_back(std::move(s));
  } else if ((what == "vertex_shader" || what == "pixel_shader") && t.size() == 1) {
    // Nothing is added yet; raw_line appends the shader at its end, so that is where it gets its
    // number.
    block_ = what == "vertex_shader" ? Block::VertexShader : Block::PixelShader;
  } else if ((what == "vertex_shader" || what == "pixel_shader") && t.size() == 2) {
    const std::string path = path_in_folder(folder, t[1]);
    const std::vector<uint8_t> text = read_source_file(path);
    (what == "vertex_shader" ? p.vertex_shaders : p.pixel_shaders)
        .push_back(assembled(std::string(text.begin(), text.end()), "shader " + path));
  } else if (what == "material") {
    // Added before its end so that the list lines can go to materials.back().
    p.materials.push_back(material_header(t));
    block_ = Block::Material;
  } else if (what == "surface" && t.size() == 6) {
    std::vector<Value> fields;
    for (size_t i = 1; i < 6; ++i) fields.push_back(word(number(t[i])));
    p.surfaces.push_back(std::move(fields));
  } else {
    return false;
  }
  return true;
}

void RenderSource::finish() const {
  if (block_ != Block::None) throw std::runtime_error("a shader or material without its end");
}

}  // namespace packwriter

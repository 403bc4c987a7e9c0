/*
 * Serializes a described production into a pack: many byte streams, each only ever appended to,
 * joined behind a table of their sizes. The write_* functions walk the description and pass each
 * record to PackWriter::record, which takes the type and stream of every field from a descriptor
 * and leaves the encoding to field. Since a stream carries no marks between records, the order of
 * writes within one stream is part of the format, while writes to different streams may interleave
 * freely. Values that cannot be encoded throw, and a writer that has thrown may already hold part
 * of a record, so it should be dropped.
 */
#include "tools/packwriter/pack_writer.h"

#include <bit>
#include <cstring>

#include "lightbake/environment.h"
#include "pack/project.h"
#include "render/material.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "scene/scene.h"
#include "texgen/texgen.h"
#include "timeline/effect_factory.h"

namespace packwriter {

uint32_t float_bits(float v) { return std::bit_cast<uint32_t>(v); }
// Value's members are, in order, words, text and bytes; the positional initializers here and below
// depend on that order.
Value word(uint32_t v) { return Value{{v}, {}, {}}; }
Value real(float v) { return word(float_bits(v)); }
Value words(std::initializer_list<uint32_t> v) { return Value{std::vector<uint32_t>(v), {}, {}}; }
Value reals(std::initializer_list<float> v) {
  Value out;
  for (float f : v) out.words.push_back(float_bits(f));
  return out;
}
Value text(std::string s) { return Value{{}, std::move(s), {}}; }
// Flattens the points to x y z x y z, the layout a type 18 field expects.
Value points(const std::vector<std::array<float, 3>>& list) {
  Value out;
  for (const auto& p : list) {
    for (float f : p) out.words.push_back(float_bits(f));
  }
  return out;
}
Value blob(std::vector<uint8_t> bytes) { return Value{{}, {}, std::move(bytes)}; }
// For fields of type 15, which take up a place in the descriptor but write no bytes.
Value none() { return Value{}; }

void PackWriter::put_bytes(uint32_t stream, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // at() throws std::out_of_range for a stream index past the table instead of writing outside it.
  streams_.at(stream).insert(streams_.at(stream).end(), p, p + size);
}

void PackWriter::put_uint(uint32_t stream, uint32_t value, uint32_t bytes) {
  // The width test comes first because shifting a 32-bit value by 32 is undefined. In one byte,
  // 255 passes and 300 throws, as 300 >> 8 is 1; a negative number stored as 0xFFFFFFFF fits only
  // in four bytes.
  if (bytes < 4 && (value >> (8 * bytes)) != 0) {
    throw std::invalid_argument("value " + std::to_string(value) + " does not fit in " +
                                std::to_string(bytes) + " bytes (stream " + std::to_string(stream) + ")");
  }
  // Low byte first whatever the host's byte order: 0x1234 in two bytes becomes 34 12.
  for (uint32_t i = 0; i < bytes; ++i) streams_.at(stream).push_back(uint8_t(value >> (8 * i)));
}

void PackWriter::put_blob(uint32_t stream, const void* data, uint32_t size) {
  // The length goes on the same stream as the bytes, directly before them, so blobs can follow one
  // another there.
  put_u32(stream, size);
  put_bytes(stream, data, size);
}

namespace {

// Runs before a field's words are indexed or written, so a value of the wrong shape adds nothing
// to the stream.
void expect_words(const Value& v, size_t n, uint32_t type) {
  if (v.words.size() != n) {
    throw std::invalid_argument("field type " + std::to_string(type) + " takes " + std::to_string(n) +
                                " words, got " + std::to_string(v.words.size()));
  }
}

}  // namespace

// The type alone sets the width and the number of words; floats arrive as their bits and need no
// case of their own. Types that share a case are encoded alike.
void PackWriter::field(uint32_t type, uint32_t stream, const Value& v) {
  switch (type) {
    case 0: case 1: case 4:
    case 14: case 16: case 17: case 19: case 20: case 21: case 22: case 23: case 24: case 25:
    case 28: case 29: case 30: case 31:
      expect_words(v, 1, type);
      put_u32(stream, v.words[0]);
      break;
    case 2: case 6:
      expect_words(v, 1, type);
      put_u16(stream, v.words[0]);
      break;
    case 3: case 7:
      expect_words(v, 1, type);
      put_u8(stream, v.words[0]);
      break;
    case 5:
      expect_words(v, 1, type);
      // Three bytes, so the largest value is 0xFFFFFF.
      put_uint(stream, v.words[0], 3);
      break;
    case 8: case 12:
      expect_words(v, 4, type);
      for (uint32_t w : v.words) put_u32(stream, w);
      break;
    case 9:
      expect_words(v, 3, type);
      for (uint32_t w : v.words) put_u32(stream, w);
      break;
    case 10:
      expect_words(v, 3, type);
      for (uint32_t w : v.words) put_uint(stream, w, 3);
      break;
    case 11:
      expect_words(v, 3, type);
      for (uint32_t w : v.words) put_u16(stream, w);
      break;
    case 13:
      // The terminating NUL is the only end mark, so one inside the text would cut the string
      // short and shift everything after it on the stream.
      if (v.text.find('\0') != std::string::npos) throw std::invalid_argument("a string holds a NUL");
      put_bytes(stream, v.text.c_str(), v.text.size() + 1);
      break;
    case 15:
      break;
    case 18:
      // The point count is stored in one byte, hence the limit of 255. Six words give a count of 2
      // followed by 24 bytes; an empty list is just a 0 byte.
      if (v.words.size() % 3 != 0 || v.words.size() / 3 > 255) {
        throw std::invalid_argument("a point list takes up to 255 points of three words");
      }
      put_u8(stream, static_cast<uint32_t>(v.words.size() / 3));
      for (uint32_t w : v.words) put_u32(stream, w);
      break;
    case 26:
      put_blob(stream, v.bytes.data(), static_cast<uint32_t>(v.bytes.size()));
      break;
    default:
      throw std::invalid_argument("field type " + std::to_string(type) + " is not written as a field");
  }
}

// The i-th value goes with the i-th type and stream of the descriptor, so values must be listed in
// descriptor order. The count is checked first because the loop indexes both by d.count.
void PackWriter::record(const FieldDescriptor& d, std::span<const Value> values) {
  if (values.size() != d.count) {
    throw std::invalid_argument("a record of " + std::to_string(d.count) + " fields got " +
                                std::to_string(values.size()) + " values");
  }
  for (uint32_t i = 0; i < d.count; ++i) field(d.types[i], d.streams[i], values[i]);
}

std::vector<uint8_t> PackWriter::finish() const {
  std::vector<uint8_t> out;
  // Every stream gets a table entry, even an empty one, so the table has a fixed length and a
  // stream's start is the sum of the sizes before it. With sizes 3, 0 and 5, the third stream
  // begins 3 bytes after the table.
  for (const auto& s : streams_) {
    uint32_t size = static_cast<uint32_t>(s.size());
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(size >> (8 * i)));
  }
  for (const auto& s : streams_) out.insert(out.end(), s.begin(), s.end());
  return out;
}

void write_curve(PackWriter& w, const CurveDesc& curve) {
  const Value header[] = {word(curve.dimension), word(static_cast<uint32_t>(curve.keys.size())),
                          word(curve.unused), word(curve.after_end_mode), word(curve.target_offset)};
  w.record(CURVE_HEADER_FIELDS, header);
  // Keys follow the header in list order, each as its fixed fields and then its channel values.
  // The values lie outside the key descriptor because their number depends on the curve's
  // dimension.
  for (const CurveKeyDesc& key : curve.keys) {
    const Value fields[] = {real(key.time), word(key.type), real(key.tension), real(key.continuity),
                            real(key.bias)};
    w.record(CURVE_KEY_FIELDS, fields);
    // The header states the dimension once for all keys, so a key with more or fewer values would
    // misalign every later value on that stream.
    if (key.values.size() != curve.dimension) throw std::invalid_argument("a key needs one value per channel");
    for (float v : key.values) w.put_u32(CURVE_VALUE_STREAM, float_bits(v));
  }
}

namespace {

void write_filters(PackWriter& w, const std::vector<TexGenFilterDesc>& filters) {
  // Written even when there are no filters, as a 0. The one-byte count limits an op to 255
  // filters.
  w.put_u8(105, static_cast<uint32_t>(filters.size()));
  for (const TexGenFilterDesc& f : filters) {
    // The type indexes the descriptor table on the next lines, so it has to be bounded first; ops,
    // shapes, primitives and modifiers get the same test.
    if (f.type >= TEXGEN_FILTER_TYPES) throw std::invalid_argument("unknown filter type");
    w.put_u8(109, f.type);
    w.record(g_texgen_filter_fields[f.type].fields, f.params);
  }
}

// Writes no count of its own: a layer's count comes from write_texgen, a group's from the group
// op's parameters. A group's nested ops come out complete, with their own filters, before the
// group's filters, and this order must hold because all levels share the same streams.
void write_ops(PackWriter& w, const std::vector<TexGenOpDesc>& ops) {
  for (const TexGenOpDesc& op : ops) {
    if (op.type >= TEXGEN_OP_TYPES) throw std::invalid_argument("unknown op type");
    w.put_u8(107, op.type);
    w.put_u8(111, op.mode);
    w.put_u32(129, op.tint);
    std::vector<Value> params = op.params;
    // The count is filled in only when no parameters are given. Parameters supplied by the caller
    // are written as they stand, so their count must match the shapes or nested ops that follow.
    if (params.empty() && op.type == TEXGEN_OP_SHAPES) params = {word(static_cast<uint32_t>(op.shapes.size()))};
    if (params.empty() && op.type == TEXGEN_OP_GROUP) params = {word(static_cast<uint32_t>(op.ops.size()))};
    w.record(g_texgen_op_fields[op.type].fields, params);
    for (const TexGenShapeDesc& shape : op.shapes) {
      if (shape.type >= TEXGEN_SHAPE_TYPES) throw std::invalid_argument("unknown shape type");
      w.put_u8(108, shape.type);
      w.record(g_texgen_shape_fields[shape.type].fields, shape.params);
    }
    write_ops(w, op.ops);
    write_filters(w, op.filters);
  }
}

}  // namespace

void write_texgen(PackWriter& w, const TexGenDesc& t) {
  const Value header[] = {word(t.width),        word(t.height),       word(static_cast<uint32_t>(t.layers.size())),
                          word(t.output_layer), word(t.alpha_layer), word(t.detail_layer)};
  w.record(TEXGEN_HEADER_FIELDS, header);
  for (const TexGenLayerDesc& layer : t.layers) {
    // One byte holds the op count, so a layer with more than 255 ops is refused.
    w.put_u8(103, static_cast<uint32_t>(layer.ops.size()));
    w.put_u8(106, layer.format);
    write_ops(w, layer.ops);
  }
}

void write_scene(PackWriter& w, const SceneDesc& s) {
  const Value header[] = {word(static_cast<uint32_t>(s.objects.size())), word(static_cast<uint32_t>(s.meshes.size())),
                          word(s.environment)};
  w.record(SCENE_FIELDS, header);
  for (const auto& object : s.objects) w.record(SCENE_OBJECT_FIELDS, object);
  for (const MeshDesc& m : s.meshes) {
    // Checked here because the three entries are indexed just below, before record could compare
    // any counts.
    if (m.transform.size() != 3) throw std::invalid_argument("a mesh takes position, scale and rotation");
    if (m.kind >= PRIMITIVE_KIND_COUNT) throw std::invalid_argument("unknown primitive kind");
    const Value fields[] = {word(m.owner_index), m.transform[0], m.transform[1], m.transform[2], word(m.kind),
                            word(static_cast<uint32_t>(m.modifiers.size())),
                            word(static_cast<uint32_t>(m.submeshes.size()))};
    w.record(MESH_FIELDS, fields);
    // The kind written in the mesh fields selects this descriptor, so the number and types of the
    // parameters change from mesh to mesh.
    w.record(g_primitive_param_types[m.kind], m.params);
    for (const ModifierDesc& mod : m.modifiers) {
      if (mod.kind >= MODIFIER_KIND_COUNT) throw std::invalid_argument("unknown modifier kind");
      w.put_u8(MODIFIER_KIND_STREAM, mod.kind);
      w.record(g_modifier_param_types[mod.kind], mod.params);
    }
    // Modifiers come before submeshes, and both counts are already in the mesh fields above.
    for (const auto& submesh : m.submeshes) w.record(SUBMESH_FIELDS, submesh);
  }
}

void write_effect(PackWriter& w, const EffectDesc& e) {
  // The effect type supplies the descriptor for its parameters; an unknown type has none and is
  // refused before anything is written.
  const EffectTypeInfo* info = effect_type_info(e.type);
  if (!info) throw std::invalid_argument("unknown effect type " + std::to_string(e.type));
  if (e.tracks.size() > EFFECT_MAX_LOADED || e.modulators.size() > EFFECT_MAX_LOADED) {
    throw std::invalid_argument("an effect holds at most 32 tracks and 32 modulators");
  }
  w.put_u16(210, e.type);
  w.record(FieldDescriptor{info->types, info->streams, info->field_count}, e.params);
  // One mask bit per stored track or modulator, from bit 0 up.
  auto mask = [](size_t n) { return n == 32 ? 0xFFFFFFFFu : (1u << n) - 1; };
  const Value header[] = {word(e.parent),
                          real(e.start),
                          real(e.end),
                          word(mask(e.tracks.size())),
                          word(mask(e.modulators.size())),
                          word(static_cast<uint32_t>(e.tracks.size())),
                          word(static_cast<uint32_t>(e.modulators.size()))};
  w.record(EFFECT_HEADER_FIELDS, header);
  // All tracks precede all modulators, matching the order of the masks and counts in the header.
  for (const CurveDesc& c : e.tracks) write_curve(w, c);
  for (const ModulatorDesc& m : e.modulators) {
    const Value fields[] = {word(m.target_mask), word(m.seed), real(m.persistence),
                            real(m.frequency_factor), word(m.octaves), word(m.target_offset)};
    w.record(EFFECT_MODULATOR_FIELDS, fields);
  }
}

namespace {

// Writes each record of a kind with write(record); a record the writer refuses is named in
// the error by its kind and 1-based number (the writer knows the fields, not the source line).
template <class Records, class Write>
void write_each(const std::string& kind, const Records& records, Write&& write) {
  // Counts from 1 within a single call, so each effect list numbers its own effects afresh.
  size_t number = 0;
  for (const auto& record : records) {
    ++number;
    try {
      write(record);
    } catch (const std::invalid_argument& error) {
      // Only std::invalid_argument gains the prefix; other exceptions, such as std::out_of_range
      // from a bad stream index, pass through unchanged.
      throw std::invalid_argument(kind + " " + std::to_string(number) + ": " + error.what());
    }
  }
}

}  // namespace

// kind names the list's effects in errors: "list 2 effect", "main timeline effect".
void write_effect_list(PackWriter& w, const std::vector<EffectDesc>& effects, const std::string& kind) {
  w.put_u32(209, static_cast<uint32_t>(effects.size()));
  write_each(kind, effects, [&](const EffectDesc& e) { write_effect(w, e); });
}

std::vector<uint8_t> write_production(const ProductionDesc& p) {
  PackWriter w;
  auto count = [](size_t n) { return word(static_cast<uint32_t>(n)); };
  // The items that share the loading progress: two texture generators, one stored texture and one
  // scene make 4, a step of 0.25. With none the step is 0, which avoids dividing by zero.
  size_t growing = p.texgens.size() + p.stored_textures.size() + p.scenes.size() + p.music.size();
  float step = p.explicit_step ? p.progress_step : growing ? 1.0f / static_cast<float>(growing) : 0.0f;
  const Value header[] = {count(p.texgens.size()),
                          count(p.materials.size()),
                          count(p.scenes.size()),
                          count(p.render_targets.size()),
                          word(p.placeholders),
                          count(p.effect_lists.size()),
                          count(p.stored_textures.size()),
                          count(p.music.size()),
                          real(step),
                          count(p.surfaces.size()),
                          count(p.environments.size()),
                          count(p.vertex_shaders.size()),
                          count(p.pixel_shaders.size())};
  // The header carries the counts of the project-level lists, which are then written without
  // counts of their own; only the effects within each list get one, from write_effect_list.
  w.record(PROJECT_HEADER_FIELDS, header);

  write_each("render target", p.render_targets, [&](const auto& rt) { w.record(RENDER_TARGET_FIELDS, rt); });
  write_each("texture generator", p.texgens, [&](const TexGenDesc& t) { write_texgen(w, t); });
  for (const StoredTextureDesc& t : p.stored_textures) {
    w.put_u32(283, t.width);
    w.put_u32(284, t.height);
    w.put_u32(285, t.components);
    w.put_blob(286, t.pixels.data(), static_cast<uint32_t>(t.pixels.size()));
  }
  // Both shader kinds share one stream and carry no tag, so vertex shaders must come first; only
  // the header counts separate the two groups.
  for (const auto& s : p.vertex_shaders) w.put_blob(201, s.data(), static_cast<uint32_t>(s.size()));
  for (const auto& s : p.pixel_shaders) w.put_blob(201, s.data(), static_cast<uint32_t>(s.size()));
  write_each("material", p.materials, [&](const MaterialDesc& m) {
    std::vector<Value> h = m.header;
    // Must come before the slots are filled, as the loop below writes into h by index.
    if (h.size() != MATERIAL_HEADER_FIELDS.count) throw std::invalid_argument("a material header has 14 fields");
    // Header slots 2 to 8 hold the list counts: vertex auto, vertex literal, pixel auto,
    // pixel literal, texture-stage states, sampler states, render states.
    static constexpr uint32_t kCountSlot[] = {2, 4, 3, 5, 8, 6, 7};
    // Any counts the caller put in these slots are overwritten. List order and slot order differ:
    // list 1 is counted in slot 4 and list 4 in slot 8.
    for (uint32_t l = 0; l < MATERIAL_LIST_COUNT; ++l) h[kCountSlot[l]] = count(m.lists[l].size());
    w.record(MATERIAL_HEADER_FIELDS, h);
    for (uint32_t l = 0; l < MATERIAL_LIST_COUNT; ++l) {
      for (const auto& entry : m.lists[l]) w.record(MATERIAL_LIST_FIELDS[l], entry);
    }
  });
  write_each("surface", p.surfaces, [&](const auto& s) { w.record(SURFACE_FIELDS, s); });
  write_each("environment", p.environments, [&](const auto& e) { w.record(ENVIRONMENT_FIELDS, e); });
  write_each("scene", p.scenes, [&](const SceneDesc& s) { write_scene(w, s); });
  for (const MusicDesc& m : p.music) {
    // A buffer size of 0 stands for the file's own length; any other value is written as given,
    // ahead of the file's bytes.
    w.put_u32(287, m.buffer_size ? m.buffer_size : static_cast<uint32_t>(m.file.size()));
    w.put_blob(288, m.file.data(), static_cast<uint32_t>(m.file.size()));
  }
  for (size_t l = 0; l < p.effect_lists.size(); ++l)
    write_effect_list(w, p.effect_lists[l], "list " + std::to_string(l + 1) + " effect");
  // The main timeline uses the same streams as the numbered lists, so it has to stay last; the
  // header's list count leaves it out.
  write_effect_list(w, p.main_timeline, "main timeline effect");
  return w.finish();
}

}  // namespace packwriter

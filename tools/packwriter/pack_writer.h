// Writes data packs: records are described by value and emitted field by field with the
// loader's own descriptors, in the loader's order, so a record written is a record read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pack/data_pack.h"
#include "pack/field_readers.h"

namespace packwriter {

// One field's value. Words cover the numeric and reference types (floats as their bits);
// text is a type 13 string; bytes a type 26 blob.
struct Value {
  std::vector<uint32_t> words;
  std::string text;
  std::vector<uint8_t> bytes;
};
Value word(uint32_t v);
Value real(float v);
Value words(std::initializer_list<uint32_t> v);
Value reals(std::initializer_list<float> v);
Value text(std::string s);
Value points(const std::vector<std::array<float, 3>>& points);
Value blob(std::vector<uint8_t> bytes);
Value none();
uint32_t float_bits(float v);

class PackWriter {
 public:
  // Raw values, little-endian, appended to a stream.
  void put_bytes(uint32_t stream, const void* data, size_t size);
  void put_uint(uint32_t stream, uint32_t value, uint32_t bytes);
  void put_u32(uint32_t stream, uint32_t value) { put_uint(stream, value, 4); }
  void put_u16(uint32_t stream, uint32_t value) { put_uint(stream, value, 2); }
  void put_u8(uint32_t stream, uint32_t value) { put_uint(stream, value, 1); }
  void put_blob(uint32_t stream, const void* data, uint32_t size);

  // One field as its type's reader takes it; a value that does not fit the type throws.
  void field(uint32_t type, uint32_t stream, const Value& value);
  void record(const FieldDescriptor& descriptor, std::span<const Value> values);

  const std::vector<uint8_t>& stream(uint32_t i) const { return streams_.at(i); }
  // The size table and the streams.
  std::vector<uint8_t> finish() const;

 private:
  std::array<std::vector<uint8_t>, PACK_STREAM_COUNT> streams_;
};

// Records of the kinds the loader reads, as the production describes them.
struct CurveKeyDesc {
  float time = 0;
  uint32_t type = 3;
  float tension = 0, continuity = 0, bias = 0;
  std::vector<float> values;  // one per channel
};
struct CurveDesc {
  uint32_t dimension = 1;
  uint32_t unused = 0;
  uint32_t after_end_mode = 1;
  uint32_t target_offset = 0;
  std::vector<CurveKeyDesc> keys;
};
struct ModulatorDesc {
  uint32_t target_mask = 0, seed = 0;
  float persistence = 0, frequency_factor = 0;
  uint32_t octaves = 0, target_offset = 0;
};
struct EffectDesc {
  uint32_t type = 0;
  std::vector<Value> params;  // one per field of the type
  uint32_t parent = 0;        // 1-based registry index, 0 for a top-level effect
  float start = 0, end = 0;
  std::vector<CurveDesc> tracks;
  std::vector<ModulatorDesc> modulators;
};
struct StoredTextureDesc {
  uint32_t width = 0, height = 0, components = 4;
  std::vector<uint8_t> pixels;
};
struct MaterialDesc {
  std::vector<Value> header;  // the fourteen header fields; list counts are taken from the lists
  std::array<std::vector<std::vector<Value>>, 7> lists;  // entries in MaterialList order
};
struct TexGenFilterDesc {
  uint32_t type = 0;
  std::vector<Value> params;
};
struct TexGenShapeDesc {
  uint32_t type = 0;
  std::vector<Value> params;
};
struct TexGenOpDesc {
  uint32_t type = 0, mode = 0, tint = 0xFFFFFFFF;
  std::vector<Value> params;          // for shapes and groups, empty: the count is filled in
  std::vector<TexGenShapeDesc> shapes;  // op type 3
  std::vector<TexGenOpDesc> ops;        // op type 10
  std::vector<TexGenFilterDesc> filters;
};
// An op of the given type, blend mode and tint with its fields and filters.
inline TexGenOpDesc texgen_op(uint32_t type, uint32_t mode, uint32_t tint, std::vector<Value> params = {},
                              std::vector<TexGenFilterDesc> filters = {}) {
  TexGenOpDesc o;
  o.type = type;
  o.mode = mode;
  o.tint = tint;
  o.params = std::move(params);
  o.filters = std::move(filters);
  return o;
}
struct TexGenLayerDesc {
  uint32_t format = 2;
  std::vector<TexGenOpDesc> ops;
};
struct TexGenDesc {
  uint32_t width = 0, height = 0, output_layer = 0, alpha_layer = 255, detail_layer = 255;
  std::vector<TexGenLayerDesc> layers;
};
struct ModifierDesc {
  uint32_t kind = 0;
  std::vector<Value> params;
};
struct MeshDesc {
  uint32_t owner_index = 0;
  std::vector<Value> transform;  // position, scale, rotation: three type 9 values
  uint32_t kind = 0;
  std::vector<Value> params;     // the primitive kind's parameters
  std::vector<ModifierDesc> modifiers;
  std::vector<std::vector<Value>> submeshes;  // nine fields each
};
struct SceneDesc {
  uint32_t environment = 0;  // 0-based
  std::vector<std::vector<Value>> objects;  // eight fields each
  std::vector<MeshDesc> meshes;
};
struct MusicDesc {
  uint32_t buffer_size = 0;  // 0: the file's length
  std::vector<uint8_t> file;
};

struct ProductionDesc {
  bool explicit_step = false;
  float progress_step = 0;  // used when explicit_step; else 1 / the growing steps
  std::vector<std::vector<Value>> render_targets;
  std::vector<TexGenDesc> texgens;
  std::vector<StoredTextureDesc> stored_textures;
  std::vector<std::vector<uint8_t>> vertex_shaders, pixel_shaders;
  std::vector<MaterialDesc> materials;
  std::vector<std::vector<Value>> surfaces;
  std::vector<std::vector<Value>> environments;
  std::vector<SceneDesc> scenes;
  uint32_t placeholders = 0;
  std::vector<MusicDesc> music;
  std::vector<std::vector<EffectDesc>> effect_lists;
  std::vector<EffectDesc> main_timeline;
};

void write_curve(PackWriter& w, const CurveDesc& curve);
void write_texgen(PackWriter& w, const TexGenDesc& texgen);
void write_scene(PackWriter& w, const SceneDesc& scene);
void write_effect(PackWriter& w, const EffectDesc& effect);
// kind names the effects in an error ("list 2 effect 3: ...").
void write_effect_list(PackWriter& w, const std::vector<EffectDesc>& effects, const std::string& kind = "effect");
// The whole production in load order.
std::vector<uint8_t> write_production(const ProductionDesc& production);

}  // namespace packwriter

/*
 * Builds one generated texture from the pack's streams. The header is read and checked first, then
 * the layers are built in order; each layer runs a list of ops, and each op is drawn into a
 * scratch image, filtered and blended into its target. The chosen layers are finally combined into
 * the output image and uploaded. g_current_texgen ties layer references and error messages to the
 * generator being built, and bad data ends the build through pack_fail.
 */
#include "texgen/texgen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <d3d9.h>

#include "services/memory_handler.h"
#include "pack/field_readers.h"
#include "pack/pack_error.h"
#include "pack/ref.h"
#include "texgen/texgen_tables.h"

TexGen* g_current_texgen = nullptr;

// Stores a reference to the layer's bitmap, not its number. Only the number is checked, so the
// reference may name a layer that is still to be built; the copy op and the displace and bump
// filters test its pixels before use.
uint32_t read_layer_ref(uint32_t stream, void* out) {
  uint32_t n = read_ref_number(stream);
  TexGen* texgen = g_current_texgen;
  if (!texgen) pack_fail(stream, "a layer reference outside a texture generator");
  if (n >= texgen->layer_count || n >= TEXGEN_MAX_LAYERS) {
    pack_fail(stream, "layer reference %u outside the %u layers", n, texgen->layer_count);
  }
  put_ref(out, &texgen->layers[n].bitmap);
  return 4;
}


// The comma expression makes the installation run as part of static initialisation.
static const bool g_layer_reader_installed = (install_field_reader(14, read_layer_ref), true);

namespace {

// Both arrays run parallel to the six header fields of TexGen, from width to detail_layer; a
// change in one needs the same change in the others.
constexpr uint32_t kHeaderTypes[] = {2, 2, 2, 3, 3, 3};
constexpr uint32_t kHeaderStreams[] = {100, 101, 102, 124, 125, 126};

// Nested op lists recurse; a limit keeps a malformed pack from exhausting the stack.
constexpr uint32_t kMaxGroupDepth = 64;
uint32_t g_group_depth = 0;

uint32_t current_index() {
  const TexGenTables t = g_texgen_tables.get();
  if (t.texgens && g_current_texgen >= t.texgens && g_current_texgen < t.texgens + t.texgen_count) {
    return static_cast<uint32_t>(g_current_texgen - t.texgens);
  }
  // Index 0 also stands for a generator that is not in the table.
  return 0;
}

// Rejects the texture generator being built, naming it and the stream.
[[noreturn]] __attribute__((format(printf, 2, 3))) void reject(uint32_t stream, const char* format, ...) {
  // vsnprintf cuts longer messages to 399 characters plus the terminator.
  char detail[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  pack_fail(stream, "texture generator %u: %s", current_index(), detail);
}

// The block is plain bytes, so memcpy avoids alignment and aliasing trouble.
uint32_t word_at(const uint8_t* block, size_t offset) {
  uint32_t v;
  std::memcpy(&v, block + offset, 4);
  return v;
}

const void* ref_at(const uint8_t* block, size_t offset) { return ref_address(word_at(block, offset)); }

// 256 & 255 is 0 and passes; 96 & 95 is 64 and fails. Zero needs its own test because it would
// pass the mask.
bool power_of_two(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

void check_type(uint32_t type, uint32_t table_size, const TexGenTypeFields* table, uint32_t stream,
                const char* what) {
  // The size test comes first, so a type past the table never indexes it.
  if (type >= table_size || !table[type].valid) reject(stream, "unknown %s type %u", what, type);
}

void run_type_programs(Bitmap& target, const TexGenTypePrograms& programs, const uint8_t* block, uint32_t count,
                       uint32_t stream, const char* what, uint32_t type) {
  if (!programs.pixel) reject(stream, "%s type %u has nothing to draw with", what, type);
  if (!target.run_programs(programs.setup, programs.pixel, block, count, programs.kinds, programs.bounds)) {
    reject(stream, "the program of %s type %u left the interpreter's limits", what, type);
  }
}

}  // namespace

const FieldDescriptor TEXGEN_HEADER_FIELDS = {kHeaderTypes, kHeaderStreams, 6};

void TexGen::build() {
  g_current_texgen = this;
  // reject does not return, so a failed build skips the decrement in run_ops; each build therefore
  // starts the depth afresh.
  g_group_depth = 0;
  read_fields(TEXGEN_HEADER_FIELDS, &width);
  // The samplers wrap by masking with the size minus one.
  if (!power_of_two(width)) reject(100, "width %u is not a power of two", width);
  if (!power_of_two(height)) reject(101, "height %u is not a power of two", height);
  if (layer_count > TEXGEN_MAX_LAYERS) reject(102, "%u layers exceed the %u of a texture generator", layer_count, TEXGEN_MAX_LAYERS);
  if (output_layer >= layer_count) reject(124, "output layer %u outside the %u layers", output_layer, layer_count);
  if (alpha_layer != TEXGEN_NO_LAYER && alpha_layer >= layer_count) {
    reject(125, "alpha layer %u outside the %u layers", alpha_layer, layer_count);
  }
  if (detail_layer != TEXGEN_NO_LAYER && detail_layer >= layer_count) {
    reject(126, "detail layer %u outside the %u layers", detail_layer, layer_count);
  }
  // The header checks above keep this loop inside the layers array. Layer formats are known only
  // after this loop, which is why they are checked below it and not with the header.
  for (uint32_t i = 0; i < layer_count; ++i) layers[i].build(*this);
  if (layers[output_layer].format != BITMAP_RGBA) reject(124, "output layer %u is not a four-channel layer", output_layer);
  if (alpha_layer != TEXGEN_NO_LAYER && layers[alpha_layer].format != BITMAP_GREY) {
    reject(125, "alpha layer %u is not a one-channel layer", alpha_layer);
  }
  if (detail_layer != TEXGEN_NO_LAYER && layers[detail_layer].format != BITMAP_GREY) {
    reject(126, "detail layer %u is not a one-channel layer", detail_layer);
  }

  output.init(width, height, BITMAP_RGBA);
  if (!output.pixels) reject(100, "a %ux%u output image does not fit in memory", width, height);
  layers[output_layer].bitmap.copy_to(output);
  if (alpha_layer != TEXGEN_NO_LAYER) {
    layers[alpha_layer].bitmap.copy_alpha_to(output);
  } else {
    output.fill(0xFFFFFFFF, true);
  }
  texture.create(width, height, D3DFMT_A8R8G8B8, 0);
  output.upload(texture, true);
  // Points into this object's own layers, so it is valid only while the TexGen stays in place.
  detail = detail_layer != TEXGEN_NO_LAYER ? &layers[detail_layer].bitmap : nullptr;
}

void TexGenLayer::build(TexGen& owner) {
  read_u8(103, &op_count);
  read_u8(106, &format);
  if (format != BITMAP_GREY && format != BITMAP_RGBA) reject(106, "layer format %u is neither 0 nor 2", format);
  bitmap.init(owner.width, owner.height, format);
  if (!bitmap.pixels) reject(106, "a %ux%u layer does not fit in memory", owner.width, owner.height);
  run_ops(bitmap, op_count);
}

void TexGenLayer::run_ops(Bitmap& target, uint32_t count) {
  if (++g_group_depth > kMaxGroupDepth) reject(103, "op groups nested more than %u deep", kMaxGroupDepth);
  // Whatever the list takes from the arena is held until the whole list ends, not released after
  // each op. A nested group returns to its own mark first, so marks unwind in reverse order.
  void* mark = arena_mark();
  uint8_t block[TEXGEN_PARAM_BLOCK_SIZE];
  std::memset(block, 0, sizeof block);
  for (uint32_t i = 0; i < count; ++i) {
    Bitmap scratch;
    // Scratch images take the layer's size and format at every nesting level, so a group's target
    // and its ops' images match.
    scratch.init_scratch(bitmap.width, bitmap.height, bitmap.format);
    if (!scratch.pixels) reject(107, "the work memory cannot hold the image of another op");
    uint32_t type, mode, tint;
    read_u8(107, &type);
    read_u8(111, &mode);
    read_u32(129, &tint);
    check_type(type, TEXGEN_OP_TYPES, g_texgen_op_fields, 107, "op");
    const FieldDescriptor& fields = g_texgen_op_fields[type].fields;
    read_fields(fields, block);
    switch (type) {
      case TEXGEN_OP_SHAPES:
        draw_shapes(scratch, word_at(block, 0));
        break;
      case TEXGEN_OP_TEXT: {
        const auto* text = static_cast<const char*>(ref_at(block, 16));
        // strnlen stops one character past the limit, which is enough to tell that the text is too
        // long.
        if (text && strnlen(text, TEXT_MAX_CHARACTERS + 1) > TEXT_MAX_CHARACTERS) {
          reject(173, "a text longer than %u characters", TEXT_MAX_CHARACTERS);
        }
        scratch.draw_text_op(block);
        break;
      }
      case TEXGEN_OP_EMPTY:
        break;
      case TEXGEN_OP_GROUP:
        // The nested list draws into this op's scratch image, so the group is then filtered and
        // blended as a single image.
        run_ops(scratch, word_at(block, 0));
        break;
      case TEXGEN_OP_COPY: {
        const auto* source = static_cast<const Bitmap*>(ref_at(block, 0));
        // The layer being built already has its pixels, so an op may also copy what its own layer
        // holds so far.
        if (!source || !source->pixels) reject(123, "a copy from a layer that is not drawn yet");
        if (source->width != scratch.width || source->height != scratch.height || source->format != scratch.format) {
          reject(123, "a copy from a layer of format %u into one of format %u", source->format, scratch.format);
        }
        source->copy_to(scratch);
        break;
      }
      default:
        if (type == TEXGEN_OP_CELLS && word_at(block, 0) > TEXGEN_CELLS_MAX_POINTS) {
          reject(117, "%u cell points exceed the %u there is room for", word_at(block, 0), TEXGEN_CELLS_MAX_POINTS);
        }
        run_type_programs(scratch, g_texgen_op_programs[type], block, fields.count, 107, "op", type);
        break;
    }
    // Filters run before the blend and so change this op's image alone, not what the target
    // already holds.
    apply_filters(scratch);
    target.blend_from(scratch, tint, mode);
  }
  arena_release_to(mark);
  --g_group_depth;
}

// Shapes are drawn one after another straight into the same image, with no scratch image or blend
// between them. Each type passes the same SHAPE_PARAMETERS count, whereas ops and filters pass
// their own field count.
void TexGenLayer::draw_shapes(Bitmap& target, uint32_t count) {
  uint8_t block[TEXGEN_PARAM_BLOCK_SIZE];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type;
    read_u8(108, &type);
    check_type(type, TEXGEN_SHAPE_TYPES, g_texgen_shape_fields, 108, "shape");
    read_fields(g_texgen_shape_fields[type].fields, block);
    run_type_programs(target, g_texgen_shape_programs[type], block, SHAPE_PARAMETERS, 108, "shape", type);
  }
}

// Reads a filter count and applies the filters in stream order, each working on the result of the
// one before; a count of 0 leaves the image as drawn. Blur is done by the bitmap itself, the
// others by programs.
void TexGenLayer::apply_filters(Bitmap& target) {
  uint8_t block[TEXGEN_PARAM_BLOCK_SIZE];
  uint32_t count;
  read_u8(105, &count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type;
    read_u8(109, &type);
    check_type(type, TEXGEN_FILTER_TYPES, g_texgen_filter_fields, 109, "filter");
    const FieldDescriptor& fields = g_texgen_filter_fields[type].fields;
    read_fields(fields, block);
    if (type == FILTER_BLUR) {
      target.box_blur(word_at(block, 0), word_at(block, 4));
      continue;
    }
    if (type == FILTER_DISPLACE || type == FILTER_BUMP) {
      const auto* layer = static_cast<const Bitmap*>(ref_at(block, 0));
      if (!layer || !layer->pixels) {
        reject(type == FILTER_DISPLACE ? 121 : 122, "filter type %u reads a layer that is not drawn yet", type);
      }
    }
    // check_type only bounds the type by the field table; the program table has its own size, so
    // it needs this test before it is indexed.
    if (type >= TEXGEN_FILTER_PROGRAM_TYPES) reject(109, "filter type %u has nothing to draw with", type);
    run_type_programs(target, g_texgen_filter_programs[type], block, fields.count, 109, "filter", type);
  }
}

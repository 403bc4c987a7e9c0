/*
 * Reads a texture recipe from the pack and checks it, leaving every bitmap without pixels.
 * TexGen::build reads the header, then each layer in turn; a layer runs a list of ops, and an op
 * may read shapes or a nested op list before its filters. Type codes index the descriptor tables,
 * which say what fields to read and whether the type is allowed. The order of the reads is part of
 * the pack format, so moving one changes what later reads receive. The current generator and the
 * nesting depth are globals, so one build must end before another starts.
 */
#include "texgen/texgen.h"

#include <cstring>

#include "pack/pack_error.h"

// Stays set after build returns, so it keeps pointing at the last generator until it is
// reassigned.
TexGen* g_current_texgen = nullptr;

namespace {

// The six entries follow the first six members of TexGen, width to detail_layer, because build
// reads them straight into the object. Reordering those members would put values in the wrong
// place.
constexpr uint32_t kHeaderTypes[] = {2, 2, 2, 3, 3, 3};
constexpr uint32_t kHeaderStreams[] = {100, 101, 102, 124, 125, 126};

// Each T and S pair is parallel: entry i of both describes the same field, so the two must have
// equal length.
constexpr uint32_t kGlowT[] = {4}, kGlowS[] = {133};
constexpr uint32_t kNoiseT[] = {4, 4, 3, 2}, kNoiseS[] = {135, 136, 116, 130};
constexpr uint32_t kShapesT[] = {3}, kShapesS[] = {104};
constexpr uint32_t kDotsT[] = {4}, kDotsS[] = {137};
constexpr uint32_t kTextT[] = {7, 7, 2, 3, 13, 13}, kTextS[] = {159, 160, 118, 113, 173, 174};
constexpr uint32_t kGradientT[] = {1, 1, 3}, kGradientS[] = {127, 128, 110};
constexpr uint32_t kTwoColourT[] = {7, 7, 7, 7, 1, 1}, kTwoColourS[] = {155, 157, 156, 158, 127, 128};
constexpr uint32_t kGroupT[] = {3}, kGroupS[] = {103};
constexpr uint32_t kCellsT[] = {3, 2, 4, 4}, kCellsS[] = {117, 131, 134, 132};

constexpr uint32_t kDotT[] = {7, 7, 15, 15, 15, 4, 3}, kDotS[] = {161, 162, 0, 0, 0, 138, 112};
constexpr uint32_t kCornersT[] = {7, 7, 7, 7, 15, 4, 3}, kCornersS[] = {161, 162, 161, 162, 0, 138, 112};
constexpr uint32_t kRingT[] = {7, 7, 15, 15, 4, 4, 3}, kRingS[] = {161, 162, 0, 0, 167, 138, 112};
constexpr uint32_t kCapsuleT[] = {7, 7, 7, 7, 4, 4, 3}, kCapsuleS[] = {161, 162, 161, 162, 167, 138, 112};

constexpr uint32_t kBlurT[] = {3, 3}, kBlurS[] = {119, 120};
constexpr uint32_t kDisplaceT[] = {14, 4, 4}, kDisplaceS[] = {121, 141, 142};
constexpr uint32_t kPowerT[] = {4}, kPowerS[] = {139};
constexpr uint32_t kScaleT[] = {4}, kScaleS[] = {140};
constexpr uint32_t kBumpT[] = {14, 9, 4, 4}, kBumpS[] = {122, 145, 143, 144};
constexpr uint32_t kEdgeT[] = {4, 4, 3, 7, 7, 7, 7}, kEdgeS[] = {146, 147, 114, 163, 164, 165, 166};
constexpr uint32_t kUnused8T[] = {4, 4}, kUnused8S[] = {148, 149};
constexpr uint32_t kThresholdT[] = {3, 4}, kThresholdS[] = {115, 150};
constexpr uint32_t kUnused10T[] = {4, 4, 4, 4, 4}, kUnused10S[] = {168, 169, 170, 171, 172};
constexpr uint32_t kUnused12T[] = {4, 4, 4, 4}, kUnused12S[] = {151, 152, 153, 154};

// The count comes from the type array alone, at 4 bytes an entry: kNoiseT takes 16 bytes and gives
// 4 fields.
#define QV_FIELDS(t, s) FieldDescriptor{t, s, sizeof(t) / 4}
constexpr FieldDescriptor kNone{nullptr, nullptr, 0};

// Nested op lists recurse; a limit keeps a malformed pack from exhausting the stack.
constexpr uint32_t kMaxGroupDepth = 64;
uint32_t g_group_depth = 0;

// Copying the bytes avoids reading a byte array through a uint32_t pointer, which would break the
// aliasing rules and could be misaligned.
uint32_t first_word(const uint8_t* block) {
  uint32_t v;
  std::memcpy(&v, block, 4);
  return v;
}

}  // namespace

const FieldDescriptor TEXGEN_HEADER_FIELDS = {kHeaderTypes, kHeaderStreams, 6};

// The row number is the op code, so rows cannot be moved: shapes must stay at 3 and groups at 10
// to match the constants run_ops tests. kNone with true is an op without parameters; kNone with
// false is a code that run_ops refuses.
const TexGenTypeFields g_texgen_op_fields[TEXGEN_OP_TYPES] = {
    {kNone, false},
    {QV_FIELDS(kGlowT, kGlowS), true},
    {QV_FIELDS(kNoiseT, kNoiseS), true},
    {QV_FIELDS(kShapesT, kShapesS), true},
    {QV_FIELDS(kDotsT, kDotsS), true},
    {QV_FIELDS(kTextT, kTextS), true},
    {kNone, true},
    {kNone, false},
    {QV_FIELDS(kGradientT, kGradientS), true},
    {QV_FIELDS(kTwoColourT, kTwoColourS), true},
    {QV_FIELDS(kGroupT, kGroupS), true},
    {kNone, false},
    {kNone, true},
    {QV_FIELDS(kCellsT, kCellsS), true},
    {kNone, true},
};

// Codes 2 and 3 share one field layout, but remain separate types.
const TexGenTypeFields g_texgen_shape_fields[TEXGEN_SHAPE_TYPES] = {
    {kNone, false},
    {QV_FIELDS(kDotT, kDotS), true},
    {QV_FIELDS(kCornersT, kCornersS), true},
    {QV_FIELDS(kCornersT, kCornersS), true},
    {QV_FIELDS(kRingT, kRingS), true},
    {QV_FIELDS(kCapsuleT, kCapsuleS), true},
    {kNone, false},
    {kNone, false},
};

// Codes 8, 10 and 12 have a layout yet are marked false, so apply_filters rejects them before
// reading any fields.
const TexGenTypeFields g_texgen_filter_fields[TEXGEN_FILTER_TYPES] = {
    {kNone, false},
    {QV_FIELDS(kBlurT, kBlurS), true},
    {QV_FIELDS(kDisplaceT, kDisplaceS), true},
    {QV_FIELDS(kPowerT, kPowerS), true},
    {QV_FIELDS(kScaleT, kScaleS), true},
    {QV_FIELDS(kBumpT, kBumpS), true},
    {QV_FIELDS(kEdgeT, kEdgeS), true},
    {kNone, false},
    {QV_FIELDS(kUnused8T, kUnused8S), false},
    {QV_FIELDS(kThresholdT, kThresholdS), true},
    {QV_FIELDS(kUnused10T, kUnused10S), false},
    {kNone, false},
    {QV_FIELDS(kUnused12T, kUnused12S), false},
};
#undef QV_FIELDS

// The recipe is read in drawing order; the drawing itself (bitmaps, programs, upload)
// belongs to the texture generator and is not done here.
void TexGen::build() {
  g_current_texgen = this;
  // A failure handler that throws leaves run_ops without its decrement, so each build starts again
  // from zero.
  g_group_depth = 0;
  read_fields(TEXGEN_HEADER_FIELDS, this);
  // This comes before the layer loop because layers is a fixed array of TEXGEN_MAX_LAYERS entries.
  if (layer_count > TEXGEN_MAX_LAYERS) {
    pack_fail(102, "%u layers exceed the %u of a texture generator", layer_count, TEXGEN_MAX_LAYERS);
  }
  // A recipe with no layers fails here too, since even output layer 0 is not below a count of 0.
  if (output_layer >= layer_count) {
    pack_fail(124, "output layer %u outside the %u layers", output_layer, layer_count);
  }
  if (alpha_layer != TEXGEN_NO_LAYER && alpha_layer >= layer_count) {
    pack_fail(125, "alpha layer %u outside the %u layers", alpha_layer, layer_count);
  }
  if (detail_layer != TEXGEN_NO_LAYER && detail_layer >= layer_count) {
    pack_fail(126, "detail layer %u outside the %u layers", detail_layer, layer_count);
  }
  for (uint32_t i = 0; i < layer_count; ++i) layers[i].build(*this);
  output = Bitmap{width, height, 2, nullptr};
  texture.width = width;
  texture.height = height;
  // This points into the layers array of this same object, so a copied or moved TexGen would still
  // refer to the old one.
  detail = detail_layer != TEXGEN_NO_LAYER ? &layers[detail_layer].bitmap : nullptr;
}

void TexGenLayer::build(TexGen& owner) {
  read_u8(103, &op_count);
  read_u8(106, &format);
  bitmap = Bitmap{owner.width, owner.height, format, nullptr};
  run_ops(bitmap, op_count);
}

// The layer's own list counts as depth 1, so 63 groups can be nested inside it and the 64th fails.
// Each level has its own parameter block of 1024 bytes on the stack, which is what makes the limit
// matter.
void TexGenLayer::run_ops(Bitmap& target, uint32_t count) {
  if (++g_group_depth > kMaxGroupDepth) {
    pack_fail(103, "op groups nested more than %u deep", kMaxGroupDepth);
  }
  uint8_t block[TEXGEN_PARAM_BLOCK_SIZE];
  std::memset(block, 0, sizeof block);
  for (uint32_t i = 0; i < count; ++i) {
    Bitmap scratch{bitmap.width, bitmap.height, bitmap.format, nullptr};
    uint32_t type, mode, tint;
    read_u8(107, &type);
    read_u8(111, &mode);
    read_u32(129, &tint);
    // The range test comes first so that an unknown code never indexes the table.
    if (type >= TEXGEN_OP_TYPES || !g_texgen_op_fields[type].valid) pack_fail(107, "unknown op type %u", type);
    read_fields(g_texgen_op_fields[type].fields, block);
    if (type == TEXGEN_OP_SHAPES) draw_shapes(scratch, first_word(block));
    // The nested list is read between the group's parameters and the group's own filters. It runs
    // with its own block, so the outer one is not overwritten.
    if (type == TEXGEN_OP_GROUP) run_ops(scratch, first_word(block));
    apply_filters(scratch);
  }
  (void)target;
  --g_group_depth;
}

void TexGenLayer::draw_shapes(Bitmap&, uint32_t count) {
  uint8_t block[TEXGEN_PARAM_BLOCK_SIZE];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type;
    read_u8(108, &type);
    if (type >= TEXGEN_SHAPE_TYPES || !g_texgen_shape_fields[type].valid) pack_fail(108, "unknown shape type %u", type);
    read_fields(g_texgen_shape_fields[type].fields, block);
  }
}

// Every op has a filter count in the pack, even when it is 0, so this must be called once for each
// op.
void TexGenLayer::apply_filters(Bitmap&) {
  uint8_t block[TEXGEN_PARAM_BLOCK_SIZE];
  uint32_t count;
  read_u8(105, &count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type;
    read_u8(109, &type);
    if (type >= TEXGEN_FILTER_TYPES || !g_texgen_filter_fields[type].valid) {
      pack_fail(109, "unknown filter type %u", type);
    }
    read_fields(g_texgen_filter_fields[type].fields, block);
  }
}

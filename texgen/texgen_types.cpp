/*
 * Describes every op, shape and filter number of a texture recipe twice: by the fields it takes
 * from the pack, and by the setup, bounds and pixel programs that draw it. The tables are constant
 * and indexed directly by type number, so the position of a row is its meaning. The field tables
 * also mark which numbers a recipe may use. For ops and filters the program table is shorter than
 * the field table, so an index checked against one is not thereby in range for the other.
 */
#include "texgen/texgen_types.h"

#include "texgen/tex_programs.h"

namespace {

// In each pair the T array holds the field types and the S array the stream each field comes from,
// entry by entry, so both must keep the same length and order.
constexpr uint32_t kGlowT[] = {4}, kGlowS[] = {133};
constexpr uint32_t kNoiseT[] = {4, 4, 3, 2}, kNoiseS[] = {135, 136, 116, 130};
constexpr uint32_t kShapesT[] = {3}, kShapesS[] = {104};
constexpr uint32_t kDotsT[] = {4}, kDotsS[] = {137};
// These six fields follow the order in which Bitmap::draw_text_op picks its arguments from the
// block: two floats, character height, flags, then the text and font name handles.
constexpr uint32_t kTextT[] = {7, 7, 2, 3, 13, 13}, kTextS[] = {159, 160, 118, 113, 173, 174};
constexpr uint32_t kGradientT[] = {1, 1, 3}, kGradientS[] = {127, 128, 110};
constexpr uint32_t kTwoColourT[] = {7, 7, 7, 7, 1, 1}, kTwoColourS[] = {155, 157, 156, 158, 127, 128};
constexpr uint32_t kGroupT[] = {3}, kGroupS[] = {103};
constexpr uint32_t kCellsT[] = {3, 2, 4, 4}, kCellsS[] = {117, 131, 134, 132};
// The copy's source: a layer of the texture generator, from the group's otherwise unread stream.
constexpr uint32_t kCopyT[] = {14}, kCopyS[] = {123};

// All four shape layouts have seven entries and end in streams 138 and 112, which lets kShapeKinds
// serve every shape. Corners and capsule name streams 161 and 162 twice to take a second pair of
// values.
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

// The count comes from the type array at 4 bytes an entry: kNoiseT takes 16 bytes and so gives 4
// fields.
#define QV_FIELDS(t, s) FieldDescriptor{t, s, sizeof(t) / 4}
constexpr FieldDescriptor kNone{nullptr, nullptr, 0};

constexpr uint8_t kRaw[] = {PARAM_RAW};
// Kinds cannot be derived from field types: type 3 is an integer here and in kCellsKinds, but
// flags in kGradientKinds.
constexpr uint8_t kNoiseKinds[] = {PARAM_RAW, PARAM_RAW, PARAM_INT, PARAM_INT};
constexpr uint8_t kGradientKinds[] = {PARAM_COLOUR, PARAM_COLOUR, PARAM_FLAGS};
constexpr uint8_t kTwoColourKinds[] = {PARAM_RAW, PARAM_RAW, PARAM_RAW, PARAM_RAW, PARAM_COLOUR, PARAM_COLOUR};
constexpr uint8_t kCellsKinds[] = {PARAM_INT, PARAM_INT, PARAM_RAW, PARAM_RAW};
constexpr uint8_t kShapeKinds[] = {PARAM_RAW, PARAM_RAW, PARAM_RAW, PARAM_RAW, PARAM_RAW, PARAM_RAW, PARAM_FLAGS};
constexpr uint8_t kDisplaceKinds[] = {PARAM_POINTER, PARAM_RAW, PARAM_RAW};
constexpr uint8_t kBumpKinds[] = {PARAM_POINTER, PARAM_VECTOR3, PARAM_RAW, PARAM_RAW};
constexpr uint8_t kEdgeKinds[] = {PARAM_RAW, PARAM_RAW, PARAM_FLAGS, PARAM_RAW, PARAM_RAW, PARAM_RAW, PARAM_RAW};
constexpr uint8_t kThresholdKinds[] = {PARAM_FLAGS, PARAM_RAW};

constexpr TexGenTypePrograms kNoPrograms{nullptr, nullptr, nullptr, nullptr};

}  // namespace

// Rows 6 and 12 take no fields and are still valid, while 0, 7 and 11 are not. Leaving out a row
// would still compile: the later types would move down by one and the last row would be zeroed.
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
    {QV_FIELDS(kCopyT, kCopyS), true},
};

// Types 2 and 3 read the same layout and differ only in their setup and pixel programs.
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

// Rows 8, 10 and 12 list fields but are not valid, so usability is told by the flag and not by the
// field list.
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

// Ends at type 13. Copy, type 14, has fields but no row here, so an op number needs a check
// against TEXGEN_OP_PROGRAM_TYPES before it indexes this table. Solid has no fields and therefore
// no kinds.
const TexGenTypePrograms g_texgen_op_programs[TEXGEN_OP_PROGRAM_TYPES] = {
    kNoPrograms,
    {&TEXPROG_GLOW_SETUP, nullptr, &TEXPROG_GLOW_PIXEL, kRaw},
    {&TEXPROG_NOISE_SETUP, nullptr, &TEXPROG_NOISE_PIXEL, kNoiseKinds},
    kNoPrograms,
    {&TEXPROG_DOTS_SETUP, nullptr, &TEXPROG_DOTS_PIXEL, kRaw},
    kNoPrograms,
    kNoPrograms,
    kNoPrograms,
    {&TEXPROG_GRADIENT_SETUP, nullptr, &TEXPROG_GRADIENT_PIXEL, kGradientKinds},
    {&TEXPROG_TWO_COLOUR_SETUP, nullptr, &TEXPROG_TWO_COLOUR_PIXEL, kTwoColourKinds},
    kNoPrograms,
    kNoPrograms,
    {&TEXPROG_RETURN, nullptr, &TEXPROG_SOLID_PIXEL, nullptr},
    {&TEXPROG_CELLS_SETUP, nullptr, &TEXPROG_CELLS_PIXEL, kCellsKinds},
};

// Capsule shows that a drawable shape may have no bounds program. Dot and ring run the same three
// programs and differ in their fields: the fifth comes from stream 167 for a ring.
const TexGenTypePrograms g_texgen_shape_programs[TEXGEN_SHAPE_TYPES] = {
    kNoPrograms,
    {&TEXPROG_SHAPE_TWO_POINTS, &TEXPROG_BOUNDS_RING, &TEXPROG_RING_PIXEL, kShapeKinds},
    {&TEXPROG_SHAPE_CORNERS, &TEXPROG_BOUNDS_BOX, &TEXPROG_RECTANGLE_PIXEL, kShapeKinds},
    {&TEXPROG_SHAPE_TWO_POINTS, &TEXPROG_BOUNDS_BOX, &TEXPROG_SEGMENT_PIXEL, kShapeKinds},
    {&TEXPROG_SHAPE_TWO_POINTS, &TEXPROG_BOUNDS_RING, &TEXPROG_RING_PIXEL, kShapeKinds},
    {&TEXPROG_SHAPE_TWO_POINTS, nullptr, &TEXPROG_CAPSULE_PIXEL, kShapeKinds},
    kNoPrograms,
    kNoPrograms,
};

// Blur, type 1, is a valid filter without programs, so a null pixel program does not mean an
// invalid type.
const TexGenTypePrograms g_texgen_filter_programs[TEXGEN_FILTER_PROGRAM_TYPES] = {
    kNoPrograms,
    kNoPrograms,
    {&TEXPROG_DISPLACE_SETUP, nullptr, &TEXPROG_DISPLACE_PIXEL, kDisplaceKinds},
    {&TEXPROG_RETURN, nullptr, &TEXPROG_POWER_PIXEL, kRaw},
    {&TEXPROG_RETURN, nullptr, &TEXPROG_SCALE_PIXEL, kRaw},
    {&TEXPROG_BUMP_SETUP, nullptr, &TEXPROG_BUMP_PIXEL, kBumpKinds},
    {&TEXPROG_EDGE_BAND_SETUP, nullptr, &TEXPROG_EDGE_BAND_PIXEL, kEdgeKinds},
    kNoPrograms,
    // Type 8 has a setup but nothing to draw with.
    {&TEXPROG_RETURN, nullptr, nullptr, nullptr},
    {&TEXPROG_RETURN, nullptr, &TEXPROG_THRESHOLD_PIXEL, kThresholdKinds},
};

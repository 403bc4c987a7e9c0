// The op, shape and filter types of texture-generator recipes: the fields each reads
// from the pack, and the programs and parameter kinds of those drawn by programs.
#pragma once

#include <cstdint>

#include "pack/field_readers.h"
#include "texgen/tex_program.h"

// Entries of the descriptor tables and of the program tables.
constexpr uint32_t TEXGEN_OP_TYPES = 15;
constexpr uint32_t TEXGEN_OP_PROGRAM_TYPES = 14;
constexpr uint32_t TEXGEN_SHAPE_TYPES = 8;
constexpr uint32_t TEXGEN_FILTER_TYPES = 13;
constexpr uint32_t TEXGEN_FILTER_PROGRAM_TYPES = 10;

constexpr uint32_t TEXGEN_OP_GLOW = 1;
constexpr uint32_t TEXGEN_OP_NOISE = 2;
constexpr uint32_t TEXGEN_OP_SHAPES = 3;
constexpr uint32_t TEXGEN_OP_DOTS = 4;
constexpr uint32_t TEXGEN_OP_TEXT = 5;
constexpr uint32_t TEXGEN_OP_EMPTY = 6;
constexpr uint32_t TEXGEN_OP_GRADIENT = 8;
constexpr uint32_t TEXGEN_OP_TWO_COLOUR = 9;
constexpr uint32_t TEXGEN_OP_GROUP = 10;
constexpr uint32_t TEXGEN_OP_SOLID = 12;
constexpr uint32_t TEXGEN_OP_CELLS = 13;
constexpr uint32_t TEXGEN_OP_COPY = 14;

constexpr uint32_t SHAPE_DOT = 1;
constexpr uint32_t SHAPE_RECTANGLE = 2;
constexpr uint32_t SHAPE_SEGMENT = 3;
constexpr uint32_t SHAPE_RING = 4;
constexpr uint32_t SHAPE_CAPSULE = 5;
constexpr uint32_t SHAPE_PARAMETERS = 7;

constexpr uint32_t FILTER_BLUR = 1;
constexpr uint32_t FILTER_DISPLACE = 2;
constexpr uint32_t FILTER_POWER = 3;
constexpr uint32_t FILTER_SCALE = 4;
constexpr uint32_t FILTER_BUMP = 5;
constexpr uint32_t FILTER_EDGE_BAND = 6;
constexpr uint32_t FILTER_THRESHOLD = 9;

// The cells op keeps its points in the slots behind its five others and its minimum.
constexpr uint32_t TEXGEN_CELLS_MAX_POINTS = TEXVM_SLOT_COUNT - 6;

// Parameter descriptors by type; `valid` tells which types a recipe may use.
struct TexGenTypeFields {
  FieldDescriptor fields;
  bool valid;
};
extern const TexGenTypeFields g_texgen_op_fields[TEXGEN_OP_TYPES];
extern const TexGenTypeFields g_texgen_shape_fields[TEXGEN_SHAPE_TYPES];
extern const TexGenTypeFields g_texgen_filter_fields[TEXGEN_FILTER_TYPES];

// What a type drawn by programs runs; pixel is null for the types that are not.
struct TexGenTypePrograms {
  const TexProgram* setup;
  const TexProgram* bounds;
  const TexProgram* pixel;
  const uint8_t* kinds;  // one per field
};
extern const TexGenTypePrograms g_texgen_op_programs[TEXGEN_OP_PROGRAM_TYPES];
extern const TexGenTypePrograms g_texgen_shape_programs[TEXGEN_SHAPE_TYPES];
extern const TexGenTypePrograms g_texgen_filter_programs[TEXGEN_FILTER_PROGRAM_TYPES];

// The built-in texture programs: the setup, bounds and per-texel bytecode that the op,
// shape and filter types run.
#pragma once

#include "texgen/tex_program.h"

// Ops.
extern const TexProgram TEXPROG_GLOW_SETUP;
extern const TexProgram TEXPROG_GLOW_PIXEL;
extern const TexProgram TEXPROG_NOISE_SETUP;
extern const TexProgram TEXPROG_NOISE_PIXEL;
extern const TexProgram TEXPROG_DOTS_SETUP;
extern const TexProgram TEXPROG_DOTS_PIXEL;
extern const TexProgram TEXPROG_GRADIENT_SETUP;
extern const TexProgram TEXPROG_GRADIENT_PIXEL;
extern const TexProgram TEXPROG_TWO_COLOUR_SETUP;
extern const TexProgram TEXPROG_TWO_COLOUR_PIXEL;
extern const TexProgram TEXPROG_SOLID_PIXEL;
extern const TexProgram TEXPROG_CELLS_SETUP;
extern const TexProgram TEXPROG_CELLS_PIXEL;

// Shapes.
extern const TexProgram TEXPROG_SHAPE_TWO_POINTS;
extern const TexProgram TEXPROG_SHAPE_CORNERS;
extern const TexProgram TEXPROG_BOUNDS_RING;
extern const TexProgram TEXPROG_BOUNDS_BOX;
extern const TexProgram TEXPROG_RING_PIXEL;
extern const TexProgram TEXPROG_RECTANGLE_PIXEL;
extern const TexProgram TEXPROG_SEGMENT_PIXEL;
extern const TexProgram TEXPROG_CAPSULE_PIXEL;

// Filters, and the setup that does nothing.
extern const TexProgram TEXPROG_RETURN;
extern const TexProgram TEXPROG_DISPLACE_SETUP;
extern const TexProgram TEXPROG_DISPLACE_PIXEL;
extern const TexProgram TEXPROG_POWER_PIXEL;
extern const TexProgram TEXPROG_SCALE_PIXEL;
extern const TexProgram TEXPROG_BUMP_SETUP;
extern const TexProgram TEXPROG_BUMP_PIXEL;
extern const TexProgram TEXPROG_EDGE_BAND_SETUP;
extern const TexProgram TEXPROG_EDGE_BAND_PIXEL;
extern const TexProgram TEXPROG_THRESHOLD_PIXEL;

// All of them by name, in the order above.
struct NamedTexProgram {
  const char* name;
  const TexProgram* program;
};
constexpr uint32_t TEXPROG_BUILTIN_COUNT = 31;
extern const NamedTexProgram g_builtin_tex_programs[TEXPROG_BUILTIN_COUNT];

// Ambient light probes over an axis-aligned box of a scene: a regular grid of cells, each
// with six packed colours, one per axis direction (+X, -X, +Y, -Y, +Z, -Z). A cell's
// colours are those the bake gathered at its minimum corner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector3.h"
#include "math/vector4.h"

constexpr uint32_t LIGHT_GRID_CELL_COLOURS = 6;

struct LightGridCell {
  uint32_t colours[LIGHT_GRID_CELL_COLOURS];  // 0xAARRGGBB, in the slot order above
};
static_assert(sizeof(LightGridCell) == 24);

struct LightGrid {
  // nx * ny * nz cells, x varying fastest, then y, then z; none when not allocated.
  LightGridCell* cells;
  uint32_t nx, ny, nz;
  Vector3 centre;
  Vector3 half_size;

  // Zero-filled cells for the counts, which it stores; none when the product is 0 or the
  // block would exceed what the heap grants. The box is left to the caller.
  void allocate(uint32_t nx, uint32_t ny, uint32_t nz);
  // Trilinear lookup of the six colours at p, as floats 0..1; writes nothing without cells.
  void sample(const Vector3& p, Vector4 out[LIGHT_GRID_CELL_COLOURS]) const;
  // Clamps a cell index triple into the grid (signed comparisons).
  void clamp_cell(int32_t& i, int32_t& j, int32_t& k) const;
  LightGridCell& cell(uint32_t i, uint32_t j, uint32_t k) const { return cells[(size_t(k) * ny + j) * nx + i]; }
};

// The packed colour between a and b at t: each channel a * (1 - t) + b * t, then packed
// (clamped to 0..255, truncated), so t outside 0..1 extrapolates up to the clamp.
uint32_t lerp_colour(uint32_t a, uint32_t b, float t);

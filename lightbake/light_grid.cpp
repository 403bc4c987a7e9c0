/*
 * Allocates the probe grid and looks up light between its probes. allocate sets the counts and
 * cells that sample depends on, while the box must be set separately. sample finds two
 * neighbouring cells per axis and blends the eight combinations for each colour slot.
 */
#include "lightbake/light_grid.h"

#include "services/memory_handler.h"
#include "math/colour.h"
#include "math/float_to_int.h"

void LightGrid::allocate(uint32_t x_count, uint32_t y_count, uint32_t z_count) {
  nx = x_count;
  ny = y_count;
  nz = z_count;
  // In 64 bits: a product that wraps in 32 would give a block smaller than the counts.
  uint64_t bytes = uint64_t{x_count} * y_count * z_count * sizeof(LightGridCell);
  cells = bytes == 0 || bytes > HEAP_BLOCK_MAX
              ? nullptr
              : static_cast<LightGridCell*>(mem_alloc_aligned(static_cast<uint32_t>(bytes), 4));
}

void LightGrid::clamp_cell(int32_t& i, int32_t& j, int32_t& k) const {
  if (i < 0) i = 0;
  if (j < 0) j = 0;
  if (k < 0) k = 0;
  // A count of 0 would give index -1 here; sample returns before this point when there are no
  // cells.
  if (i >= static_cast<int32_t>(nx)) i = static_cast<int32_t>(nx) - 1;
  if (j >= static_cast<int32_t>(ny)) j = static_cast<int32_t>(ny) - 1;
  if (k >= static_cast<int32_t>(nz)) k = static_cast<int32_t>(nz) - 1;
}

uint32_t lerp_colour(uint32_t a, uint32_t b, float t) {
  Vector4 A, B;
  colour_to_float4(&A, a);
  colour_to_float4(&B, b);
  float keep = 1.0f - t;
  Vector4 r(A.x * keep + B.x * t, A.y * keep + B.y * t, A.z * keep + B.z * t, A.w * keep + B.w * t);
  return float4_to_colour(r);
}

namespace {

// The cell coordinate along one axis and its fraction, taken before any clamping.
void axis_position(float p, float centre, float half, uint32_t count, int32_t* index, float* t) {
  float min = centre - half;
  // With centre 0, half size 10 and 5 cells, p = -4 gives 6 / 20 * 5 = 1.5: index 1 and fraction
  // 0.5, midway between the probes at -6 and -2. half must not be 0.
  float f = (p - min) / (2.0f * half) * static_cast<float>(count);
  *index = float_to_int(f);
  *t = f - static_cast<float>(*index);
}

}  // namespace

void LightGrid::sample(const Vector3& p, Vector4 out[LIGHT_GRID_CELL_COLOURS]) const {
  if (!cells) return;
  int32_t i0, j0, k0;
  float tx, ty, tz;
  axis_position(p.x, centre.x, half_size.x, nx, &i0, &tx);
  axis_position(p.y, centre.y, half_size.y, ny, &j0, &ty);
  axis_position(p.z, centre.z, half_size.z, nz, &k0, &tz);
  clamp_cell(i0, j0, k0);
  // Taken from the clamped index, so beyond the last cell both neighbours are that cell and the
  // blend is between equal colours.
  int32_t i1 = i0 + 1, j1 = j0 + 1, k1 = k0 + 1;
  clamp_cell(i1, j1, k1);
  for (uint32_t s = 0; s < LIGHT_GRID_CELL_COLOURS; ++s) {
    auto c = [&](int32_t i, int32_t j, int32_t k) { return cell(uint32_t(i), uint32_t(j), uint32_t(k)).colours[s]; };
    // Along x, then z, then y: every stage packs to 8 bits, so the order sets the rounding.
    uint32_t x00 = lerp_colour(c(i0, j0, k0), c(i1, j0, k0), tx);
    uint32_t x01 = lerp_colour(c(i0, j0, k1), c(i1, j0, k1), tx);
    uint32_t x10 = lerp_colour(c(i0, j1, k0), c(i1, j1, k0), tx);
    uint32_t x11 = lerp_colour(c(i0, j1, k1), c(i1, j1, k1), tx);
    uint32_t z0 = lerp_colour(x00, x01, tz);
    uint32_t z1 = lerp_colour(x10, x11, tz);
    colour_to_float4(&out[s], lerp_colour(z0, z1, ty));
  }
}

// Tile work: clears, and triangles, lines and points rasterised into one tile with the
// Direct3D 9 rules (pixel centres at integer coordinates, top-left fill, 1/256 snapping),
// then shaded and written with depth, stencil, alpha test and blending.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/d3d9/renderer.h"

namespace platform::d3d9 {

class Surface;

struct TileRect {
  int x0, y0, x1, y1;  // pixels [x0, x1) x [y0, y1)
};

// Sample positions relative to the pixel centre, in 1/256 pixel, per sample count.
const int (*sample_offsets(unsigned samples))[2];

// Pixel rectangle [box0, box2) x [box1, box3) a primitive may touch; false if none.
// multisampled: the state draws triangles with multisample antialiasing. Inline: binning
// calls it once per primitive.
inline bool primitive_bounds(const DrawRecord& r, const Prim& p, const DrawState& s, bool multisampled, int box[4]) {
  const ScreenVertex& a = r.screen[p.v[0]];
  int32_t minx = a.X, miny = a.Y, maxx = a.X, maxy = a.Y;
  const int count = p.kind == PrimKind::Triangle ? 3 : p.kind == PrimKind::Line ? 2 : 1;
  for (int i = 1; i < count; ++i) {
    const ScreenVertex& v = r.screen[p.v[i]];
    minx = std::min(minx, v.X);
    maxx = std::max(maxx, v.X);
    miny = std::min(miny, v.Y);
    maxy = std::max(maxy, v.Y);
  }
  // Positions are in 1/256 pixel and far from overflowing: a shift is the floor division.
  constexpr int32_t kPixel = 1 << kSubpixelBits;
  int x0, y0, x1, y1;
  if (p.kind == PrimKind::Triangle && !multisampled) {
    // Coverage is tested at the pixel centres alone (integer coordinates): only those
    // inside the box can be covered, and a triangle whose box holds none is not binned.
    x0 = (minx + kPixel - 1) >> kSubpixelBits, y0 = (miny + kPixel - 1) >> kSubpixelBits;
    x1 = (maxx >> kSubpixelBits) + 1, y1 = (maxy >> kSubpixelBits) + 1;
  } else {
    // Samples lie up to half a pixel from the centre; lines and points round to a pixel.
    x0 = (minx - kPixel) >> kSubpixelBits, y0 = (miny - kPixel) >> kSubpixelBits;
    x1 = ((maxx + kPixel) >> kSubpixelBits) + 1, y1 = ((maxy + kPixel) >> kSubpixelBits) + 1;
  }
  box[0] = std::max(x0, s.clip_x0);
  box[1] = std::max(y0, s.clip_y0);
  box[2] = std::min(x1, s.clip_x1);
  box[3] = std::min(y1, s.clip_y1);
  return box[0] < box[2] && box[1] < box[3];
}

void clear_tile(const ClearCommand& command, Surface* color, Surface* depth, const TileRect& tile);
void draw_primitive(const DrawRecord& record, const Prim& prim, Surface* color, Surface* depth, const TileRect& tile);

}  // namespace platform::d3d9

// Tile work: clears, and triangles, lines and points rasterised into one tile with the
// Direct3D 9 rules (pixel centres at integer coordinates, top-left fill, 1/256 snapping),
// then shaded and written with depth, stencil, alpha test and blending.
#pragma once

#include "platform/d3d9/renderer.h"

namespace platform::d3d9 {

class Surface;

struct TileRect {
  int x0, y0, x1, y1;  // pixels [x0, x1) x [y0, y1)
};

// Sample positions relative to the pixel centre, in 1/256 pixel, per sample count.
const int (*sample_offsets(unsigned samples))[2];

// Pixel rectangle [box0, box2) x [box1, box3) a primitive may touch; false if none.
bool primitive_bounds(const DrawRecord& record, const Prim& prim, const DrawState& state, int box[4]);

void clear_tile(const ClearCommand& command, Surface* color, Surface* depth, const TileRect& tile);
void draw_primitive(const DrawRecord& record, const Prim& prim, Surface* color, Surface* depth, const TileRect& tile);

}  // namespace platform::d3d9

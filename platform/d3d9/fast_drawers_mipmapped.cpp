// The specialised drawers for mipmapped textures on one-sample targets (see fast_drawer.h).
#include "platform/d3d9/fast_drawer.h"

namespace platform::d3d9::fast_drawer {
template void add_drawers<kMipmapped, false>(PathTable&);
}  // namespace platform::d3d9::fast_drawer

// The specialised drawers for mipmapped textures on multisampled targets or depth (see fast_drawer.h).
#include "platform/d3d9/fast_drawer.h"

namespace platform::d3d9::fast_drawer {
template void add_drawers<kMipmapped, true>(PathTable&);
}  // namespace platform::d3d9::fast_drawer

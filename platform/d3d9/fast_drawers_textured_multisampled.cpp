// The specialised drawers for states with one texture level on multisampled targets or depth (see fast_drawer.h).
#include "platform/d3d9/fast_drawer.h"

namespace platform::d3d9::fast_drawer {
template void add_drawers<kTextured, true>(PathTable&);
}  // namespace platform::d3d9::fast_drawer

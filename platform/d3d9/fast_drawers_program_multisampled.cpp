// The pixel-program drawers for multisampled targets or depth (see program_drawer.h).
#include "platform/d3d9/program_drawer.h"

namespace platform::d3d9::program_drawer {
template void add_program_drawers<true>(ProgramPathTable&);
}  // namespace platform::d3d9::program_drawer

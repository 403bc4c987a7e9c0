// The pixel-program drawers for one-sample targets (see program_drawer.h).
#include "platform/d3d9/program_drawer.h"

namespace platform::d3d9::program_drawer {
template void add_program_drawers<false>(ProgramPathTable&);
}  // namespace platform::d3d9::program_drawer

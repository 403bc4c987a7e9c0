// Whether pixel programs run as compiled routines or through the interpreter. Always on in
// the player; tests and benchmarks switch it to compare the two (the pictures are the same
// either way).
#pragma once

namespace platform::d3d9::jit {

bool compiled_routines_enabled();

namespace testing {
void set_compiled_routines(bool enabled);
}  // namespace testing

}  // namespace platform::d3d9::jit

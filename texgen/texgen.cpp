#include "texgen/texgen.h"

#include "pack/pack_error.h"

TexGen* g_current_texgen = nullptr;

// The recipe interpreter is not in this build: a pack that holds texture generators is
// refused rather than read out of step.
void TexGen::build() {
  g_current_texgen = this;
  pack_fail(100, "texture generators are not supported by this build");
}

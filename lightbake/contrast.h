// The bake's final contrast step on a gathered light colour.
#pragma once

#include "math/vector4.h"

// Red, green and blue, in place: c = pivot + (c - pivot) * contrast, then clamped to 0..1
// (NaN becomes 0). Alpha is left as it is.
void apply_contrast(Vector4* colour, float contrast, float pivot);

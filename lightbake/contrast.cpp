/*
 * Scales each colour channel's distance from a pivot; the negated comparison catches NaN, which a
 * plain v < 0 would let through.
 */
#include "lightbake/contrast.h"

static void contrast_channel(float* c, float contrast, float pivot) {
  float v = pivot + (*c - pivot) * contrast;
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  *c = v;
}

void apply_contrast(Vector4* colour, float contrast, float pivot) {
  contrast_channel(&colour->x, contrast, pivot);
  contrast_channel(&colour->y, contrast, pivot);
  contrast_channel(&colour->z, contrast, pivot);
}

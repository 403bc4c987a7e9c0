// Smoothing of vertex positions by the vertex rule of Loop subdivision.
#pragma once

#include <cstdint>

// The weight w of a vertex with n neighbours in p' = (w p + neighbour sum) / (w + n):
// w = n (1 - a) / a with a = 0.625 - (3 + 2 cos(2 pi / n))^2 / 64.
float loop_vertex_weight(uint32_t n);

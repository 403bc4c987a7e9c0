#include "math/constant_vectors.h"

// Zero until the entry point sets them.
Vector3 g_vec_zero;
Vector3 g_axis_x;
Vector3 g_axis_y;
Vector3 g_axis_z;

// The zero vector and the unit axes, set once by the entry point before anything
// else runs. g_axis_y is the default up vector; -g_axis_z the fallback up of a
// vertical view.
#pragma once

#include "math/vector3.h"

extern Vector3 g_vec_zero;
extern Vector3 g_axis_x;
extern Vector3 g_axis_y;
extern Vector3 g_axis_z;

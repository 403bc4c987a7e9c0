// The frame of a cube face: its outward normal and two unit axes spanning it.
#pragma once

#include <cstdint>

#include "math/vector3.h"

// Faces 0 to 5 are +X, -X, +Y, -Y, +Z, -Z; a x b is the negated normal on every face.
void cube_face_frame(uint32_t face, Vector3* normal, Vector3* a, Vector3* b);

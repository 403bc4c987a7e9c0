// A rotation as a quaternion: vector part x, y, z first, scalar part w last.
#pragma once

struct Quaternion {
  float x, y, z, w;
};
static_assert(sizeof(Quaternion) == 16);

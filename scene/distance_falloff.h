// A weight that falls linearly from 1 at a centre to 0 at a radius.
#pragma once

#include "math/vector3.h"

// 1 - distance / radius within the radius, 0 beyond it.
float distance_falloff(const Vector3& point, const Vector3& centre, float radius);

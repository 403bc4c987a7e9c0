#include "modeling/tube.h"

#include <cmath>

#include "modeling/face_corners.h"
#include "modeling/spline.h"
#include "modeling/unit_cross.h"
#include "scene/geometry.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Twice the signed area of a closed profile, x along the frame's normal and y along its
// binormal: positive when the profile turns from the normal toward the binormal.
float profile_turn(const float* x, const float* y, uint32_t n) {
  float sum = 0.0f;
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t k = (j + 1) % n;
    sum += x[j] * y[k] - x[k] * y[j];
  }
  return sum;
}

}  // namespace

void build_round_tube(Geometry* geometry, uint32_t n, uint32_t rings, const Vector3* path, uint32_t path_count,
                      float radius) {
  float x[TUBE_PROFILE_CAPACITY], y[TUBE_PROFILE_CAPACITY];
  // The first and last points coincide (0 and 2 pi), so the closing strip has no width.
  const float step = 1.0f / static_cast<float>(n - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const float a = static_cast<float>(i) * step * kTwoPi;
    x[i] = std::cos(a) * radius;
    y[i] = std::sin(a) * radius;
  }
  build_tube(geometry, n, rings, path, path_count, x, y);
}

void build_box_tube(Geometry* geometry, uint32_t n, uint32_t rings, const Vector3* path, uint32_t path_count,
                    float half_width, float half_height) {
  float x[TUBE_PROFILE_CAPACITY], y[TUBE_PROFILE_CAPACITY];
  // From the corner (-1, -1) once around, ending one step before the start.
  const float step = 1.0f / static_cast<float>(n);
  for (uint32_t side = 0; side < 4; ++side) {
    float s = 0.0f;
    for (uint32_t m = 0; m < n; ++m, s += step) {
      const float rise = -1.0f + 2.0f * s, fall = 1.0f - 2.0f * s;
      const float px[4] = {-1.0f, rise, 1.0f, fall};
      const float py[4] = {rise, 1.0f, fall, -1.0f};
      x[side * n + m] = px[side] * half_width;
      y[side * n + m] = py[side] * half_height;
    }
  }
  build_tube(geometry, 4 * n, rings, path, path_count, x, y);
}

void build_tube(Geometry* geometry, uint32_t n, uint32_t rings, const Vector3* path, uint32_t path_count,
                const float* x, const float* y) {
  Geometry& g = *geometry;
  g.init(2 * n * rings + 2, (4 * (rings - 1) + 2) * n + 2);
  GeometryVertex* v = g.vertices;
  GeometryFace* f = g.faces;
  // The corner orders below face outward for a profile that turns from the binormal toward
  // the normal, like the rectangle; a profile turning the other way, like the circle, would
  // give a tube whose faces all look inward (so the bake never lights them), so its faces
  // take their corners in reverse order.
  const bool reversed = profile_turn(x, y, n) > 0.0f;
  auto put = [&](GeometryVertex* c0, GeometryVertex* c1, GeometryVertex* c2) {
    if (reversed) {
      set_corners(*f++, c2, c1, c0);
    } else {
      set_corners(*f++, c0, c1, c2);
    }
  };

  // The frame travels from ring to ring: each binormal is made from the previous normal.
  Vector3 normal(1.0f, 0.0f, 0.0f);
  const float dt = 1.0f / static_cast<float>(rings - 1);
  const float dv = 1.0f / static_cast<float>(n - 1);
  float t = 0.0f;
  for (uint32_t r = 0; r < rings; ++r, t += dt) {
    Vector3 p, tangent;
    spline_point(&p, path, path_count, t);
    spline_tangent(&tangent, path, path_count, t)->normalize();
    const Vector3 binormal = unit_cross(normal, tangent);
    normal = unit_cross(tangent, binormal);
    float tv = 0.0f;
    for (uint32_t j = 0; j < n; ++j, tv += dv) {
      GeometryVertex& out = v[r * n + j];
      out.position = Vector3(p.x + y[j] * binormal.x + x[j] * normal.x, p.y + y[j] * binormal.y + x[j] * normal.y,
                             p.z + y[j] * binormal.z + x[j] * normal.z);
      out.u = t;
      out.v = tv;
      if (r + 1 < rings) {
        const uint32_t j1 = (j + 1) % n;
        GeometryVertex* a = &v[r * n + j];
        GeometryVertex* b = &v[(r + 1) * n + j];
        GeometryVertex* c = &v[r * n + j1];
        GeometryVertex* d = &v[(r + 1) * n + j1];
        put(c, b, a);
        put(d, b, c);
      }
    }
  }

  GeometryVertex* start = &v[rings * n];
  GeometryVertex* end = start + 1;
  spline_point(&start->position, path, path_count, 0.0f);
  start->u = 0.0f;
  start->v = 0.5f;
  spline_point(&end->position, path, path_count, 1.0f);
  end->u = 1.0f;
  end->v = 0.5f;
  GeometryVertex* first = &v[0];
  GeometryVertex* last = &v[(rings - 1) * n];
  for (uint32_t j = 0; j < n; ++j) put(start, &first[(j + 1) % n], &first[j]);
  for (uint32_t j = 0; j < n; ++j) put(&last[(j + 1) % n], end, &last[j]);

  g.vertex_count = rings * n + 2;
  g.face_count = 2 * n * rings;
}

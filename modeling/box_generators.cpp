// The box and the two shapes made from it, which keep its vertex and face order: the
// sphere (every point pushed onto the unit sphere) and the cylinder or cone.
#include <cmath>

#include "modeling/face_corners.h"
#include "scene/geometry.h"

namespace {

// The (n + 1) x (n + 1) grid of one cap, from its ring's border vertices and its own
// interior points; x = 1 - 2i/n and z = 1 - 2j/n before the taper.
struct CapGrid {
  uint32_t n;
  uint32_t ring;      // index of the ring's vertex 0
  uint32_t interior;  // index of the cap's first interior point

  uint32_t at(uint32_t i, uint32_t j) const {
    if (i == 0 && j < n) return ring + j;
    if (j == n) return ring + n + i;
    if (i == n) return ring + 3 * n - j;
    if (j == 0) return ring + (4 * n - i) % (4 * n);
    return interior + (i - 1) * (n - 1) + (j - 1);
  }
};

void set_face(GeometryFace& face, GeometryVertex* v, uint32_t a, uint32_t b, uint32_t c) {
  set_corners(face, &v[a], &v[b], &v[c]);
}

// The bottom cap's faces; the top cap takes the same ones with their corners reversed.
GeometryFace* cap_faces(GeometryFace* f, GeometryVertex* v, const CapGrid& g, bool reversed) {
  const uint32_t n = g.n;
  auto put = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (reversed) {
      set_face(*f++, v, c, b, a);
    } else {
      set_face(*f++, v, a, b, c);
    }
  };
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      const uint32_t A = g.at(i, j), B = g.at(i + 1, j), C = g.at(i, j + 1), D = g.at(i + 1, j + 1);
      if (j == 0) {
        put(B, C, A);
        put(D, C, B);
      } else if (j == n - 1 && (i == 0 || i == n - 1)) {
        put(D, C, B);
        put(B, C, A);
      } else {
        put(A, B, C);
        put(C, B, D);
      }
    }
  }
  return f;
}

}  // namespace

void Geometry::make_box(uint32_t n, float sx, float sz) {
  if (n < 2) n = 2;
  const uint32_t ring_size = 4 * n;
  const uint32_t rings_end = ring_size * (n + 1);
  const uint32_t cap_points = (n - 1) * (n - 1);
  init(rings_end + 2 * cap_points, 12 * n * n);

  const float step = 2.0f / static_cast<float>(n);
  float y = -1.0f;
  for (uint32_t r = 0; r <= n; ++r, y += step) {
    const float t = (y + 1.0f) / 2.0f;
    const float kx = (1.0f - t) + t * sx;
    const float kz = (1.0f - t) + t * sz;
    GeometryVertex* ring = &vertices[r * ring_size];
    for (uint32_t k = 0; k < n; ++k) {
      const float u = -1.0f + static_cast<float>(k) * step;
      // The +X, -Z, -X and +Z sides, each running along its face's b axis.
      const float side_x[4] = {1.0f, -u, -1.0f, u};
      const float side_z[4] = {-u, -1.0f, u, 1.0f};
      for (uint32_t s = 0; s < 4; ++s) {
        ring[s * n + k].position = Vector3(kx * side_x[s], y, kz * side_z[s]);
      }
    }
  }

  // Interior cap points take x from ring vertex n + i and z from ring vertex j, so the
  // top cap follows the taper of its ring.
  const GeometryVertex* bottom_ring = &vertices[0];
  const GeometryVertex* top_ring = &vertices[n * ring_size];
  GeometryVertex* bottom_cap = &vertices[rings_end];
  GeometryVertex* top_cap = bottom_cap + cap_points;
  for (uint32_t i = 1; i < n; ++i) {
    for (uint32_t j = 1; j < n; ++j) {
      const uint32_t k = (i - 1) * (n - 1) + (j - 1);
      bottom_cap[k].position = Vector3(bottom_ring[n + i].position.x, -1.0f, bottom_ring[j].position.z);
      top_cap[k].position = Vector3(top_ring[n + i].position.x, 1.0f, top_ring[j].position.z);
    }
  }

  GeometryFace* f = faces;
  for (uint32_t r = 0; r < n; ++r) {
    const uint32_t R = r * ring_size;
    for (uint32_t j = 0; j < ring_size; ++j) {
      const uint32_t j1 = (j + 1) % ring_size;
      set_face(*f++, vertices, R + j1, R + ring_size + j, R + j);
      set_face(*f++, vertices, R + ring_size + j1, R + ring_size + j, R + j1);
    }
  }
  f = cap_faces(f, vertices, CapGrid{n, 0, rings_end}, false);
  cap_faces(f, vertices, CapGrid{n, n * ring_size, rings_end + cap_points}, true);
}

void Geometry::make_sphere(uint32_t segments) {
  make_box(segments, 1.0f, 1.0f);
  for (uint32_t i = 0; i < vertex_count; ++i) vertices[i].position.normalize();
}

void Geometry::make_cylinder(uint32_t segments, float r0, float r1, float h) {
  make_box(segments, 1.0f, 1.0f);
  for (uint32_t i = 0; i < vertex_count; ++i) {
    Vector3& p = vertices[i].position;
    const float y = (p.y + 1.0f) * 0.5f;
    const float g = std::sqrt(p.x * p.x + p.z * p.z);
    const float q = g < 0.00001f ? 0.0f : 1.0f / g;
    const float m = std::fmin(std::fabs(p.x) + std::fabs(p.z), 1.0f);
    // Points on or outside the diamond |x| + |z| = 1 land on the unit circle; those inside
    // move part of the way, and the axis stays.
    const float x = p.x * (1.0f - m) + (p.x * q) * m;
    const float z = p.z * (1.0f - m) + (p.z * q) * m;
    const float rad = r0 + (r1 - r0) * y;
    p = Vector3(x * rad, y * h, z * rad);
  }
}

// The torus: rings of a circular profile around the Y axis, closed both ways.
#include <cmath>

#include "modeling/face_corners.h"
#include "scene/geometry.h"
#include "scene/scratch.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

// Computes the small circle's a cosines and sines once and reuses them for all m rings. Vertex k
// of ring r sits at r * a + k, which the face loop relies on.
void Geometry::make_torus(uint32_t a, float rminor, float rmajor, uint32_t m) {
  Scratch scratch;
  struct ProfilePoint {
    float c, s;
  };
  ProfilePoint* profile = scratch.take<ProfilePoint>(a);
  const float profile_step = kTwoPi / static_cast<float>(a);
  float t = 0.0f;
  for (uint32_t k = 0; k < a; ++k, t += profile_step) profile[k] = ProfilePoint{std::cos(t), std::sin(t)};

  // Each vertex starts one quad of two triangles, hence twice as many faces as vertices.
  init(a * m, 2 * a * m);
  const float ring_step = kTwoPi / static_cast<float>(m);
  float p = 0.0f;
  for (uint32_t r = 0; r < m; ++r, p += ring_step) {
    const float cp = std::cos(p), sp = std::sin(p);
    for (uint32_t k = 0; k < a; ++k) {
      const float radius = rmajor + rminor * profile[k].c;
      GeometryVertex& v = vertices[r * a + k];
      v.position = Vector3(radius * cp, rminor * profile[k].s, radius * sp);
      v.colour = 0xFFFFFFFFu;
    }
  }
  GeometryFace* f = faces;
  for (uint32_t r = 0; r < m; ++r) {
    // The wrap joins the last ring to the first, as k1 does around the profile, so no seam
    // vertices are duplicated.
    const uint32_t r1 = (r + 1) % m;
    for (uint32_t k = 0; k < a; ++k) {
      const uint32_t k1 = (k + 1) % a;
      GeometryVertex* v_rk1 = &vertices[r * a + k1];
      GeometryVertex* v_r1k = &vertices[r1 * a + k];
      // Both triangles share the diagonal from v_rk1 to v_r1k and run along it in opposite
      // directions, which keeps their facing consistent.
      set_corners(*f++, v_rk1, v_r1k, &vertices[r * a + k]);
      set_corners(*f++, &vertices[r1 * a + k1], v_r1k, v_rk1);
    }
  }
}

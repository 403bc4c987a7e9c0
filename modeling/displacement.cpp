// Displacement: every vertex moves along its normal by the value of an image at the
// texture coordinates that a mapping mode gives it.
#include <cmath>

#include "math/float_to_int.h"
#include "scene/geometry.h"
#include "scene/texture_mapping.h"
#include "texgen/bitmap.h"

namespace {

// The image coordinate of a wrapped and clamped texture coordinate: 0 for a value that is
// not a number, and never past the last texel (a remainder just below 1 can round to 1).
uint32_t texel_index(float t, uint32_t size) {
  if (!(t > 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  const int32_t i = float_to_int(t * static_cast<float>(size));
  return static_cast<uint32_t>(i) < size ? static_cast<uint32_t>(i) : size - 1;
}

// fmod of the product in double, rounded once to float.
float wrap(float t, float scale) {
  return static_cast<float>(std::fmod(static_cast<double>(t) * static_cast<double>(scale), 1.0));
}

}  // namespace

void Geometry::displace_by_image(const Bitmap* image, uint32_t uv_mode, float su, float sv, float amount,
                                 const Vector3& s) {
  // Normals and bounds are those of the mesh before anything moves.
  compute_vertex_normals();
  compute_bounds();
  // Without an image there is nothing to displace by; a multi-channel image is read
  // by its first channel.
  const uint32_t channels = image ? image->channels() : 0;
  if (channels == 0 || !image->pixels || image->width == 0 || image->height == 0) return;

  for (uint32_t i = 0; i < vertex_count; ++i) {
    GeometryVertex& vertex = vertices[i];
    // The modes that write no coordinates read the image's first texel.
    float u = 0.0f, v = 0.0f;
    generate_uv(u, v, uv_mode, vertex.position, vertex.normal, bounds_min, bounds_max, centroid);
    const uint32_t column = texel_index(wrap(u, su), image->width);
    const uint32_t row = texel_index(wrap(v, sv), image->height);
    const float value = image->pixels[(size_t{row} * image->width + column) * channels];
    const float e = value * amount;
    const Vector3& n = vertex.normal;
    Vector3& p = vertex.position;
    p = Vector3(p.x + e * s.x * n.x, p.y + e * s.y * n.y, p.z + e * s.z * n.z);
  }
}

// Works out once, while a baked scene loads, how much sky light reaches each of its lit
// faces and each probe of its light grid. The scene is rendered from a grid of directions
// over the upper hemisphere with an orthographic camera, every face in a flat colour that
// encodes its id; each image is read back, and every face met in it that looks toward the
// direction is credited with the direction's light, once per direction. The probe cubes
// are drawn into a second image over the same depth and credited the same way.
#pragma once

#include <cstdint>

#include "lightbake/light_grid.h"
#include "math/matrix4.h"
#include "math/vector3.h"
#include "math/vector4.h"
#include "render/render_texture.h"
#include "render/texture.h"
#include "render/vertex_buffer.h"
#include "scene/face_light.h"

struct Geometry;

// A face id buffer holds 16,384 triangles; at most 32 of them exist.
constexpr uint32_t BAKE_ID_BUFFER_CAPACITY = 32;
constexpr uint32_t BAKE_ID_BUFFER_FACES = 16384;
constexpr uint32_t BAKE_ID_BUFFER_VERTICES = 3 * BAKE_ID_BUFFER_FACES;
// So the lit faces of one scene number at most 32 * 16,384 - 1.
constexpr uint32_t BAKE_LIT_FACE_CAPACITY = BAKE_ID_BUFFER_CAPACITY * BAKE_ID_BUFFER_FACES - 1;
// Ids travel in the red, green and blue bytes of a packed colour.
constexpr uint32_t BAKE_ID_MASK = 0xFFFFFF;
constexpr uint32_t BAKE_ID_FVF = 0x42;  // D3DFVF_XYZ | D3DFVF_DIFFUSE

// A vertex of the id buffers: a world-space position in the id colour 0xFF000000 | id.
struct IdVertex {
  Vector3 position;
  uint32_t colour;
};
static_assert(sizeof(IdVertex) == 16);

class LightBaker {
 public:
  LightBaker();
  // Releases nothing: the bake has released everything it made.
  ~LightBaker() = default;

  // The whole bake of `count` instance copies into their face lights and into `grid`
  // (allocated, with its box set); ends by refreshing the buffers of every instance.
  void bake(Geometry* instances, uint32_t count, uint32_t samples, float radius, uint32_t resolution,
            const Vector3& centre, Texture* sky, float intensity, float contrast, LightGrid* grid);

  // The inner steps, in the order the bake runs them.
  void run();
  uint32_t count_lit_faces();
  void build_face_ids();
  void build_probes();
  void draw_faces();
  void render_direction(const Vector3& d);
  void accumulate(FaceLight* const* list, uint32_t count, const Vector3& d);

  uint32_t samples;
  float radius;
  Vector3 centre;
  uint32_t resolution;
  Geometry* instances;
  uint32_t instance_count;
  // Entry id - 1 is the face light of the lit face with that id.
  FaceLight** lit_faces;
  uint32_t lit_face_count;
  RenderTexture face_target;
  RenderTexture probe_target;
  RenderTexture depth_target;
  Texture read_back;
  Matrix4 view;
  Matrix4 projection;
  VertexBuffer face_ids[BAKE_ID_BUFFER_CAPACITY];
  uint32_t face_id_buffers_in_use;
  Texture* sky;
  // The light of the current direction.
  Vector4 light;
  float intensity;
  float contrast;
  LightGrid* grid;
  VertexBuffer probe_ids;
  FaceLight* probe_lights;
  // In probe face order: ((k * ny + j) * nx + i) * 6 + face.
  FaceLight** probe_list;
  uint32_t probe_face_count;
};

// The texel of a width x height sky that direction d takes its light from: row
// (int)((d.z * 0.5 + 0.5) * height), column likewise from d.x and the width. A component
// that rounds to 1 would reach the size itself; it takes the last row or column.
uint32_t sky_texel_index(const Vector3& d, uint32_t width, uint32_t height);

// Whether the bake lights an instance: its first submesh's material takes per-face light.
bool is_lit_instance(const Geometry& instance);

/*
 * Gathers sky light by drawing flat id colours, reading the image back and using its pixels as
 * list indices. bake stores its arguments in members and makes the targets; run builds the id
 * lists and buffers, loops over the directions and then turns the sums into results. In both lists
 * id n is entry n - 1, and 0 is the cleared background. view, projection and light must describe
 * the current direction before render_direction draws and passes the images to accumulate.
 */
#include "lightbake/light_baker.h"

#include <d3d9.h>

#include <algorithm>

#include "services/memory_handler.h"
#include "services/device.h"
#include "lightbake/bake_directions.h"
#include "lightbake/contrast.h"
#include "math/colour.h"
#include "math/float_to_int.h"
#include "modeling/cube_face_frame.h"
#include "render/camera.h"
#include "render/device_states.h"
#include "render/material.h"
#include "scene/geometry.h"

namespace {

constexpr float kContrastPivot = 0.4f;
// Half the side of a probe cube.
constexpr float kProbeHalfSide = 0.05f;
constexpr uint32_t kProbeVerticesPerFace = 6;
// The two triangles of a probe face as (s, t) along its axes a and b.
constexpr float kProbeQuad[kProbeVerticesPerFace][2] = {{1, -1}, {-1, -1}, {1, 1}, {1, 1}, {-1, -1}, {-1, 1}};

const D3DMATRIX* d3d(const Matrix4& m) { return reinterpret_cast<const D3DMATRIX*>(&m); }

// Full alpha keeps the id exact under source-alpha blending, and accumulate masks it off. The id
// must fit in 24 bits.
uint32_t id_colour(uint32_t id) { return 0xFF000000u | id; }

// A texel coordinate along one axis of the sky from a direction component in -1..1.
uint32_t sky_coordinate(float component, uint32_t size) {
  // With size 256, component 0 gives 128, and 1 gives 256, which the clamp brings back to 255.
  // size must not be 0, or the clamp's upper bound would fall below its lower one.
  int32_t i = float_to_int((component * 0.5f + 0.5f) * static_cast<float>(size));
  return static_cast<uint32_t>(std::clamp<int32_t>(i, 0, static_cast<int32_t>(size) - 1));
}

// Copies a render target into level 0 of the read-back texture.
void read_back_into(const RenderTexture& target, Texture& read_back) {
  IDirect3DSurface9* level = nullptr;
  read_back.texture->GetSurfaceLevel(0, &level);
  // The copy needs a destination of the same size and format, so read_back must be created to
  // match the colour targets.
  g_device->GetRenderTargetData(target.surface, level);
  if (level) level->Release();
}

void mark_pending(FaceLight* const* list, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) list[i]->pending = 1;
}

}  // namespace

uint32_t sky_texel_index(const Vector3& d, uint32_t width, uint32_t height) {
  return sky_coordinate(d.z, height) * width + sky_coordinate(d.x, width);
}

bool is_lit_instance(const Geometry& instance) {
  // A faceless mesh (a scene reference) may have no submesh record and so no material.
  const Material* m = instance.submeshes[0].material;
  return m && (m->flags & MATERIAL_FACE_LIGHT);
}

LightBaker::LightBaker()
    : samples(0),
      radius(0),
      centre(0, 0, 0),
      resolution(0),
      instances(nullptr),
      instance_count(0),
      lit_faces(nullptr),
      lit_face_count(0),
      view{},
      projection{},
      face_id_buffers_in_use(0),
      sky(nullptr),
      light(0, 0, 0, 0),
      intensity(0),
      contrast(0),
      grid(nullptr),
      probe_lights(nullptr),
      probe_list(nullptr),
      probe_face_count(0) {}

void LightBaker::bake(Geometry* instances_, uint32_t count, uint32_t samples_, float radius_, uint32_t resolution_,
                      const Vector3& centre_, Texture* sky_, float intensity_, float contrast_, LightGrid* grid_) {
  samples = samples_;
  radius = radius_;
  centre = centre_;
  resolution = resolution_;
  instances = instances_;
  instance_count = count;
  sky = sky_;
  intensity = intensity_;
  contrast = contrast_;
  grid = grid_;

  face_target.create(resolution, resolution, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET);
  probe_target.create(resolution, resolution, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET);
  depth_target.create(resolution, resolution, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL);
  read_back.create(resolution, resolution, D3DFMT_X8R8G8B8, TEXTURE_USAGE_READ_BACK);

  face_id_buffers_in_use = 0;
  run();

  face_target.release();
  depth_target.release();
  read_back.release();
  probe_target.release();

  for (uint32_t i = 0; i < instance_count; ++i) instances[i].refresh_buffers(0xFFFFFFFFu);
}

void LightBaker::run() {
  g_device->BeginScene();
  build_face_ids();
  build_probes();

  BakeDirections dirs(samples);

  // A sky whose level cannot be locked (its box has been shown) leaves the sky white.
  const uint32_t* sky_texels = sky ? sky->lock(0) : nullptr;
  // Kept apart from sky_texels: a sky with a zero side drops its texels but still has to be
  // unlocked.
  bool sky_locked = sky_texels != nullptr;
  if (sky_locked && (sky->width == 0 || sky->height == 0)) sky_texels = nullptr;

  for (uint32_t stage = 0; stage < 4; ++stage) set_texture_cached(stage, nullptr);
  set_default_render_states(false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  set_default_texture_stages();
  // Passes one colour argument through without arithmetic; a modulated vertex colour would read
  // back as a different id.
  g_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  g_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  g_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  g_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  g_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  g_device->EndScene();

  // Without a read-back texture no image can be scanned: no direction gathers light.
  int32_t a = read_back.texture ? dirs.a : 0;
  // For 100 samples the grid is 10 x 10 and weight is 0.01, so at intensity 2 a white direction
  // adds 0.02 to a channel.
  float scale = intensity * dirs.weight;
  for (int32_t i = 0; i < a; ++i) {
    for (int32_t j = 0; j < a; ++j) {
      Vector3 d;
      if (!dirs.direction(i, j, &d)) continue;
      Vector3 eye(centre.x + radius * d.x, centre.y + radius * d.y, centre.z + radius * d.z);
      Camera camera{};
      camera.look_at_y_up(eye, centre);
      view = camera.view_matrix();
      projection.set_identity();
      // The image covers a square of side radius around the centre, and depths from 0 to 10 *
      // radius map to 0..1. With radius 50, geometry up to 25 from the view axis is seen and the
      // centre lies at depth 0.1; anything behind the eye is clipped.
      projection.m[0][0] = 2.0f / radius;
      projection.m[1][1] = 2.0f / radius;
      projection.m[2][2] = 0.1f / radius;
      g_device->BeginScene();
      g_device->SetTransform(D3DTS_VIEW, d3d(view));
      g_device->SetTransform(D3DTS_PROJECTION, d3d(projection));
      g_device->EndScene();

      uint32_t texel = 0xFFFFFFFFu;
      if (sky_texels) texel = sky_texels[sky_texel_index(d, sky->width, sky->height)];
      colour_to_float4(&light, texel);
      light.x *= scale;
      light.y *= scale;
      light.z *= scale;
      light.w *= scale;
      render_direction(d);
    }
  }

  if (sky_locked) sky->unlock();

  // Contrast waits for the finished sum because it clamps and cannot be added up per direction. It
  // also moves faces that gathered nothing: at contrast 0.5 black becomes 0.4 - 0.4 * 0.5 = 0.2.
  for (uint32_t i = 0; i < lit_face_count; ++i) apply_contrast(&lit_faces[i]->colour, contrast, kContrastPivot);
  for (uint32_t b = 0; b < face_id_buffers_in_use; ++b) face_ids[b].release();

  for (uint32_t p = 0; p < probe_face_count; ++p) {
    Vector4 c = probe_list[p]->colour;
    apply_contrast(&c, contrast, kContrastPivot);
    // Doubled after contrast, so packing saturates channels from 0.5 upward: 0.25 is stored as
    // 127, 0.5 as 255. Alpha is not doubled.
    c.x *= 2.0f;
    c.y *= 2.0f;
    c.z *= 2.0f;
    // Relies on build_probes numbering faces in cell order: p = 13 is colour 1 of cell 2.
    grid->cells[p / LIGHT_GRID_CELL_COLOURS].colours[p % LIGHT_GRID_CELL_COLOURS] = float4_to_colour(c);
  }
  probe_ids.release();

  // The lit face records belong to the instances, so just their list is freed; the probe records
  // are temporary and their colours are already in the grid.
  mem_free(lit_faces);
  mem_free(probe_lights);
  mem_free(probe_list);
  lit_faces = nullptr;
  probe_lights = nullptr;
  probe_list = nullptr;
}

// The id buffers hold a fixed number of faces: an instance that would not fit whole
// takes no part in the bake, like an unlit one.
static bool takes_part(const Geometry& instance, uint32_t listed) {
  // The subtraction cannot wrap, since listed grows only by counts that passed this test. With
  // 524,280 faces listed, an instance of 7 still fits and one of 8 is skipped, while a smaller one
  // after it may still enter.
  return is_lit_instance(instance) && instance.face_count <= BAKE_LIT_FACE_CAPACITY - listed;
}

// Must make the same choices in the same order as build_face_ids, where id - 1 plays the part of
// n; otherwise that method would write past the list allocated from this count.
uint32_t LightBaker::count_lit_faces() {
  uint32_t n = 0;
  for (uint32_t i = 0; i < instance_count; ++i) {
    if (takes_part(instances[i], n)) n += instances[i].face_count;
  }
  return n;
}

void LightBaker::build_face_ids() {
  lit_face_count = count_lit_faces();
  lit_faces = static_cast<FaceLight**>(mem_alloc_aligned(lit_face_count * uint32_t{sizeof(FaceLight*)}, 4));
  if (!lit_faces) lit_face_count = 0;

  // The extra buffer gives build_face_ids a valid one to move on to when the last face fills its
  // buffer exactly: 16,384 faces use two, the second empty. At full capacity this is 524,287 /
  // 16,384 + 1 = 32, the array's size.
  face_id_buffers_in_use = lit_face_count / BAKE_ID_BUFFER_FACES + 1;
  for (uint32_t b = 0; b < face_id_buffers_in_use; ++b) {
    face_ids[b].create(BAKE_ID_BUFFER_VERTICES, sizeof(IdVertex), D3DPOOL_MANAGED, 0, BAKE_ID_FVF);
  }
  // A buffer that cannot be created or locked is left none: its faces are never drawn.
  uint32_t b = 0;
  IdVertex* out = static_cast<IdVertex*>(face_ids[0].lock(0, 0, 0));
  auto finish_buffer = [&] {
    if (out) face_ids[b].unlock();
    else face_ids[b].release();
  };

  uint32_t id = 1;
  for (uint32_t i = 0; i < instance_count && lit_faces; ++i) {
    Geometry& g = instances[i];
    if (!takes_part(g, id - 1)) continue;
    const Matrix4& world = g.matrix;
    // The upper 3 x 3 of the world matrix (not its inverse transpose).
    Matrix4 normal_matrix;
    normal_matrix.set_identity();
    // set_basis takes z, x, y, hence column 2 first. Row 3 stays that of the identity, so no
    // translation reaches the normals.
    normal_matrix.set_basis(Vector3(world.m[0][2], world.m[1][2], world.m[2][2]),
                            Vector3(world.m[0][0], world.m[1][0], world.m[2][0]),
                            Vector3(world.m[0][1], world.m[1][1], world.m[2][1]));
    for (uint32_t f = 0; f < g.face_count; ++f, ++id) {
      const GeometryFace& face = g.faces[f];
      FaceLight* light_record = &g.face_lights[f];
      lit_faces[id - 1] = light_record;
      light_record->colour = Vector4(0, 0, 0, 0);
      Vector3 n;
      face.normal(n);
      normal_matrix.transform_point(&light_record->normal, n);
      light_record->normal.normalize();
      uint32_t slot = (id - 1) % BAKE_ID_BUFFER_FACES;
      if (out) {
        for (uint32_t k = 0; k < 3; ++k) {
          IdVertex& v = out[slot * 3 + k];
          // Positions are stored in world space, so one identity world matrix serves the faces of
          // different instances in a single draw.
          world.transform_point(&v.position, face.corners[k]->position);
          v.colour = id_colour(id);
        }
      }
      if (slot == BAKE_ID_BUFFER_FACES - 1) {
        finish_buffer();
        ++b;
        out = static_cast<IdVertex*>(face_ids[b].lock(0, 0, 0));
      }
    }
  }
  finish_buffer();
}

void LightBaker::build_probes() {
  probe_face_count = 0;
  // Widened before multiplying, so that large counts do not wrap in 32 bits and slip under the id
  // limit.
  uint64_t cells = uint64_t{grid->nx} * grid->ny * grid->nz;
  // No cells to fill (an empty or unallocated grid), or more probe faces than ids.
  if (!grid->cells || cells == 0 || cells * LIGHT_GRID_CELL_COLOURS > BAKE_ID_MASK) return;
  uint32_t faces = static_cast<uint32_t>(cells) * LIGHT_GRID_CELL_COLOURS;
  probe_lights = static_cast<FaceLight*>(mem_alloc_aligned(faces * uint32_t{sizeof(FaceLight)}, 4));
  probe_list = static_cast<FaceLight**>(mem_alloc_aligned(faces * uint32_t{sizeof(FaceLight*)}, 4));
  if (!probe_lights || !probe_list) return;
  // Set only once both blocks exist; until then the count of 0 makes the direction loop and the
  // final grid write skip the probes.
  probe_face_count = faces;

  probe_ids.create(faces * kProbeVerticesPerFace, sizeof(IdVertex), D3DPOOL_MANAGED, 0, BAKE_ID_FVF);
  IdVertex* out = static_cast<IdVertex*>(probe_ids.lock(0, 0, 0));

  const Vector3& half = grid->half_size;
  Vector3 min(grid->centre.x - half.x, grid->centre.y - half.y, grid->centre.z - half.z);
  // The step divides the full side by the cell count, so probes start at the minimum corner and
  // stop one step short of the maximum: half size 10 with 5 cells puts them at -10, -6, -2, 2 and
  // 6 from the centre.
  Vector3 step(2.0f * half.x / static_cast<float>(grid->nx), 2.0f * half.y / static_cast<float>(grid->ny),
               2.0f * half.z / static_cast<float>(grid->nz));
  uint32_t id = 1;
  float z = min.z;
  for (uint32_t k = 0; k < grid->nz; ++k, z += step.z) {
    float y = min.y;
    for (uint32_t j = 0; j < grid->ny; ++j, y += step.y) {
      float x = min.x;
      for (uint32_t i = 0; i < grid->nx; ++i, x += step.x) {
        for (uint32_t f = 0; f < LIGHT_GRID_CELL_COLOURS; ++f, ++id) {
          Vector3 n, a, b;
          cube_face_frame(f, &n, &a, &b);
          FaceLight* light_record = &probe_lights[id - 1];
          light_record->colour = Vector4(0, 0, 0, 0);
          light_record->normal = n;
          probe_list[id - 1] = light_record;
          // The record is listed before this test, so without a vertex buffer the cell still gets
          // a defined colour, made from zero light.
          if (!out) continue;
          Vector3 q(x + kProbeHalfSide * n.x, y + kProbeHalfSide * n.y, z + kProbeHalfSide * n.z);
          for (uint32_t v = 0; v < kProbeVerticesPerFace; ++v) {
            float s = kProbeQuad[v][0] * kProbeHalfSide, t = kProbeQuad[v][1] * kProbeHalfSide;
            IdVertex& iv = out[(id - 1) * kProbeVerticesPerFace + v];
            iv.position = Vector3(q.x + s * a.x + t * b.x, q.y + s * a.y + t * b.y, q.z + s * a.z + t * b.z);
            iv.colour = id_colour(id);
          }
        }
      }
    }
  }
  if (out) probe_ids.unlock();
  else probe_ids.release();
}

void LightBaker::draw_faces() {
  // Rearms the faces for this image; without it they would be credited for the first direction
  // that met them and no other.
  mark_pending(lit_faces, lit_face_count);
  Matrix4 world;
  world.set_identity();
  g_device->SetTransform(D3DTS_VIEW, d3d(view));
  g_device->SetTransform(D3DTS_PROJECTION, d3d(projection));
  g_device->SetTransform(D3DTS_WORLD, d3d(world));
  g_device->SetVertexShader(nullptr);
  g_device->SetPixelShader(nullptr);
  g_device->SetFVF(BAKE_ID_FVF);
  for (uint32_t b = 0; BAKE_ID_BUFFER_FACES * b < lit_face_count; ++b) {
    // Only the last buffer is partly filled: 40,000 faces draw as 16,384, 16,384 and 7,232. When
    // the count is an exact multiple, the loop condition stops before the empty last buffer.
    uint32_t count = b + 1 == face_id_buffers_in_use ? lit_face_count - BAKE_ID_BUFFER_FACES * b : BAKE_ID_BUFFER_FACES;
    if (!face_ids[b].buffer) continue;
    g_device->SetStreamSource(0, face_ids[b].buffer, 0, sizeof(IdVertex));
    g_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count);
  }
}

void LightBaker::render_direction(const Vector3& d) {
  g_device->BeginScene();
  face_target.bind_colour();
  depth_target.bind_depth();
  g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  draw_faces();
  face_target.unbind();

  // The probes are drawn over the faces' depth, so scene faces hide the probes behind them.
  bool probes = probe_face_count != 0;
  if (probes) {
    mark_pending(probe_list, probe_face_count);
    probe_target.bind_colour();
    // Depth is not cleared, or probes behind scene faces would show. Probes can hide one another
    // but not a scene face, as the face image is already drawn.
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    g_device->SetVertexShader(nullptr);
    g_device->SetPixelShader(nullptr);
    g_device->SetFVF(BAKE_ID_FVF);
    if (probe_ids.buffer) {
      g_device->SetStreamSource(0, probe_ids.buffer, 0, sizeof(IdVertex));
      g_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, probe_ids.count / 3);
    }
    probe_target.unbind();
  }
  depth_target.unbind();
  g_device->EndScene();

  g_device->BeginScene();
  read_back_into(face_target, read_back);
  // Must finish before the probe image is copied, because both images share read_back.
  accumulate(lit_faces, lit_face_count, d);
  g_device->EndScene();

  if (probes) {
    g_device->BeginScene();
    read_back_into(probe_target, read_back);
    accumulate(probe_list, probe_face_count, d);
    g_device->EndScene();
  }
}

// Scans the image for ids and settles each listed face at its first pixel, so one visible pixel
// counts as much as a thousand. The list must be the one whose ids were drawn into the image now
// in read_back, with its pending flags freshly set.
void LightBaker::accumulate(FaceLight* const* list, uint32_t count, const Vector3& d) {
  const uint32_t* pixels = read_back.lock(0);
  if (!pixels) return;
  size_t values = size_t{resolution} * resolution;
  for (size_t p = 0; p < values; ++p) {
    uint32_t id = pixels[p] & BAKE_ID_MASK;
    // An id past the list cannot come from the buffers drawn; it is ignored.
    if (id == 0 || id > count) continue;
    FaceLight* f = list[id - 1];
    if (!f->pending) continue;
    // Only the sign of the dot product counts: a grazing face gets the same light as one seen
    // head-on. A face turned away gets none, and its flag is cleared too, since its other pixels
    // would give the same answer.
    if (vec3_dot(f->normal, d) > 0.0f) float4_add(&f->colour, light);
    f->pending = 0;
  }
  read_back.unlock();
}

// Culling against the view and drawing.
#include <d3d9.h>

#include "services/device.h"
#include "lightbake/light_grid.h"
#include "math/colour.h"
#include "render/render_context.h"
#include "scene/geometry.h"

// The point (3, 0, 0) with w = 2 gives 0x02. With a negative w, opposite bits can be set together:
// (0, 0, 0) with w = -1 gives 0x3F.
uint32_t clip_outcode(const Vector4& p) {
  uint32_t code = 0;
  if (p.x < -p.w) code |= 0x01;
  if (p.x > p.w) code |= 0x02;
  if (p.y < -p.w) code |= 0x04;
  if (p.y > p.w) code |= 0x08;
  if (p.z < -p.w) code |= 0x10;
  if (p.z > p.w) code |= 0x20;
  return code;
}

bool Geometry::is_visible(RenderContext* ctx, const Matrix4& world) const {
  Matrix4 m;
  world.multiply(&m, ctx->view)->multiply(&m, ctx->projection);
  Vector3 corners[8];
  cull_box.corners(corners);
  uint32_t all = 0x3F;
  for (const Vector3& c : corners) {
    Vector4 q;
    m.transform_vec4(&q, Vector4(c.x, c.y, c.z, 1.0f));
    // A bit survives only if every corner sets it. Four corners at 0x01 and four at 0x02 leave 0,
    // so a box spanning the view stays visible.
    all &= clip_outcode(q);
  }
  return all == 0;
}

void Geometry::render(RenderContext* ctx, const Matrix4& world, bool cull) {
  if (cull && !is_visible(ctx, world)) return;
  if (ctx->light_grid) {
    Vector3 at;
    // Sampled once at the centroid's world position, before the loop, so that all submeshes share
    // the same ambient colours; a culled geometry never gets here.
    ctx->light_grid->sample(*world.transform_point(&at, centroid), ctx->ambient_colours);
  }
  for (uint32_t i = 0; i < submesh_count; ++i) {
    Submesh& s = submeshes[i];
    // Without a material there is nothing to draw with.
    if (s.face_count == 0 || !s.material) continue;
    RenderMesh& rm = s.render_mesh;
    for (uint32_t t = 0; t < 3; ++t) rm.textures[t] = s.textures[t];
    // The first three textures travel in the render mesh and the other two in the context, so both
    // must be filled before the draw.
    ctx->mesh_texture_word(5) = s.textures[3];
    ctx->mesh_texture_word(11) = s.textures[4];
    rm.texture_coordinates = Vector4(s.uv_scale[0], s.uv_scale[1], s.uv_offset[0], s.uv_offset[1]);
    colour_to_float4(&ctx->object_colour, 0xFFFFFFFFu);
    g_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    rm.draw(s.material, ctx, world);
  }
}

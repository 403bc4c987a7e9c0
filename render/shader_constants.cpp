/*
 * Computes the shader constants that a material names by code and sends them to the device.
 * upload_shader_constants first derives the combined matrices from the context, then uploads the
 * material's literals, then has auto_constant fill a small buffer for each automatic entry.
 * auto_constant_registers tells how many registers of that buffer to send, so the two switches
 * must agree. The constant file sizes at the end tell how many registers a given shader can
 * address.
 */
#include "render/shader_constants.h"

#include <d3d9.h>

#include "services/device.h"
#include "math/matrix4.h"
#include "render/light.h"
#include "render/material.h"
#include "render/render_context.h"

namespace {

// The device's float constant files.
constexpr uint32_t VERTEX_CONSTANT_FILE = 256;
constexpr uint32_t PIXEL_CONSTANT_FILE = 224;

// Matrices go to shaders transposed, four registers each.
void put_matrix(float* out, const Matrix4& m) {
  Matrix4 t;
  m.transposed(&t);
  // Each register receives one column of m: out[3], the w of the first register, is m.m[3][0].
  for (int i = 0; i < 16; ++i) out[i] = t.m[i / 4][i % 4];
}

void put_vector(float* out, float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}
void put_vector(float* out, const Vector4& v) { put_vector(out, v.x, v.y, v.z, v.w); }

// Position x, y, z and direction x: the light's first four floats.
void put_light_head(float* out, const Light& light) {
  put_vector(out, light.position.x, light.position.y, light.position.z, light.direction.x);
}

// A point in the object space of the draw; w is 1, as for any point.
void put_object_point(float* out, const Matrix4& world_inverse, const Vector3& p) {
  Vector3 q;
  world_inverse.transform_point(&q, p);
  put_vector(out, q.x, q.y, q.z, 1.0f);
}

// Values computed once per upload, whether or not a code needs them.
struct WorkValues {
  // world_inverse takes the world-space eye and light positions into object space for codes 11 and
  // 33 to 36.
  Matrix4 world_view, view_projection, world_view_projection, world_inverse;
};

// The code's data, auto_constant_registers(code) registers, written to `out`; false when the
// code has nothing to upload (an absent light, an unknown code).
bool auto_constant(uint32_t code, const RenderContext& ctx, const WorkValues& w, float* out) {
  // May be null. The cases that need it return false then, and nothing is uploaded for the code.
  const Light* main = ctx.main_light;
  switch (code) {
    case 0:
      put_matrix(out, w.world_view);
      return true;
    case 1:
      put_matrix(out, ctx.projection);
      return true;
    case 2:
      put_matrix(out, w.world_view_projection);
      return true;
    case 5: {
      if (!main) return false;
      Matrix4 m;
      // Chains the world matrix with the light's projector matrix, so a shader gets from object
      // space to the projector's space in one multiplication.
      ctx.world.multiply(&m, main->projector_matrix());
      put_matrix(out, m);
      return true;
    }
    case 7:
      if (!main) return false;
      put_light_head(out, *main);
      return true;
    case 9: {
      // An empty slot stands for a light of range 100.
      float inverse_square[LIGHT_SLOT_COUNT];
      for (uint32_t k = 0; k < LIGHT_SLOT_COUNT; ++k) {
        const Light* l = ctx.light_slots[k];
        // A range of 20 gives 1 / 400 = 0.0025, and an empty slot gives 1 / (100 * 100) = 0.0001.
        // For slot 0 the w component below is half the value, here 0.00125.
        inverse_square[k] = l ? 1.0f / (l->range * l->range) : 0.0001f;
      }
      put_vector(out, inverse_square[0], inverse_square[1], inverse_square[2], inverse_square[0] / 2.0f);
      return true;
    }
    case 10:
      put_vector(out, ctx.scene_value, 0.0f, 0.0f, 0.0f);
      return true;
    case 11:
      put_object_point(out, w.world_inverse, ctx.eye_position);
      return true;
    case 12:
      put_matrix(out, ctx.world);
      return true;
    case 13:
      if (!main) return false;
      put_vector(out, main->colour);
      return true;
    case 14:
      put_vector(out, ctx.object_colour);
      return true;
    case 16:
      put_matrix(out, w.view_projection);
      return true;
    case 17:
      put_matrix(out, ctx.view);
      return true;
    case 26:
      put_vector(out, ctx.texture_coordinates);
      return true;
    case 27:
      put_vector(out, ctx.colour_constant);
      return true;
    case 28:
    case 29:
    case 30: {
      // Codes 28, 29 and 30 select slots 0, 1 and 2; the three labels match LIGHT_SLOT_COUNT and
      // keep the index in range.
      const Light* l = ctx.light_slots[code - 28];
      if (!l) return false;
      put_light_head(out, *l);
      return true;
    }
    case 33:
    case 34:
    case 35: {
      // The same mapping from 33 on: code 34 reads slot 1. Unlike codes 28 to 30, the position is
      // sent in object space and without the direction.
      const Light* l = ctx.light_slots[code - 33];
      if (!l) return false;
      put_object_point(out, w.world_inverse, l->position);
      return true;
    }
    case 36:
      if (!main) return false;
      put_object_point(out, w.world_inverse, main->position);
      return true;
    case 37: {
      // A fixed perspective: a field of view of 1 radian, aspect 1.
      Matrix4 q, m;
      q.set_perspective(1.0f, 1.0f, ctx.constant_projection_near, ctx.constant_projection_far, 1.0f);
      w.world_view.multiply(&m, q);
      put_matrix(out, m);
      return true;
    }
    case 38:
      // The longest constant: six vectors of four floats fill all 24 floats of the caller's
      // buffer, one direction per register.
      for (uint32_t i = 0; i < AMBIENT_DIRECTION_COUNT; ++i) put_vector(out + 4 * i, ctx.ambient_colours[i]);
      return true;
    case 40: {
      // invert works in place, so it runs on a copy and the context keeps its view matrix.
      Matrix4 inverse_view = ctx.view;
      inverse_view.invert();
      put_matrix(out, inverse_view);
      return true;
    }
    default:
      // Eight codes for the eight shader vectors: code 43 reads shader_vectors[2].
      if (code >= 41 && code <= 48) {
        put_vector(out, ctx.shader_vectors[code - 41]);
        return true;
      }
      return false;
  }
}

// The model's constant file from the version token of a created shader's function.
uint32_t constant_file_size(IUnknown* shader, bool pixel) {
  uint32_t whole = pixel ? PIXEL_CONSTANT_FILE : VERTEX_CONSTANT_FILE;
  // Only pixel shaders are examined further; a vertex shader gets the whole file of 256 whatever
  // its model.
  if (!shader || !pixel) return whole;
  // Static to keep 16 KB off the stack. Each call that gets this far reuses the same buffer, so
  // such calls must not overlap.
  alignas(4) static uint8_t function[SHADER_BLOB_CAPACITY];
  UINT size = sizeof function;
  auto* ps = static_cast<IDirect3DPixelShader9*>(shader);
  if (FAILED(ps->GetFunction(function, &size)) || size < 4) return whole;
  // The function starts with its version token, stored low byte first, with the minor version in
  // byte 0 and the major in byte 1. For ps_2_0 the token 0xFFFF0200 lies in memory as 00 02 FF FF,
  // which gives 2 here and 32 registers below.
  uint32_t major = (function[1]);
  if (major == 1) return 8;
  if (major == 2) return 32;
  return whole;
}

}  // namespace

// Must match what auto_constant writes for the code. A count too large would send floats left over
// from an earlier constant, and a count too small would cut the data short.
uint32_t auto_constant_registers(uint32_t code) {
  switch (code) {
    case 0: case 1: case 2: case 5: case 12: case 16: case 17: case 37: case 40:
      return 4;
    case 38:
      return AMBIENT_DIRECTION_COUNT;
    case 7: case 9: case 10: case 11: case 13: case 14: case 26: case 27:
    case 28: case 29: case 30: case 33: case 34: case 35: case 36:
      return 1;
    default:
      return code >= 41 && code <= 48 ? 1 : 0;
  }
}

uint32_t vertex_constant_file_size(IDirect3DVertexShader9* shader) { return constant_file_size(shader, false); }
uint32_t pixel_constant_file_size(IDirect3DPixelShader9* shader) { return constant_file_size(shader, true); }

void Material::upload_shader_constants(RenderContext* ctx, bool pixel) {
  WorkValues w;
  // Matrices combine in the order in which they act on a point: world, then view, then projection.
  ctx->world.multiply(&w.world_view, ctx->view);
  ctx->view.multiply(&w.view_projection, ctx->projection);
  w.world_view.multiply(&w.world_view_projection, ctx->projection);
  w.world_inverse = ctx->world;
  w.world_inverse.invert();

  auto upload = [pixel](uint32_t reg, const float* data, uint32_t count) {
    if (pixel) {
      g_device->SetPixelShaderConstantF(reg, data, count);
    } else {
      g_device->SetVertexShaderConstantF(reg, data, count);
    }
  };
  const ShaderConstantLiteral* literals = pixel ? pixel_literal : vertex_literal;
  uint32_t literal_count = pixel ? pixel_literal_count : vertex_literal_count;
  // Literals go first, so an automatic constant on the same register replaces the literal. If that
  // constant has no data, for instance because its light is absent, the literal stays in force.
  for (uint32_t i = 0; i < literal_count; ++i) upload(literals[i].reg, literals[i].value, 1);

  const ShaderConstantAuto* autos = pixel ? pixel_auto : vertex_auto;
  uint32_t auto_count = pixel ? pixel_auto_count : vertex_auto_count;
  // Sized for the longest code, 6 registers of 4 floats, and reused for each entry. A code with
  // more registers needs AUTO_CONSTANT_MAX_REGISTERS raised first.
  float data[4 * AUTO_CONSTANT_MAX_REGISTERS];
  for (uint32_t i = 0; i < auto_count; ++i) {
    if (auto_constant(autos[i].code, *ctx, w, data)) upload(autos[i].reg, data, auto_constant_registers(autos[i].code));
  }
}

// The texture-stage combiner on batches of lanes.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/fixed_function.h"

namespace platform::d3d9 {

namespace {

using Reg = float[4][kLanes];

inline float sat(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

struct Registers {
  Reg current, temp, texture, diffuse, specular, factor, constant;
};

// Argument with its modifiers: rgb (alpha false) or the alpha channel (alpha true).
void read_arg(const Registers& r, uint8_t arg, bool alpha, Reg& out) {
  const Reg* src;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: src = &r.diffuse; break;
    case D3DTA_CURRENT: src = &r.current; break;
    case D3DTA_TEXTURE: src = &r.texture; break;
    case D3DTA_TFACTOR: src = &r.factor; break;
    case D3DTA_SPECULAR: src = &r.specular; break;
    case D3DTA_TEMP: src = &r.temp; break;
    case D3DTA_CONSTANT: src = &r.constant; break;
    default: src = &r.current; break;
  }
  bool replicate = (arg & D3DTA_ALPHAREPLICATE) || alpha;
  bool complement = (arg & D3DTA_COMPLEMENT) != 0;
  for (int c = 0; c < 4; ++c) {
    const float* in = (*src)[replicate ? 3 : c];
    for (int l = 0; l < kLanes; ++l) out[c][l] = complement ? 1.0f - in[l] : in[l];
  }
}

// One operation on channels [c0, c1) of the result.
void apply_op(uint8_t op, const Registers& r, const Reg& a0, const Reg& a1, const Reg& a2, const Reg& a1_alpha,
              int c0, int c1, Reg& out) {
  for (int c = c0; c < c1; ++c) {
    float* o = out[c];
    const float *x = a1[c], *y = a2[c], *z = a0[c];
    for (int l = 0; l < kLanes; ++l) {
      float v;
      switch (op) {
        case D3DTOP_SELECTARG1: v = x[l]; break;
        case D3DTOP_SELECTARG2: v = y[l]; break;
        case D3DTOP_MODULATE: v = x[l] * y[l]; break;
        case D3DTOP_MODULATE2X: v = x[l] * y[l] * 2.0f; break;
        case D3DTOP_MODULATE4X: v = x[l] * y[l] * 4.0f; break;
        case D3DTOP_ADD: v = x[l] + y[l]; break;
        case D3DTOP_ADDSIGNED: v = x[l] + y[l] - 0.5f; break;
        case D3DTOP_ADDSIGNED2X: v = (x[l] + y[l] - 0.5f) * 2.0f; break;
        case D3DTOP_SUBTRACT: v = x[l] - y[l]; break;
        case D3DTOP_ADDSMOOTH: v = x[l] + y[l] - x[l] * y[l]; break;
        case D3DTOP_BLENDDIFFUSEALPHA: {
          float a = r.diffuse[3][l];
          v = x[l] * a + y[l] * (1.0f - a);
          break;
        }
        case D3DTOP_BLENDTEXTUREALPHA: {
          float a = r.texture[3][l];
          v = x[l] * a + y[l] * (1.0f - a);
          break;
        }
        case D3DTOP_BLENDFACTORALPHA: {
          float a = r.factor[3][l];
          v = x[l] * a + y[l] * (1.0f - a);
          break;
        }
        case D3DTOP_BLENDTEXTUREALPHAPM: v = x[l] + y[l] * (1.0f - r.texture[3][l]); break;
        case D3DTOP_BLENDCURRENTALPHA: {
          float a = r.current[3][l];
          v = x[l] * a + y[l] * (1.0f - a);
          break;
        }
        case D3DTOP_MODULATEALPHA_ADDCOLOR: v = c == 3 ? x[l] : x[l] + a1_alpha[3][l] * y[l]; break;
        case D3DTOP_MODULATECOLOR_ADDALPHA: v = c == 3 ? x[l] : x[l] * y[l] + a1_alpha[3][l]; break;
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR: v = c == 3 ? x[l] : (1.0f - a1_alpha[3][l]) * y[l] + x[l]; break;
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA: v = c == 3 ? x[l] : (1.0f - x[l]) * y[l] + a1_alpha[3][l]; break;
        case D3DTOP_MULTIPLYADD: v = z[l] + x[l] * y[l]; break;
        case D3DTOP_LERP: v = z[l] * x[l] + (1.0f - z[l]) * y[l]; break;
        case D3DTOP_PREMODULATE: v = x[l]; break;
        default: v = x[l]; break;
      }
      o[l] = sat(v);
    }
  }
}

void fill_constant(Reg& r, const float v[4]) {
  for (int c = 0; c < 4; ++c)
    for (int l = 0; l < kLanes; ++l) r[c][l] = v[c];
}

}  // namespace

const FixedPixelStage& FixedPixelStage::instance() {
  static const FixedPixelStage stage;
  return stage;
}

void FixedPixelStage::shade(const DrawState& s, PixelBatch& b) const {
  Registers r;
  std::memcpy(r.diffuse, b.lanes.color[0].c, sizeof(Reg));
  std::memcpy(r.specular, b.lanes.color[1].c, sizeof(Reg));
  std::memcpy(r.current, r.diffuse, sizeof(Reg));
  std::memset(r.temp, 0, sizeof(Reg));
  fill_constant(r.factor, s.texture_factor);
  uint32_t lanes = b.lanes.live;
  // Bump mapping offsets the next stage's coordinates; PREMODULATE multiplies its texture.
  float bump_du[kLanes] = {}, bump_dv[kLanes] = {}, bump_lum[kLanes];
  bool bumped = false, luminance = false, premodulate = false;
  Reg premod;
  for (int st = 0; st < s.stage_count; ++st) {
    const StageSetup& stage = s.stage[st];
    fill_constant(r.constant, stage.constant);
    if (stage.has_texture) {
      float u[kLanes], v[kLanes];
      const shader::Lanes4& tc = b.lanes.texcoord[st];
      for (int l = 0; l < kLanes; ++l) {
        float q = stage.projected ? tc.c[stage.projected_component][l] : 1.0f;
        float iq = stage.projected ? (q != 0.0f ? 1.0f / q : 0.0f) : 1.0f;
        u[l] = tc.c[0][l] * iq;
        v[l] = tc.c[1][l] * iq;
        if (bumped) {
          u[l] += bump_du[l];
          v[l] += bump_dv[l];
        }
      }
      sample_texture(stage, u, v, s.lod_needed[st] ? b.ddx[st] : nullptr, s.lod_needed[st] ? b.ddy[st] : nullptr,
                     lanes, r.texture);
      if (luminance)
        for (int c = 0; c < 3; ++c)
          for (int l = 0; l < kLanes; ++l) r.texture[c][l] = sat(r.texture[c][l] * bump_lum[l]);
    } else {
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < kLanes; ++l) r.texture[c][l] = 1.0f;
    }
    if (premodulate)
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < kLanes; ++l) r.texture[c][l] *= premod[c][l];
    bumped = luminance = premodulate = false;

    if (stage.color_op == D3DTOP_BUMPENVMAP || stage.color_op == D3DTOP_BUMPENVMAPLUMINANCE) {
      // Red and green of the texture are signed offsets, turned by the bump matrix.
      for (int l = 0; l < kLanes; ++l) {
        auto to_signed = [](float f) {
          int byte = int(f * 255.0f + 0.5f);
          return float(int8_t(uint8_t(byte))) / 127.0f;
        };
        float du = to_signed(r.texture[0][l]), dv = to_signed(r.texture[1][l]);
        bump_du[l] = stage.bump[0] * du + stage.bump[2] * dv;
        bump_dv[l] = stage.bump[1] * du + stage.bump[3] * dv;
        bump_lum[l] = sat(r.texture[2][l] * stage.lum_scale + stage.lum_offset);
      }
      bumped = true;
      luminance = stage.color_op == D3DTOP_BUMPENVMAPLUMINANCE;
      continue;
    }

    Reg a0, a1, a2, a1a, result;
    std::memcpy(result, stage.result_temp ? r.temp : r.current, sizeof(Reg));
    if (stage.color_op == D3DTOP_DOTPRODUCT3) {
      read_arg(r, stage.color_arg[1], false, a1);
      read_arg(r, stage.color_arg[2], false, a2);
      for (int l = 0; l < kLanes; ++l) {
        float d = 4.0f * ((a1[0][l] - 0.5f) * (a2[0][l] - 0.5f) + (a1[1][l] - 0.5f) * (a2[1][l] - 0.5f) +
                          (a1[2][l] - 0.5f) * (a2[2][l] - 0.5f));
        d = sat(d);
        for (int c = 0; c < 4; ++c) result[c][l] = d;
      }
    } else {
      read_arg(r, stage.color_arg[0], false, a0);
      read_arg(r, stage.color_arg[1], false, a1);
      read_arg(r, stage.color_arg[2], false, a2);
      read_arg(r, stage.color_arg[1], true, a1a);
      apply_op(stage.color_op, r, a0, a1, a2, a1a, 0, 3, result);
      if (stage.alpha_op == D3DTOP_DISABLE) {
        // Alpha passes through from the current value.
        std::memcpy(result[3], r.current[3], sizeof(float) * kLanes);
      } else {
        read_arg(r, stage.alpha_arg[0], true, a0);
        read_arg(r, stage.alpha_arg[1], true, a1);
        read_arg(r, stage.alpha_arg[2], true, a2);
        apply_op(stage.alpha_op, r, a0, a1, a2, a1, 3, 4, result);
      }
    }
    if (stage.color_op == D3DTOP_PREMODULATE) {
      std::memcpy(premod, result, sizeof(Reg));
      premodulate = true;
    }
    std::memcpy(stage.result_temp ? r.temp : r.current, result, sizeof(Reg));
  }
  if (s.specular_add)
    for (int c = 0; c < 3; ++c)
      for (int l = 0; l < kLanes; ++l) r.current[c][l] = sat(r.current[c][l] + r.specular[c][l]);
  std::memcpy(b.lanes.out_color.c, r.current, sizeof(Reg));
  b.lanes.killed = 0;
}

}  // namespace platform::d3d9

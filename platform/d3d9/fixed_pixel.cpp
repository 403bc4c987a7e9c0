// The texture-stage combiner on batches of lanes.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/lanes.h"

namespace platform::d3d9 {

namespace {

using Reg = float[4][kLanes];

// The comparisons are ordered so that a NaN fails the first one and becomes 0.
inline float sat(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Working values for one batch, indexed by channel and then lane. Specular, temp, factor and
// constant are filled by combine only when a stage needs them, so a new way of reading one must
// also be added to the scans there.
struct Registers {
  Reg current, temp, texture, diffuse, specular, factor, constant;
};

// Argument with its modifiers: rgb (alpha false) or the alpha channel (alpha true). Returns
// the register itself when no modifier applies, else `scratch` filled.
QV_LANE_INLINE const Reg& read_arg(const Registers& r, uint8_t arg, bool alpha, Reg& scratch) {
  const Reg* src;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      src = &r.diffuse;
      break;
    case D3DTA_CURRENT:
      src = &r.current;
      break;
    case D3DTA_TEXTURE:
      src = &r.texture;
      break;
    case D3DTA_TFACTOR:
      src = &r.factor;
      break;
    case D3DTA_SPECULAR:
      src = &r.specular;
      break;
    case D3DTA_TEMP:
      src = &r.temp;
      break;
    case D3DTA_CONSTANT:
      src = &r.constant;
      break;
    default:
      src = &r.current;
      break;
  }
  // Replication is skipped for alpha reads because the caller then uses only channel 3, which
  // replication would leave as it is.
  bool replicate = (arg & D3DTA_ALPHAREPLICATE) && !alpha;
  bool complement = (arg & D3DTA_COMPLEMENT) != 0;
  // Without modifiers the caller gets the live register, not a copy, so a later write to that
  // register shows through the reference.
  if (!replicate && !complement) return *src;
  for (int c = 0; c < 4; ++c) {
    // Replication comes first, then the complement: an alpha of 0.25 with both modifiers gives
    // 0.75 in all four channels.
    v8f in = load8((*src)[replicate ? 3 : c]);
    store8(scratch[c], complement ? splat(1.0f) - in : in);
  }
  return scratch;
}

// One operation on channels [c0, c1) of the result; a1_alpha is arg1's alpha channel.
QV_LANE_INLINE void apply_op(uint8_t op, const Registers& r, const Reg& a0, const Reg& a1, const Reg& a2,
                             const float* a1_alpha, int c0, int c1, Reg& out) {
  const v8f one = splat(1.0f), half = splat(0.5f);
  // The blend operations take their weight from these registers' alpha, whichever arguments the
  // stage names. They are loaded ahead of the loop, so writing the result in place cannot change a
  // weight.
  const v8f ad = load8(r.diffuse[3]), at = load8(r.texture[3]), af = load8(r.factor[3]), ac = load8(r.current[3]);
  const v8f aa = load8(a1_alpha);
  for (int c = c0; c < c1; ++c) {
    const v8f x = load8(a1[c]), y = load8(a2[c]), z = load8(a0[c]);
    bool colour = c < 3;
    v8f v;
    switch (op) {
      case D3DTOP_SELECTARG2:
        v = y;
        break;
      case D3DTOP_MODULATE:
        v = x * y;
        break;
      case D3DTOP_MODULATE2X:
        v = x * y * splat(2.0f);
        break;
      case D3DTOP_MODULATE4X:
        v = x * y * splat(4.0f);
        break;
      case D3DTOP_ADD:
        v = x + y;
        break;
      case D3DTOP_ADDSIGNED:
        // The half bias lets an argument darken as well as brighten: 0.75 with 0.25 gives 0.5, and
        // 0.75 with 0.5 stays 0.75.
        v = x + y - half;
        break;
      case D3DTOP_ADDSIGNED2X:
        v = (x + y - half) * splat(2.0f);
        break;
      case D3DTOP_SUBTRACT:
        v = x - y;
        break;
      case D3DTOP_ADDSMOOTH:
        v = x + y - x * y;
        break;
      case D3DTOP_BLENDDIFFUSEALPHA:
        v = x * ad + y * (one - ad);
        break;
      case D3DTOP_BLENDTEXTUREALPHA:
        v = x * at + y * (one - at);
        break;
      case D3DTOP_BLENDFACTORALPHA:
        v = x * af + y * (one - af);
        break;
      // Unlike BLENDTEXTUREALPHA, the first argument is not scaled by the texture alpha, since it
      // is expected to be multiplied already.
      case D3DTOP_BLENDTEXTUREALPHAPM:
        v = x + y * (one - at);
        break;
      case D3DTOP_BLENDCURRENTALPHA:
        v = x * ac + y * (one - ac);
        break;
      case D3DTOP_MODULATEALPHA_ADDCOLOR:
        // The mixed operations combine colour with arg1's alpha; on the alpha channel they just
        // pass arg1 through.
        v = colour ? x + aa * y : x;
        break;
      case D3DTOP_MODULATECOLOR_ADDALPHA:
        v = colour ? x * y + aa : x;
        break;
      case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        v = colour ? (one - aa) * y + x : x;
        break;
      case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        v = colour ? (one - x) * y + aa : x;
        break;
      case D3DTOP_MULTIPLYADD:
        v = z + x * y;
        break;
      case D3DTOP_LERP:
        // Arg0 is the weight of arg1: 0.25 with arguments 1 and 0 gives 0.25.
        v = z * x + (one - z) * y;
        break;
      default:
        v = x;
        break;  // SELECTARG1, PREMODULATE
    }
    store8(out[c], sat8(v));
  }
}

QV_LANE_INLINE void fill_constant(Reg& r, const float v[4]) {
  for (int c = 0; c < 4; ++c)
    for (int l = 0; l < kLanes; ++l) r[c][l] = v[c];
}

}  // namespace

const FixedPixelStage& FixedPixelStage::instance() {
  // Sharing one object works because the stage has no members; everything that varies arrives in
  // the draw state and the batch.
  static const FixedPixelStage stage;
  return stage;
}

// Decides whether combine_single can replace the general loop. Combine reads the answer from the
// draw state's one_simple_stage field instead of calling this, so that field must match the state
// being drawn. Widening the test means extending combine_single as well.
bool one_simple_stage(const DrawState& s) {
  if (s.stage_count != 1 || s.specular_add) return false;
  const StageSetup& g = s.stage[0];
  if (g.result_temp || g.projected) return false;
  auto simple_op = [](uint8_t op) {
    return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE;
  };
  // Whole-value comparison, so an argument with a complement or replicate bit fails. Argument 0
  // goes unchecked because none of the three accepted operations reads it.
  auto simple_arg = [](uint8_t a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT || a == D3DTA_TEXTURE; };
  if (!simple_op(g.color_op) || !simple_arg(g.color_arg[1]) || !simple_arg(g.color_arg[2])) return false;
  // A disabled alpha operation never reads its arguments, so they need no check.
  if (g.alpha_op == D3DTOP_DISABLE) return true;
  return simple_op(g.alpha_op) && simple_arg(g.alpha_arg[1]) && simple_arg(g.alpha_arg[2]);
}

namespace {

QV_LANE_INLINE v8f simple_op(uint8_t op, v8f x, v8f y) {
  // Any operation other than MODULATE and SELECTARG1 is treated as SELECTARG2, which relies on
  // one_simple_stage having filtered the rest.
  return sat8(op == D3DTOP_MODULATE ? x * y : op == D3DTOP_SELECTARG1 ? x : y);
}

// The one simple stage kept in vector registers: the same operations in the same order as
// the general combiner below.
QV_LANE_INLINE void combine_single(const DrawState& s, PixelBatch& b) {
  const StageSetup& g = s.stage[0];
  float tex[4][kLanes];
  if (g.has_texture) {
    const shader::Lanes4& tc = b.lanes.texcoord[0];
    // Null derivatives go with a stage whose lod_needed entry is false.
    sample_texture(g, tc.c[0], tc.c[1], s.lod_needed[0] ? b.ddx[0] : nullptr, s.lod_needed[0] ? b.ddy[0] : nullptr,
                   b.lanes.live, tex);
  }
  shader::Lanes4& out = b.lanes.out_color;
  const shader::Lanes4& diffuse = b.lanes.color[0];
  // Stage 0's current colour is the diffuse colour.
  auto arg = [&](uint8_t a, int c) __attribute__((always_inline)) {
    // A stage without a texture reads as opaque white, as in the general path; tex is left unset
    // in that case and must not be loaded.
    if (a == D3DTA_TEXTURE) return g.has_texture ? load8(tex[c]) : splat(1.0f);
    return load8(diffuse.c[c]);
  };
  for (int c = 0; c < 3; ++c) store8(out.c[c], simple_op(g.color_op, arg(g.color_arg[1], c), arg(g.color_arg[2], c)));
  if (g.alpha_op == D3DTOP_DISABLE)
    store8(out.c[3], load8(diffuse.c[3]));
  else
    store8(out.c[3], simple_op(g.alpha_op, arg(g.alpha_arg[1], 3), arg(g.alpha_arg[2], 3)));
  b.lanes.killed = 0;
}

// Runs the stages in order over one batch. Current starts as the diffuse colour; each stage
// samples its texture, reads its arguments and writes current or temp, and the next stage builds
// on that. Bump and premodulate stages also leave values for the stage after them. The final
// colour is taken from current, so a value left in temp counts only if a later stage reads it.
// With no stages the diffuse colour passes through, plus specular if enabled.
QV_LANE_CLONES void combine(const DrawState& s, PixelBatch& b) {
  if (s.one_simple_stage) {
    combine_single(s, b);
    return;
  }
  // Only the registers some stage reads are set up.
  bool use_factor = false, use_temp = false, use_specular = s.specular_add;
  for (int st = 0; st < s.stage_count; ++st) {
    const StageSetup& g = s.stage[st];
    use_temp |= g.result_temp;
    // All three arguments are scanned whether or not the operation reads them, which can fill a
    // register needlessly but does not miss one.
    for (int k = 0; k < 3; ++k)
      for (uint8_t a : {g.color_arg[k], g.alpha_arg[k]}) {
        use_factor |= (a & D3DTA_SELECTMASK) == D3DTA_TFACTOR;
        use_temp |= (a & D3DTA_SELECTMASK) == D3DTA_TEMP;
        use_specular |= (a & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
      }
    // This operation reads the factor's alpha without naming it as an argument.
    use_factor |= g.color_op == D3DTOP_BLENDFACTORALPHA || g.alpha_op == D3DTOP_BLENDFACTORALPHA;
  }
  Registers r;
  std::memcpy(r.diffuse, b.lanes.color[0].c, sizeof(Reg));
  if (use_specular) std::memcpy(r.specular, b.lanes.color[1].c, sizeof(Reg));
  std::memcpy(r.current, r.diffuse, sizeof(Reg));
  // A stage that reads temp before any stage has written it gets zeros.
  if (use_temp) std::memset(r.temp, 0, sizeof(Reg));
  if (use_factor) fill_constant(r.factor, s.texture_factor);
  uint32_t lanes = b.lanes.live;
  // Bump mapping offsets the next stage's coordinates; PREMODULATE multiplies its texture.
  float bump_du[kLanes] = {}, bump_dv[kLanes] = {}, bump_lum[kLanes] = {};
  bool bumped = false, luminance = false, premodulate = false;
  Reg premod = {};
  for (int st = 0; st < s.stage_count; ++st) {
    const StageSetup& stage = s.stage[st];
    bool use_constant = false;
    for (int k = 0; k < 3; ++k)
      use_constant |= (stage.color_arg[k] & D3DTA_SELECTMASK) == D3DTA_CONSTANT ||
                      (stage.alpha_arg[k] & D3DTA_SELECTMASK) == D3DTA_CONSTANT;
    // Constants belong to a stage, so the register is refilled for each stage that uses one.
    if (use_constant) fill_constant(r.constant, stage.constant);
    if (stage.has_texture) {
      float u[kLanes], v[kLanes];
      const shader::Lanes4& tc = b.lanes.texcoord[st];
      for (int l = 0; l < kLanes; ++l) {
        float q = stage.projected ? tc.c[stage.projected_component][l] : 1.0f;
        // A zero divisor gives coordinates of 0 instead of infinity; otherwise u of 3 with a
        // divisor of 2 becomes 1.5.
        float iq = stage.projected ? (q != 0.0f ? 1.0f / q : 0.0f) : 1.0f;
        u[l] = tc.c[0][l] * iq;
        v[l] = tc.c[1][l] * iq;
        // Added after the projective divide, so the offset itself is not divided.
        if (bumped) {
          u[l] += bump_du[l];
          v[l] += bump_dv[l];
        }
      }
      sample_texture(stage, u, v, s.lod_needed[st] ? b.ddx[st] : nullptr, s.lod_needed[st] ? b.ddy[st] : nullptr, lanes,
                     r.texture);
      // Luminance scales red, green and blue only; the texture's alpha stays as sampled.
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
    // Cleared once used, so the effects reach just one stage further; this stage may set them
    // again below.
    bumped = luminance = premodulate = false;

    if (stage.color_op == D3DTOP_BUMPENVMAP || stage.color_op == D3DTOP_BUMPENVMAPLUMINANCE) {
      // Red and green of the texture are signed offsets, turned by the bump matrix.
      for (int l = 0; l < kLanes; ++l) {
        // Recovers the stored byte and reads it as two's complement: 0.25 becomes 64 and then
        // about 0.504, while 1.0 becomes 255, which is -1, and then about -0.008. Byte 128 lands
        // slightly below -1.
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
      // A bump stage writes no result register, so current passes on unchanged and the stage's
      // alpha operation is not run.
      continue;
    }

    // Every channel of the result register is written, each after its own inputs are read,
    // so the operation writes the register in place.
    Reg s0, s1, s2, sa;
    Reg& result = stage.result_temp ? r.temp : r.current;
    if (stage.color_op == D3DTOP_DOTPRODUCT3) {
      const Reg& a1 = read_arg(r, stage.color_arg[1], false, s1);
      const Reg& a2 = read_arg(r, stage.color_arg[2], false, s2);
      for (int l = 0; l < kLanes; ++l) {
        // The half bias maps 0..1 to signed values and the 4 restores the scale: two arguments of
        // (1, 0.5, 0.5) give 4 * 0.25 = 1. The sum is finished before any channel is written,
        // because the result may be one of the arguments. It fills alpha too, so the alpha
        // operation is skipped.
        float d = 4.0f * ((a1[0][l] - 0.5f) * (a2[0][l] - 0.5f) + (a1[1][l] - 0.5f) * (a2[1][l] - 0.5f) +
                          (a1[2][l] - 0.5f) * (a2[2][l] - 0.5f));
        d = sat(d);
        for (int c = 0; c < 4; ++c) result[c][l] = d;
      }
    } else {
      const Reg& a0 = read_arg(r, stage.color_arg[0], false, s0);
      const Reg& a1 = read_arg(r, stage.color_arg[1], false, s1);
      const Reg& a2 = read_arg(r, stage.color_arg[2], false, s2);
      // Read separately so that arg1's complement also applies to the alpha used by the mixed
      // operations: 0.25 complemented arrives as 0.75.
      const Reg& a1a = read_arg(r, stage.color_arg[1], true, sa);
      apply_op(stage.color_op, r, a0, a1, a2, a1a[3], 0, 3, result);
      if (stage.alpha_op == D3DTOP_DISABLE) {
        // Alpha passes through from the current value.
        std::memcpy(result[3], r.current[3], sizeof(float) * kLanes);
      } else {
        // The scratch registers can be reused because the colour operation is finished. It wrote
        // only channels 0 to 2, so an unmodified current argument still supplies the alpha from
        // before this stage.
        const Reg& b0 = read_arg(r, stage.alpha_arg[0], true, s0);
        const Reg& b1 = read_arg(r, stage.alpha_arg[1], true, s1);
        const Reg& b2 = read_arg(r, stage.alpha_arg[2], true, s2);
        apply_op(stage.alpha_op, r, b0, b1, b2, b1[3], 3, 4, result);
      }
    }
    if (stage.color_op == D3DTOP_PREMODULATE) {
      // Copied rather than referenced, since later stages may overwrite the register before the
      // next texture is multiplied.
      std::memcpy(premod, result, sizeof(Reg));
      premodulate = true;
    }
  }
  // Specular is added after the last stage and clamped; alpha is left alone.
  if (s.specular_add)
    for (int c = 0; c < 3; ++c)
      for (int l = 0; l < kLanes; ++l) r.current[c][l] = sat(r.current[c][l] + r.specular[c][l]);
  std::memcpy(b.lanes.out_color.c, r.current, sizeof(Reg));
  b.lanes.killed = 0;
}

}  // namespace

void FixedPixelStage::shade(const DrawState& s, PixelBatch& b) const { combine(s, b); }

}  // namespace platform::d3d9

// The interpreter: runs the translated form on kLanes vertices or pixels at a time. Every
// operation loops over the lanes of a component, which the compiler turns into vector code.
#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/d3d9/jit/routine_cache.h"
#include "platform/d3d9/jit/vertex_routine_slot.h"
#include "platform/d3d9/lanes.h"
#include "platform/d3d9/shader/level_read.h"
#include "platform/d3d9/shader/math_lanes.h"
#include "platform/d3d9/shader/program_form.h"
#include "platform/d3d9/shader/step_lanes.h"
#include "platform/d3d9/shader/tokens.h"

namespace platform::d3d9::shader {
namespace {

using tokens::SourceModifier;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Clamps written as two selects so that they vectorise; NaN becomes the lower bound.
inline float clamp_to(float v, float low, float high) {
  float t = v > low ? v : low;
  return t < high ? t : high;
}
inline float saturate(float v) { return clamp_to(v, 0.0f, 1.0f); }

// dst = clamp(from * scale, low, high) for all lanes: max then min, NaN gives low, as
// clamp_to. Written with SSE2 because the compiler keeps NaN-exact selects scalar.
QV_SHADER_INLINE void scale_clamp_lanes(float* __restrict dst, const float* __restrict from, float scale, float low, float high) {
  const __m128 s = _mm_set1_ps(scale), lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
  for (int l = 0; l < kLanes; l += 4) {
    __m128 v = _mm_mul_ps(_mm_loadu_ps(from + l), s);
    // _mm_max_ps returns its second operand when either is NaN, so v has to come first; swapped,
    // NaN would pass through. The loop moves four lanes at a time and relies on kLanes being a
    // multiple of four.
    _mm_storeu_ps(dst + l, _mm_min_ps(_mm_max_ps(v, lo), hi));
  }
}
inline float clamp_unit(float v) { return clamp_to(v, -1.0f, 1.0f); }

// Handles modifiers that need one component only. The Dz and Dw divisions need a second component,
// so they fall through unchanged here and fetch applies them to the whole vector.
inline float modify(float x, uint8_t modifier) {
  switch (modifier) {
    case tokens::kModNeg: return -x;
    case tokens::kModBias: return x - 0.5f;
    case tokens::kModBiasNeg: return -(x - 0.5f);
    case tokens::kModSign: return (x - 0.5f) * 2.0f;
    case tokens::kModSignNeg: return -((x - 0.5f) * 2.0f);
    case tokens::kModComplement: return 1.0f - x;
    case tokens::kModX2: return x * 2.0f;
    case tokens::kModX2Neg: return -(x * 2.0f);
    case tokens::kModAbs: return std::fabs(x);
    case tokens::kModAbsNeg: return -std::fabs(x);
    default: return x;
  }
}

// Negative zero compares equal to zero, so it gives positive infinity too, where a plain division
// would give negative infinity.
inline float rcp(float f) { return f == 0.0f ? kInf : f == 1.0f ? 1.0f : 1.0f / f; }
// The sign is dropped first, so -4 gives 0.5 and not NaN.
inline float rsq(float f) {
  f = std::fabs(f);
  return f == 0.0f ? kInf : f == 1.0f ? 1.0f : 1.0f / sqrtf(f);
}

// The state of one run over kLanes vertices or pixels. The run functions load the registers
// through clear_used or preset and set the pointers before they start either interpreter; both
// interpreters work on the same reg array.
struct Machine {
  // Held by reference, so the translated program has to outlive the machine.
  const Translated& code;
  Lanes4 reg[kRegCount];
  // Address register, one integer per lane. It starts at zero, so a relative read before any write
  // to it uses the plain index.
  int32_t a0[kLanes] = {};
  const Lanes4* input = nullptr;
  const Lanes4* texcoord = nullptr;
  // One set of four floats per constant, shared by all lanes, unlike registers, which hold a value
  // per lane.
  const float (*constants)[4] = nullptr;
  const PixelContext* pixel = nullptr;
  // Set for pixel runs; Kill reports its lanes through it.
  PixelLanes* pixels = nullptr;

  explicit Machine(const Translated& c) : code(c) {}

  // A constant defined by the program itself wins over the caller's. A non-negative slot counts
  // groups of four floats, so slot 2 starts at immediates[8]; a negative slot means the caller's
  // array is used.
  const float* constant(int index) const {
    int16_t slot = code.defined_const[size_t(index)];
    if (slot >= 0) return &code.immediates[size_t(slot) * 4];
    return constants[index];
  }

  // A register read unchanged is used in place, without a call.
  QV_SHADER_INLINE const Lanes4& read(const Source& s, Lanes4& out) const {
    // Constants are not returned in place because they hold one value where a register holds
    // kLanes, so fetch has to spread them into out.
    if (s.modifier == tokens::kModNone && s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 &&
        s.swizzle[3] == 3) {
      if (s.file == File::Reg) return reg[s.index];
      if (s.file == File::Input) return input[s.index];
      if (s.file == File::Texcoord) return texcoord[s.index];
    }
    return fetch(s, out);
  }

  // Returns the source's value: the register itself when it is read unchanged, otherwise
  // `out` filled with the swizzled and modified value.
  const Lanes4& fetch(const Source& s, Lanes4& out) const {
    const Lanes4* r = nullptr;
    switch (s.file) {
      case File::Reg: r = &reg[s.index]; break;
      case File::Input: r = &input[s.index]; break;
      case File::Texcoord: r = &texcoord[s.index]; break;
      case File::Const:
      case File::Immediate: {
        // Each lane may address a different constant, so the lookup cannot be shared. An index
        // outside 0 to const_count - 1 reads as zero, with no modifier applied.
        if (s.relative) {
          for (int l = 0; l < kLanes; ++l) {
            int index = a0[l] + s.index;
            const float* v = nullptr;
            if (index >= 0 && index < code.const_count) v = constant(index);
            for (int c = 0; c < 4; ++c) out.c[c][l] = v ? modify(v[s.swizzle[c]], s.modifier) : 0.0f;
          }
          return out;
        }
        const float* v = s.file == File::Const ? constants[s.index] : &code.immediates[size_t(s.index) * 4];
        for (int c = 0; c < 4; ++c) {
          float x = v[s.swizzle[c]];
          // The clamp comes before the modifier: a constant of 3 read with negation gives -1, not
          // -3.
          if (s.clamp_unit) x = clamp_unit(x);
          x = modify(x, s.modifier);
          for (int l = 0; l < kLanes; ++l) out.c[c][l] = x;
        }
        return out;
      }
    }
    bool identity = s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3;
    if (identity && s.modifier == tokens::kModNone) return *r;
    for (int c = 0; c < 4; ++c) {
      // Swizzling picks a whole component array, so a swizzle of 3, 3, 3, 3 copies w into all four
      // outputs.
      const float* from = r->c[s.swizzle[c]];
      float* to = out.c[c];
      // The modifier is tested outside the lane loops so that the frequent cases stay simple
      // loops. Dz and Dw only copy here, since their division needs the swizzled components to be
      // complete.
      switch (s.modifier) {
        case tokens::kModNone:
        case tokens::kModDz:
        case tokens::kModDw:
          for (int l = 0; l < kLanes; ++l) to[l] = from[l];
          break;
        case tokens::kModNeg:
          for (int l = 0; l < kLanes; ++l) to[l] = -from[l];
          break;
        case tokens::kModBias:
          for (int l = 0; l < kLanes; ++l) to[l] = from[l] - 0.5f;
          break;
        case tokens::kModSign:
          for (int l = 0; l < kLanes; ++l) to[l] = (from[l] - 0.5f) * 2.0f;
          break;
        case tokens::kModComplement:
          for (int l = 0; l < kLanes; ++l) to[l] = 1.0f - from[l];
          break;
        default:
          for (int l = 0; l < kLanes; ++l) to[l] = modify(from[l], s.modifier);
          break;
      }
    }
    // The divisor is the z left by the swizzle, not the register's own z. It is itself left
    // undivided, as is w in the case below.
    if (s.modifier == tokens::kModDz) {
      for (int l = 0; l < kLanes; ++l) {
        float z = out.c[2][l];
        out.c[0][l] /= z;
        out.c[1][l] /= z;
      }
    } else if (s.modifier == tokens::kModDw) {
      for (int l = 0; l < kLanes; ++l) {
        float w = out.c[3][l];
        out.c[0][l] /= w;
        out.c[1][l] /= w;
        out.c[2][l] /= w;
      }
    }
    return out;
  }

  // Stores a finished result: scaled, optionally clamped, and limited to the masked components. A
  // destination marked as address goes to a0 instead and ignores mask, scale and clamps.
  QV_SHADER_INLINE void write(const Destination& d, const Lanes4& r) {
    if (d.address) {
      // vs_1_1's mov into a0.x takes the floor of the value (as the runtime and drivers
      // do; only the later mova rounds); far out-of-range values are pinned so that every
      // relative read lands outside the constants.
      for (int l = 0; l < kLanes; ++l) {
        // The floor matters for negative values: -0.5 becomes -1, where truncation would give 0.
        // NaN fails both range tests below and is pinned as well.
        float v = floorf(r.c[0][l]);
        a0[l] = v >= -65536.0f && v <= 65536.0f ? int32_t(v) : -65536;
      }
      return;
    }
    Lanes4& to = reg[d.index];
    for (int c = 0; c < 4; ++c) {
      if (!(d.mask & (1u << c))) continue;
      const float* __restrict from = r.c[c];
      float* __restrict dst = to.c[c];
      // The scale is applied before either clamp, so 0.75 with a scale of 2 becomes 1.5 and then
      // saturates to 1.
      const float scale = d.scale;  // 1 leaves every value as it is
      if (d.saturate) {
        scale_clamp_lanes(dst, from, scale, 0.0f, 1.0f);
      } else if (d.clamp_ps1) {
        scale_clamp_lanes(dst, from, scale, -8.0f, 8.0f);
      } else {
        for (int l = 0; l < kLanes; ++l) dst[l] = from[l] * scale;
      }
    }
  }

  // Reads the texture for one instruction: projects the coordinates, derives their change across
  // each quad, then hands a request to the context's sampler.
  void sample(const Instruction& in, const Lanes4& source, Lanes4& out) const {
    // Copied because projection divides in place, and source may be a live register or an input.
    Lanes4 coord = source;
    // -1 stands for no projection. The stage's own component number is masked to 0 to 3, so it
    // stays a valid index.
    int divisor = -1;
    if (in.sample_mode == SampleMode::Project) divisor = 3;
    if (in.sample_mode == SampleMode::StageProjected && pixel->stage[in.stage].projected)
      divisor = pixel->stage[in.stage].projected_component & 3;
    if (divisor >= 0) {
      for (int l = 0; l < kLanes; ++l) {
        float w = coord.c[divisor][l];
        // The dividing component is skipped and keeps its value; x = 2, y = 4 with w = 2 gives 1
        // and 2.
        for (int c = 0; c < 3; ++c)
          if (c != divisor) coord.c[c][l] /= w;
      }
    }
    // Derivatives across each 2 x 2 quad: lanes 4q + (0, 1) form the top row.
    alignas(32) float ddx[2][kLanes], ddy[2][kLanes];
    // Taken after the projection, so the differences describe the coordinates actually sampled.
    for (int c = 0; c < 2; ++c) {
      const float* v = coord.c[c];
      for (int q = 0; q < kLanes; q += 4) {
        // Lanes q and q + 1 share the top row's difference, q + 2 and q + 3 the bottom row's. The
        // vertical differences are shared by column in the same way.
        float top = v[q + 1] - v[q], bottom = v[q + 3] - v[q + 2];
        float left = v[q + 2] - v[q], right = v[q + 3] - v[q + 1];
        ddx[c][q] = ddx[c][q + 1] = top;
        ddx[c][q + 2] = ddx[c][q + 3] = bottom;
        ddy[c][q] = ddy[c][q + 2] = left;
        ddy[c][q + 1] = ddy[c][q + 3] = right;
      }
    }
    // Without a sampler the read gives opaque black.
    if (!pixel->sampler) {
      for (int l = 0; l < kLanes; ++l) {
        out.c[0][l] = out.c[1][l] = out.c[2][l] = 0.0f;
        out.c[3][l] = 1.0f;
      }
      return;
    }
    SampleRequest request;
    request.sampler = in.stage;
    request.coord = &coord;
    // One bit per stage tells whether derivatives are passed on for it.
    if (pixel->derivatives & (1u << in.stage)) {
      request.ddx = ddx;
      request.ddy = ddy;
    }
    request.lod_bias = in.sample_mode == SampleMode::Bias ? coord.c[3] : nullptr;
    // Helper lanes matter too: later dependent reads take derivatives across the quad.
    request.lanes = kAllLanes;
    pixel->sampler->sample(request, &out);
  }

  // One instruction of any kind, as the translator emitted it.
  QV_SHADER_INLINE void execute(const Instruction& in) {
    Lanes4 s[3];
    // The result is kept apart from the registers, so an instruction may overwrite its own source:
    // swapping x and y of one register reads both before either is stored.
    Lanes4 r;
    {
      // Clears the alpha of the first six temporaries and leaves their colour components alone.
      if (in.op == Op::PhaseAlpha) {
        for (int t = 0; t < 6; ++t)
          for (int l = 0; l < kLanes; ++l) reg[kRegTemp + t].c[3][l] = 0.0f;
        return;
      }
      // Operands beyond the count are bound to unfilled scratch and must not be read, so a new
      // operation needs a matching source_count.
      const int sources = source_count(in.op);
      const Lanes4& a = read(in.src[0], s[0]);
      const Lanes4& b = sources > 1 ? read(in.src[1], s[1]) : s[1];
      const Lanes4& c3 = sources > 2 ? read(in.src[2], s[2]) : s[2];
// The macro's loop indices are named c and l, and expressions depend on them; that is why the
// third operand is called c3.
#define QV_EACH(expr)                                  \
  for (int c = 0; c < 4; ++c)                          \
    for (int l = 0; l < kLanes; ++l) r.c[c][l] = (expr);
// Scalar operations take their input from w, wherever the swizzle brought it from, and repeat the
// result in all four components.
#define QV_SCALAR(expr)                                \
  for (int l = 0; l < kLanes; ++l) {                   \
    float x = a.c[3][l];                               \
    float v = (expr);                                  \
    r.c[0][l] = r.c[1][l] = r.c[2][l] = r.c[3][l] = v; \
  }
      switch (in.op) {
        case Op::Mov: case Op::MovAddress: r = a; break;
        case Op::Add: QV_EACH(a.c[c][l] + b.c[c][l]); break;
        case Op::Sub: QV_EACH(a.c[c][l] - b.c[c][l]); break;
        case Op::Mul: QV_EACH(a.c[c][l] * b.c[c][l]); break;
        case Op::Mad: QV_EACH(a.c[c][l] * b.c[c][l] + c3.c[c][l]); break;
        // The operand order settles NaN: the comparison is false, so both Min and Max return b.
        // Reversing a comparison would change that result.
        case Op::Min: QV_EACH(a.c[c][l] < b.c[c][l] ? a.c[c][l] : b.c[c][l]); break;
        case Op::Max: QV_EACH(a.c[c][l] >= b.c[c][l] ? a.c[c][l] : b.c[c][l]); break;
        case Op::Slt: QV_EACH(a.c[c][l] < b.c[c][l] ? 1.0f : 0.0f); break;
        case Op::Sge: QV_EACH(a.c[c][l] >= b.c[c][l] ? 1.0f : 0.0f); break;
        case Op::Abs: QV_EACH(std::fabs(a.c[c][l])); break;
        // With a = 0.25, b = 8 and a third operand of 4 this gives 2 + 3 = 5.
        case Op::Lrp: QV_EACH(a.c[c][l] * b.c[c][l] + (1.0f - a.c[c][l]) * c3.c[c][l]); break;
        // Cnd needs strictly more than 0.5, while Cmp accepts zero, negative zero included. NaN
        // takes the third operand in both.
        case Op::Cnd: QV_EACH(a.c[c][l] > 0.5f ? b.c[c][l] : c3.c[c][l]); break;
        case Op::Cmp: QV_EACH(a.c[c][l] >= 0.0f ? b.c[c][l] : c3.c[c][l]); break;
        // Based on the floor, so the fraction of -0.25 is 0.75.
        case Op::Frc: QV_EACH(a.c[c][l] - floorf(a.c[c][l])); break;
        // The terms are added left to right, as in replicated(). Regrouping them could change the
        // last bits, and the two interpreters would then differ.
        case Op::Dp3:
          for (int l = 0; l < kLanes; ++l) {
            float v = a.c[0][l] * b.c[0][l] + a.c[1][l] * b.c[1][l] + a.c[2][l] * b.c[2][l];
            r.c[0][l] = r.c[1][l] = r.c[2][l] = r.c[3][l] = v;
          }
          break;
        case Op::Dp4:
          for (int l = 0; l < kLanes; ++l) {
            float v = a.c[0][l] * b.c[0][l] + a.c[1][l] * b.c[1][l] + a.c[2][l] * b.c[2][l] + a.c[3][l] * b.c[3][l];
            r.c[0][l] = r.c[1][l] = r.c[2][l] = r.c[3][l] = v;
          }
          break;
        case Op::Dp2add:
          for (int l = 0; l < kLanes; ++l) {
            float v = a.c[0][l] * b.c[0][l] + a.c[1][l] * b.c[1][l] + c3.c[0][l];
            r.c[0][l] = r.c[1][l] = r.c[2][l] = r.c[3][l] = v;
          }
          break;
        case Op::Rcp: QV_SCALAR(rcp(x)); break;
        case Op::Rsq: QV_SCALAR(rsq(x)); break;
        case Op::Exp: QV_SCALAR(exp_lane(x)); break;
        case Op::Log: QV_SCALAR(log_lane(x)); break;
        // Base and exponent both come from w, and the base loses its sign first, so a negative
        // base does not give NaN.
        case Op::Pow:
          for (int l = 0; l < kLanes; ++l) {
            float v = powf(std::fabs(a.c[3][l]), b.c[3][l]);
            r.c[0][l] = r.c[1][l] = r.c[2][l] = r.c[3][l] = v;
          }
          break;
        case Op::Expp:
          for (int l = 0; l < kLanes; ++l) put_lane(r, l, expp_lane(a.c[3][l]));
          break;
        case Op::Logp:
          for (int l = 0; l < kLanes; ++l) put_lane(r, l, logp_lane(a.c[3][l]));
          break;
        case Op::Lit:
          for (int l = 0; l < kLanes; ++l) put_lane(r, l, lit_lane(a.c[0][l], a.c[1][l], a.c[3][l]));
          break;
        // Builds an attenuation vector: a = (_, d*d, d*d, _) and b = (_, 1/d, _, 1/d) give 1, d,
        // d*d, 1/d.
        case Op::Dst:
          for (int l = 0; l < kLanes; ++l) {
            r.c[0][l] = 1.0f;
            r.c[1][l] = a.c[1][l] * b.c[1][l];
            r.c[2][l] = a.c[2][l];
            r.c[3][l] = b.c[3][l];
          }
          break;
        case Op::Crs:
          for (int l = 0; l < kLanes; ++l) {
            r.c[0][l] = a.c[1][l] * b.c[2][l] - a.c[2][l] * b.c[1][l];
            r.c[1][l] = a.c[2][l] * b.c[0][l] - a.c[0][l] * b.c[2][l];
            r.c[2][l] = a.c[0][l] * b.c[1][l] - a.c[1][l] * b.c[0][l];
            r.c[3][l] = 0.0f;
          }
          break;
        // The length comes from x, y and z, but w is scaled too: (3, 4, 0, 10) has d = 25 and f =
        // 0.2, giving (0.6, 0.8, 0, 2).
        case Op::Nrm:
          for (int l = 0; l < kLanes; ++l) {
            float d = a.c[0][l] * a.c[0][l] + a.c[1][l] * a.c[1][l] + a.c[2][l] * a.c[2][l];
            float f = rsq(d);
            for (int c = 0; c < 4; ++c) r.c[c][l] = a.c[c][l] * f;
          }
          break;
        // The angle is read from w; x receives the cosine and y the sine.
        case Op::Sincos:
          for (int l = 0; l < kLanes; ++l) {
            float x = a.c[3][l];
            r.c[0][l] = cosf(x);
            r.c[1][l] = sinf(x);
            r.c[2][l] = r.c[3][l] = 0.0f;
          }
          break;
        // Adds the second operand's x and y, turned by the stage's 2 x 2 matrix, to the first
        // operand's coordinates. The matrix is used by columns: m[0] and m[2] feed x, m[1] and
        // m[3] feed y.
        case Op::Bem: {
          const float* m = pixel->stage[in.stage].bump_matrix;
          for (int l = 0; l < kLanes; ++l) {
            float x = b.c[0][l], y = b.c[1][l];
            r.c[0][l] = a.c[0][l] + m[0] * x + m[2] * y;
            r.c[1][l] = a.c[1][l] + m[1] * x + m[3] * y;
            r.c[2][l] = r.c[3][l] = 0.0f;
          }
          break;
        }
        // Dividing by the normal's squared length means it need not be normalised. N = (0, 0, 2)
        // and E = (0, 0, 1) give k = 4 / 4 = 1 and the result (0, 0, 1).
        case Op::Reflect:
          for (int l = 0; l < kLanes; ++l) {
            float nx = a.c[0][l], ny = a.c[1][l], nz = a.c[2][l];
            float ex = b.c[0][l], ey = b.c[1][l], ez = b.c[2][l];
            float k = 2.0f * (nx * ex + ny * ey + nz * ez) / (nx * nx + ny * ny + nz * nz);
            r.c[0][l] = k * nx - ex;
            r.c[1][l] = k * ny - ey;
            r.c[2][l] = k * nz - ez;
            r.c[3][l] = 0.0f;
          }
          break;
        // The destination register is also an input here: its current value is multiplied by the
        // luminance, so the register must already hold the colour to scale.
        case Op::Luminance: {
          const StageParameters& st = pixel->stage[in.stage];
          const Lanes4& cur = reg[in.dst.index];
          for (int l = 0; l < kLanes; ++l) {
            float lum = a.c[2][l] * st.luminance_scale + st.luminance_offset;
            for (int c = 0; c < 4; ++c) r.c[c][l] = cur.c[c][l] * lum;
          }
          break;
        }
        // A zero divisor gives depth 1 instead of an infinity or NaN.
        case Op::DepthDiv:
          for (int l = 0; l < kLanes; ++l) {
            float w = a.c[1][l];
            float v = w == 0.0f ? 1.0f : a.c[0][l] / w;
            r.c[0][l] = r.c[1][l] = r.c[2][l] = r.c[3][l] = v;
          }
          break;
        case Op::Sample:
          sample(in, a, r);
          break;
        // The destination mask names the components to test, not a register to write. One negative
        // component is enough, while NaN and negative zero do not kill. Killed lanes are only
        // recorded and go on executing, so their neighbours still get derivatives.
        case Op::Kill: {
          uint32_t killed = 0;
          for (int l = 0; l < kLanes; ++l) {
            bool k = false;
            for (int c = 0; c < 4; ++c)
              if ((in.dst.mask & (1u << c)) && a.c[c][l] < 0.0f) k = true;
            if (k) killed |= 1u << l;
          }
          pixels->killed |= killed;
          return;
        }
        case Op::PhaseAlpha: break;
      }
#undef QV_EACH
#undef QV_SCALAR
      write(in.dst, r);
    }
  }

  // The plain path: interprets each translated instruction in order and ignores the pre-decoded
  // steps.
  QV_SHADER_CLONES void run() {
    for (const Instruction& in : code.code) execute(in);
  }

  // --- The run form: pre-decoded steps, eight lanes per vector.

  const float* base[kBaseCount] = {};

  // Turns the register, input and constant arrays into float pointers that operands index by
  // offset. It has to run after the caller has set the pointers, and since one base points into
  // reg, the machine must not be copied or moved afterwards.
  void bind_bases() {
    base[kBaseReg] = &reg[0].c[0][0];
    base[kBaseInput] = input ? &input[0].c[0][0] : nullptr;
    base[kBaseTexcoord] = texcoord ? &texcoord[0].c[0][0] : nullptr;
    base[kBaseConst] = constants ? &constants[0][0] : nullptr;
    base[kBaseImmediate] = code.immediates.data();
  }

  // Clears the sign bit alone, which matches fabs for negative zero and NaN as well.
  static QV_SHADER_INLINE v8f abs8(v8f x) { return (v8f)((v8u)x & splatu(0x7FFFFFFFu)); }

  // Components `mask` of an operand, swizzled and modified: the same operations as fetch().
  QV_SHADER_INLINE void operand(const Operand& o, unsigned mask, v8f* v) const {
    // Offsets already include register, component and swizzle, so nothing is left to decode but
    // the modifier. Components outside the mask are left as they were, so callers must not read
    // them.
    const float* p = base[o.base];
    // A scalar operand has one float per component, shared by all lanes, so clamp and modifier run
    // once before the value is spread.
    if (o.scalar) {
      for (int c = 0; c < 4; ++c) {
        if (!(mask & (1u << c))) continue;
        float x = p[o.offset[c]];
        if (o.clamp_unit) x = clamp_unit(x);
        if (o.modifier != tokens::kModNone) x = modify(x, o.modifier);
        v[c] = splat(x);
      }
      return;
    }
    for (int c = 0; c < 4; ++c)
      if (mask & (1u << c)) v[c] = load8(p + o.offset[c]);
    if (o.modifier == tokens::kModNone) return;
    const v8f half = splat(0.5f), two = splat(2.0f), one = splat(1.0f);
    for (int c = 0; c < 4; ++c) {
      if (!(mask & (1u << c))) continue;
      const v8f x = v[c];
      switch (o.modifier) {
        case tokens::kModNeg: v[c] = -x; break;
        case tokens::kModBias: v[c] = x - half; break;
        case tokens::kModBiasNeg: v[c] = -(x - half); break;
        case tokens::kModSign: v[c] = (x - half) * two; break;
        case tokens::kModSignNeg: v[c] = -((x - half) * two); break;
        case tokens::kModComplement: v[c] = one - x; break;
        case tokens::kModX2: v[c] = x * two; break;
        case tokens::kModX2Neg: v[c] = -(x * two); break;
        case tokens::kModAbs: v[c] = abs8(x); break;
        case tokens::kModAbsNeg: v[c] = -abs8(x); break;
        default: break;
      }
    }
  }

  // As write(): times the scale, clamped as the destination asks, masked components only.
  QV_SHADER_INLINE void store(const Step& st, const v8f* r) { store(st, st.mask, r); }
  // The separate mask lets componentwise pass one known at compile time, so that its tests can
  // fold away here too.
  QV_SHADER_INLINE void store(const Step& st, unsigned mask, const v8f* r) {
    store_step(&reg[0].c[0][0], st, mask, r);
  }

  // Component-wise operations compute the written components only; the common masks are
  // compiled apart so that their component loops unroll without tests.
  template <StepKind K>
  QV_SHADER_INLINE void componentwise(const Step& st) {
    // Covers xyzw, xyz and w alone; other masks use the zero instance, which reads the mask from
    // the step at run time.
    switch (st.mask) {
      case 0xF: componentwise<K, 0xF>(st); break;
      case 0x7: componentwise<K, 0x7>(st); break;
      case 0x8: componentwise<K, 0x8>(st); break;
      default: componentwise<K, 0>(st); break;
    }
  }
  template <StepKind K, unsigned Mask>
  QV_SHADER_INLINE void componentwise(const Step& st) {
    // Zeroed: only the masked components are read and written, which GCC cannot always see.
    v8f a[4]{}, b[4]{}, d[4]{}, r[4]{};
    const unsigned m = Mask ? Mask : st.mask;
    // All operands are loaded before the store, so a step may write a register it also reads.
    operand(st.src[0], m, a);
    // One-operand kinds skip this at compile time, so src[1] is not read for them.
    if constexpr (K != StepKind::Mov && K != StepKind::Abs) operand(st.src[1], m, b);
    if constexpr (K == StepKind::Mad || K == StepKind::Lrp || K == StepKind::Cnd || K == StepKind::Cmp)
      operand(st.src[2], m, d);
    for (int c = 0; c < 4; ++c) {
      if (!(m & (1u << c))) continue;
      if constexpr (K == StepKind::Mov) r[c] = a[c];
      if constexpr (K == StepKind::Abs) r[c] = abs8(a[c]);
      if constexpr (K == StepKind::Add) r[c] = a[c] + b[c];
      if constexpr (K == StepKind::Sub) r[c] = a[c] - b[c];
      if constexpr (K == StepKind::Mul) r[c] = a[c] * b[c];
      // Comparisons and selects keep the operand order of execute(), so NaN picks the same side in
      // both forms.
      if constexpr (K == StepKind::Min) r[c] = a[c] < b[c] ? a[c] : b[c];
      if constexpr (K == StepKind::Max) r[c] = a[c] >= b[c] ? a[c] : b[c];
      if constexpr (K == StepKind::Slt) r[c] = a[c] < b[c] ? splat(1.0f) : splat(0.0f);
      if constexpr (K == StepKind::Sge) r[c] = a[c] >= b[c] ? splat(1.0f) : splat(0.0f);
      if constexpr (K == StepKind::Mad) r[c] = a[c] * b[c] + d[c];
      if constexpr (K == StepKind::Lrp) r[c] = a[c] * b[c] + (splat(1.0f) - a[c]) * d[c];
      if constexpr (K == StepKind::Cnd) r[c] = a[c] > splat(0.5f) ? b[c] : d[c];
      if constexpr (K == StepKind::Cmp) r[c] = a[c] >= splat(0.0f) ? b[c] : d[c];
    }
    store(st, m, r);
  }

  // Operations with one result replicated to every component.
  template <StepKind K>
  QV_SHADER_INLINE void replicated(const Step& st) {
    // Computes one vector and stores it under the step's full mask. The dot products load only the
    // components they sum; the others read w alone.
    v8f a[4], b[4], v;
    if constexpr (K == StepKind::Dp3 || K == StepKind::Dp4 || K == StepKind::Dp2add) {
      const unsigned m = K == StepKind::Dp4 ? 0xF : K == StepKind::Dp3 ? 0x7 : 0x3;
      operand(st.src[0], m, a);
      operand(st.src[1], m, b);
      v = a[0] * b[0] + a[1] * b[1];
      if constexpr (K == StepKind::Dp2add) {
        v8f d[4];
        // Mask 1 loads x alone, the one component of the third operand that is added.
        operand(st.src[2], 1, d);
        v = v + d[0];
      }
      if constexpr (K != StepKind::Dp2add) v = v + a[2] * b[2];
      if constexpr (K == StepKind::Dp4) v = v + a[3] * b[3];
    } else {
      const v8f zero = splat(0.0f), one = splat(1.0f), inf = splat(kInf);
      operand(st.src[0], 8, a);
      v8f x = a[3];
      if constexpr (K == StepKind::Rsq) {
        x = abs8(x);
        // The square root runs on four lanes at a time through memory; the aligned load and store
        // need this alignment. The instruction rounds correctly, as sqrtf does.
        alignas(32) float root[kLanes];
        store8(root, x);
        for (int l = 0; l < kLanes; l += 4) _mm_store_ps(root + l, _mm_sqrt_ps(_mm_load_ps(root + l)));
        v = one / load8(root);
      } else {
        v = one / x;
      }
      // The selects repeat the special cases of rcp and rsq after the division. Zero of either
      // sign becomes positive infinity, while NaN matches neither test and stays NaN.
      v = x == one ? one : v;
      v = x == zero ? inf : v;
    }
    const v8f r[4] = {v, v, v, v};
    store(st, r);
  }

  QV_SHADER_INLINE void sample_step(const Step& st) {
    const Operand& a = st.src[0];
    Lanes4 local;
    // Views four consecutive components in the register file as one Lanes4. This holds only when
    // the planner set coord_in_place; otherwise the pointer is replaced below before it is used.
    const Lanes4* coord = reinterpret_cast<const Lanes4*>(base[a.base] + a.offset[0]);
    if (!st.coord_in_place) {
      v8f v[4];
      // Swizzled or modified coordinates are built in a local copy, all four components, since
      // projection or bias may need the last one.
      operand(a, 0xF, v);
      for (int c = 0; c < 4; ++c) store8(local.c[c], v[c]);
      coord = &local;
    }
    v8f r[4];
    sample_step_lanes(*pixel, st, coord, r);
    store(st, r);
  }

  // Out of line, so that the general interpreter's frame stays out of the steps' loop.
  QV_SHADER_CLONES __attribute__((noinline)) void general(const Instruction& in) { execute(in); }

  // The fast path: dispatches once per step, not once per component or lane. Steps without a
  // vector version go through general() on the same registers, so both sorts can be mixed freely
  // in a program.
  QV_SHADER_CLONES void run_steps() {
    bind_bases();
    for (const Step& st : code.steps) {
      switch (st.kind) {
        // The step keeps only the index of its original instruction, so code.code has to stay in
        // place next to the steps.
        case StepKind::General: general(code.code[st.instruction]); break;
        case StepKind::Mov: componentwise<StepKind::Mov>(st); break;
        case StepKind::Add: componentwise<StepKind::Add>(st); break;
        case StepKind::Sub: componentwise<StepKind::Sub>(st); break;
        case StepKind::Mul: componentwise<StepKind::Mul>(st); break;
        case StepKind::Mad: componentwise<StepKind::Mad>(st); break;
        case StepKind::Min: componentwise<StepKind::Min>(st); break;
        case StepKind::Max: componentwise<StepKind::Max>(st); break;
        case StepKind::Slt: componentwise<StepKind::Slt>(st); break;
        case StepKind::Sge: componentwise<StepKind::Sge>(st); break;
        case StepKind::Abs: componentwise<StepKind::Abs>(st); break;
        case StepKind::Lrp: componentwise<StepKind::Lrp>(st); break;
        case StepKind::Cnd: componentwise<StepKind::Cnd>(st); break;
        case StepKind::Cmp: componentwise<StepKind::Cmp>(st); break;
        case StepKind::Dp3: replicated<StepKind::Dp3>(st); break;
        case StepKind::Dp4: replicated<StepKind::Dp4>(st); break;
        case StepKind::Dp2add: replicated<StepKind::Dp2add>(st); break;
        case StepKind::Rcp: replicated<StepKind::Rcp>(st); break;
        case StepKind::Rsq: replicated<StepKind::Rsq>(st); break;
        case StepKind::Sample: sample_step(st); break;
      }
    }
  }
};

void fill(Lanes4& r, float x, float y, float z, float w) {
  for (int l = 0; l < kLanes; ++l) {
    r.c[0][l] = x;
    r.c[1][l] = y;
    r.c[2][l] = z;
    r.c[3][l] = w;
  }
}

// Temporaries, texture registers and scratch start at zero; only those the program touches
// are cleared.
void clear_used(Machine& m) {
  // Keeps the bits of registers numbered below kRegPosition; outputs get their own start values
  // from the caller. Each round handles the lowest set bit and removes it: 1010 in binary clears
  // registers 1, then 3.
  uint64_t used = m.code.regs_used & ((uint64_t(1) << kRegPosition) - 1);
  for (; used; used &= used - 1) fill(m.reg[__builtin_ctzll(used)], 0, 0, 0, 0);
}

// Presets for the run form: zero for temporaries and scratch, the documented defaults for
// vertex outputs, the interpolated depth for oDepth.
void preset(Machine& m, const float* depth) {
  // Takes the lowest set bit per round, as clear_used does, but outputs are included and each
  // range gets its own start value.
  for (uint64_t regs = m.code.regs_preset; regs; regs &= regs - 1) {
    int r = __builtin_ctzll(regs);
    if (r == kRegPixelDepth) {
      // Only x is loaded, the component that pixel_outputs reads back. Vertex runs pass a null
      // depth, so their programs must not have this register's bit set.
      memcpy(m.reg[r].c[0], depth, sizeof(float) * kLanes);
    } else if (r >= kRegColorOut && r < kRegColorOut + 2) {
      fill(m.reg[r], 1, 1, 1, 1);
    } else if (r >= kRegTexcoordOut && r < kRegTexcoordOut + kTexcoords) {
      fill(m.reg[r], 0, 0, 0, 1);
    } else {
      fill(m.reg[r], 0, 0, 0, 0);
    }
  }
}

// Copies the outputs whether or not the program wrote them, which is why they need start values.
// Fog and point size are taken from x.
void vertex_outputs(const Machine& m, VertexLanes& io) {
  io.position = m.reg[kRegPosition];
  io.color[0] = m.reg[kRegColorOut];
  io.color[1] = m.reg[kRegColorOut + 1];
  for (int i = 0; i < kTexcoords; ++i) io.texcoord[i] = m.reg[kRegTexcoordOut + i];
  memcpy(io.fog, m.reg[kRegFog].c[0], sizeof io.fog);
  memcpy(io.point_size, m.reg[kRegPointSize].c[0], sizeof io.point_size);
}

void pixel_outputs(const Machine& m, PixelLanes& io) {
  const Translated& t = m.code;
  // From major version 2 on the colour has an output register of its own; earlier pixel programs
  // leave it in the first temporary.
  const Lanes4& result = t.info.major >= 2 ? m.reg[kRegPixelColor] : m.reg[kRegTemp];
  // The scale of 1 makes this a plain clamp to 0 to 1, with NaN becoming 0.
  for (int c = 0; c < 4; ++c) scale_clamp_lanes(io.out_color.c[c], result.c[c], 1.0f, 0.0f, 1.0f);
  // Without a depth write, io.depth keeps the interpolated value it came in with.
  if (t.info.writes_depth)
    for (int l = 0; l < kLanes; ++l) io.depth[l] = saturate(m.reg[kRegPixelDepth].c[0][l]);
}

// A run presets the registers it needs (the run form knows which; the general interpreter
// presets every register the program touches and every output).
void run_vertex_program(const Translated& code, const float (*constants)[4], VertexLanes& io, bool reference) {
  Machine m(code);
  if (reference) {
    clear_used(m);
    fill(m.reg[kRegPosition], 0, 0, 0, 0);
    fill(m.reg[kRegFog], 0, 0, 0, 0);
    fill(m.reg[kRegPointSize], 0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) fill(m.reg[kRegColorOut + i], 1, 1, 1, 1);
    for (int i = 0; i < kTexcoords; ++i) fill(m.reg[kRegTexcoordOut + i], 0, 0, 0, 1);
  } else {
    preset(m, nullptr);
  }
  // These pointers have to be set before the run, because run_steps copies them into its bases
  // first.
  m.input = io.input;
  m.constants = constants;
  if (reference) m.run();
  else m.run_steps();
  vertex_outputs(m, io);
}

// Runs one group of pixels: start values, pointers, interpreter, then outputs. The context
// supplies constants, stages and sampler, while io carries the inputs and receives the results.
void run_pixel_program(const Translated& code, const PixelContext& context, PixelLanes& io, bool reference) {
  Machine m(code);
  if (reference) {
    clear_used(m);
    fill(m.reg[kRegPixelColor], 0, 0, 0, 0);
    // A program that never writes depth still finds the interpolated value in the register.
    for (int l = 0; l < kLanes; ++l) m.reg[kRegPixelDepth].c[0][l] = io.depth[l];
  } else {
    preset(m, io.depth);
  }
  // Pixel programs read the interpolated colours as their input registers; texture coordinates
  // have a separate array.
  m.input = io.color;
  m.texcoord = io.texcoord;
  m.constants = context.constants;
  m.pixel = &context;
  m.pixels = &io;
  // Kill adds its lanes with an or, so bits from an earlier run have to be cleared here.
  io.killed = 0;
  if (reference) m.run();
  else m.run_steps();
  pixel_outputs(m, io);
}

}  // namespace

// The later initialisers go through code_, because the parameter is empty once it has been moved
// from.
Program::Program(std::unique_ptr<Translated> code)
    : code_(std::move(code)),
      routines_(std::make_unique<jit::RoutineCache>(*code_)),
      vertex_routine_(std::make_unique<jit::VertexRoutineSlot>(*code_)) {
  // Done once here, so the const run methods can share the planned program without changing it.
  plan_steps(*code_);
}
// Defaulted here, where the types behind the owning pointers are complete, as their deletion
// requires.
Program::~Program() = default;
const ProgramInfo& Program::info() const { return code_->info; }

// Uses the compiled routine when the slot offers one and otherwise interprets the steps, so
// callers need not know which ran.
void Program::run_vertices(const float (*constants)[4], VertexLanes& io) const {
  if (const jit::CompiledVertices* compiled = vertex_routine_->routine()) {
    compiled->run(constants, io);
    return;
  }
  run_vertex_program(*code_, constants, io, false);
}
// Runs the steps even when a compiled routine exists.
void Program::run_vertices_interpreted(const float (*constants)[4], VertexLanes& io) const {
  run_vertex_program(*code_, constants, io, false);
}
bool Program::vertices_compiled() const { return vertex_routine_->routine() != nullptr; }
// Unlike the vertex case, the routine is looked up with the context, so one program may run
// compiled for some contexts and interpreted for others.
void Program::run_pixels(const PixelContext& context, PixelLanes& io) const {
  if (const jit::CompiledPixels* compiled = compiled_pixels(context)) {
    compiled->run(context, io);
    return;
  }
  run_pixel_program(*code_, context, io, false);
}
void Program::run_pixels_interpreted(const PixelContext& context, PixelLanes& io) const {
  run_pixel_program(*code_, context, io, false);
}
// Takes the instruction-by-instruction path and uses neither steps nor compiled code, which gives
// a baseline to compare the faster forms with.
void Program::run_vertices_reference(const float (*constants)[4], VertexLanes& io) const {
  run_vertex_program(*code_, constants, io, true);
}
void Program::run_pixels_reference(const PixelContext& context, PixelLanes& io) const {
  run_pixel_program(*code_, context, io, true);
}

}  // namespace platform::d3d9::shader

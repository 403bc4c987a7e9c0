#include "platform/d3d9/jit/compiled_pixels.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <array>
#include <map>

#include <xbyak/xbyak.h>

#include "platform/d3d9/jit/lane_constants.h"
#include "platform/d3d9/jit/sample_call.h"
#include "platform/d3d9/jit/texture_reads.h"
#include "platform/d3d9/shader/level_read.h"
#include "platform/d3d9/shader/program_form.h"
#include "platform/d3d9/shader/tokens.h"

namespace platform::d3d9::jit {
namespace {

using namespace Xbyak::util;
using shader::Operand;
using shader::Step;
using shader::StepKind;
using shader::Translated;
using Xbyak::Address;
using Xbyak::Ymm;

// The routine's stack frame: the interpreter's local registers in its layout (the steps'
// offsets index them as they stand), then a slot for sample coordinates.
constexpr int kRegisterBytes = int(sizeof(shader::Lanes4));
constexpr int kCoordSlot = shader::kRegCount * kRegisterBytes;
constexpr int kFrameBytes = kCoordSlot + kRegisterBytes;
constexpr int kComponentBytes = shader::kLanes * 4;

// vcmpps predicates: ordered, so that NaN compares false as in the interpreter.
constexpr uint8_t kEqual = 0x00, kLess = 0x01, kGreaterEqual = 0x0D, kGreater = 0x0E;
// vroundps: toward minus infinity, the precision exception suppressed.
constexpr uint8_t kFloor = 0x09;

// Of the general interpreter's instructions only texkill is compiled (its source read plainly).
bool compilable_general(const shader::Instruction& in) {
  const shader::Source& s = in.src[0];
  return in.op == shader::Op::Kill && !s.relative && s.modifier != shader::tokens::kModDz &&
         s.modifier != shader::tokens::kModDw;
}

bool compilable(const Translated& code) {
  if (code.info.kind != shader::Kind::Pixel || code.steps.empty()) return false;
  for (const Step& st : code.steps)
    if (st.kind == StepKind::General && !compilable_general(code.code[st.instruction])) return false;
  return true;
}

int componentwise_sources(StepKind k) {
  switch (k) {
    case StepKind::Mov: case StepKind::Abs: return 1;
    case StepKind::Mad: case StepKind::Lrp: case StepKind::Cnd: case StepKind::Cmp: return 3;
    default: return 2;
  }
}

// Registers while a step runs: its first source's components in ymm0-3, the second's in
// ymm4-7, the third's in ymm8-11; ymm12-15 are scratch. Every step stores its result before
// the next begins, and calls are made with nothing live in vector registers.
// rsp: the frame; r12: the context; r13: the pixel batch; r14: the device constants;
// r15: the program's def constants.
class Emitter : public Xbyak::CodeGenerator {
 public:
  Emitter(const Translated& code, const TextureReads* reads, size_t bytes)
      : Xbyak::CodeGenerator(bytes, Xbyak::DontSetProtectRWE), code_(code), reads_(reads) {
    forget_all();
  }

  void routine() {
    push(rbp);
    mov(rbp, rsp);
    push(r12);
    push(r13);
    push(r14);
    push(r15);
    sub(rsp, kFrameBytes);
    and_(rsp, -32);
    mov(r12, rdi);
    mov(r13, rsi);
    mov(r14, ptr[r12 + int(offsetof(shader::PixelContext, constants))]);
    mov(r15, reinterpret_cast<size_t>(code_.immediates.data()));
    untracked([&] { preset(); });
    mov(dword[r13 + int(offsetof(shader::PixelLanes, killed))], 0);
    for (const Step& st : code_.steps) step(st);
    outputs();
    vzeroupper();
    lea(rsp, ptr[rbp - 32]);
    pop(r15);
    pop(r14);
    pop(r13);
    pop(r12);
    pop(rbp);
    ret();
    constant_pool();
  }

 private:
  Address reg(int float_offset) { return ptr[rsp + float_offset * 4]; }

  // A 32-byte constant of eight equal lanes, in the pool after the code.
  Address lanes_of_bits(uint32_t bits) { return pool_.bits(bits); }
  Address lanes_of(float f) { return pool_.of(f); }
  void constant_pool() { pool_.emit(); }

  Address source(const Operand& o, int c) {
    const int off = o.offset[c] * 4;
    switch (o.base) {
      case shader::kBaseReg: return ptr[rsp + off];
      case shader::kBaseInput: return ptr[r13 + int(offsetof(shader::PixelLanes, color)) + off];
      case shader::kBaseTexcoord: return ptr[r13 + int(offsetof(shader::PixelLanes, texcoord)) + off];
      case shader::kBaseConst: return ptr[r14 + off];
      default: return ptr[r15 + off];
    }
  }

  void negate(const Ymm& y) { vxorps(y, y, lanes_of_bits(0x80000000u)); }

  // Which local register component (its float offset) each vector register holds, where
  // known: component-wise steps read their sources from there instead of the frame. Only
  // they keep this up to date; every other step forgets it all.
  void forget_all() { holds_.fill(-1); }
  void forget(int y) { holds_[size_t(y)] = -1; }
  int holder(int offset) const {
    for (int r = 0; r < 16; ++r)
      if (holds_[size_t(r)] == offset) return r;
    return -1;
  }
  // Local register component `offset` into y, from a vector register that holds it if any.
  void load_local(int offset, const Ymm& y) {
    const int r = tracking_ ? holder(offset) : -1;
    if (r < 0) vmovups(y, reg(offset));
    else if (r != y.getIdx()) vmovaps(y, Ymm(r));
    if (tracking_) holds_[size_t(y.getIdx())] = offset;
  }

  // Component c of an operand, swizzled and modified: the interpreter's operand().
  void load(const Operand& o, int c, const Ymm& y) {
    namespace t = shader::tokens;
    if (!o.scalar && o.base == shader::kBaseReg) {
      load_local(o.offset[c], y);
    } else if (o.scalar) {
      vbroadcastss(y, source(o, c));
      if (o.clamp_unit) {
        vmaxps(y, y, lanes_of(-1.0f));
        vminps(y, y, lanes_of(1.0f));
      }
    } else {
      vmovups(y, source(o, c));
    }
    if (tracking_ && (o.scalar || o.base != shader::kBaseReg || o.modifier != shader::tokens::kModNone))
      forget(y.getIdx());
    if (o.modifier == t::kModComplement) forget(15);
    switch (o.modifier) {
      case t::kModNeg: negate(y); break;
      case t::kModBias: vsubps(y, y, lanes_of(0.5f)); break;
      case t::kModBiasNeg: vsubps(y, y, lanes_of(0.5f)); negate(y); break;
      case t::kModSign: vsubps(y, y, lanes_of(0.5f)); vmulps(y, y, lanes_of(2.0f)); break;
      case t::kModSignNeg: vsubps(y, y, lanes_of(0.5f)); vmulps(y, y, lanes_of(2.0f)); negate(y); break;
      case t::kModComplement: vmovaps(ymm15, lanes_of(1.0f)); vsubps(y, ymm15, y); break;
      case t::kModX2: vmulps(y, y, lanes_of(2.0f)); break;
      case t::kModX2Neg: vmulps(y, y, lanes_of(2.0f)); negate(y); break;
      case t::kModAbs: vandps(y, y, lanes_of_bits(0x7FFFFFFFu)); break;
      case t::kModAbsNeg: vandps(y, y, lanes_of_bits(0x7FFFFFFFu)); negate(y); break;
      default: break;
    }
  }

  // Component c of a result into the destination: times the scale, clamped as asked.
  void store(const Step& st, int c, const Ymm& y) {
    if (st.scale != 1.0f) vmulps(y, y, lanes_of(st.scale));
    if (st.write != shader::WriteMode::Scale) {
      const bool ps1 = st.write == shader::WriteMode::ClampPs1;
      vmaxps(y, y, lanes_of(ps1 ? -8.0f : 0.0f));
      vminps(y, y, lanes_of(ps1 ? 8.0f : 1.0f));
    }
    const int offset = st.dst + c * shader::kLanes;
    vmovups(reg(offset), y);
    if (!tracking_) return;
    for (int& held : holds_)
      if (held == offset) held = -1;
    holds_[size_t(y.getIdx())] = offset;
  }

  // a = a op b (op d), for one component.
  void compute(StepKind k, const Ymm& a, const Ymm& b, const Ymm& d) {
    if (k != StepKind::Mov) forget(a.getIdx());
    forget(12);
    forget(13);
    switch (k) {
      case StepKind::Mov: break;
      case StepKind::Abs: vandps(a, a, lanes_of_bits(0x7FFFFFFFu)); break;
      case StepKind::Add: vaddps(a, a, b); break;
      case StepKind::Sub: vsubps(a, a, b); break;
      case StepKind::Mul: vmulps(a, a, b); break;
      case StepKind::Min: vminps(a, a, b); break;  // a < b ? a : b
      case StepKind::Max:                          // a >= b ? a : b
        vcmpps(ymm12, a, b, kGreaterEqual);
        vblendvps(a, b, a, ymm12);
        break;
      case StepKind::Slt:
        vcmpps(ymm12, a, b, kLess);
        vandps(a, ymm12, lanes_of(1.0f));
        break;
      case StepKind::Sge:
        vcmpps(ymm12, a, b, kGreaterEqual);
        vandps(a, ymm12, lanes_of(1.0f));
        break;
      case StepKind::Mad:
        vmulps(a, a, b);
        vaddps(a, a, d);
        break;
      case StepKind::Lrp:  // a * b + (1 - a) * d
        vmulps(ymm12, a, b);
        vmovaps(ymm13, lanes_of(1.0f));
        vsubps(ymm13, ymm13, a);
        vmulps(ymm13, ymm13, d);
        vaddps(a, ymm12, ymm13);
        break;
      case StepKind::Cnd:  // a > 0.5 ? b : d
        vcmpps(ymm12, a, lanes_of(0.5f), kGreater);
        vblendvps(a, d, b, ymm12);
        break;
      case StepKind::Cmp:  // a >= 0 ? b : d
        vxorps(ymm13, ymm13, ymm13);
        vcmpps(ymm12, a, ymm13, kGreaterEqual);
        vblendvps(a, d, b, ymm12);
        break;
      default: break;
    }
  }

  // Sources are all read before any component is written: a destination may be a source.
  void componentwise(const Step& st) {
    const int sources = componentwise_sources(st.kind);
    for (int i = 0; i < sources; ++i)
      for (int c = 0; c < 4; ++c)
        if (st.mask & (1u << c)) load(st.src[i], c, Ymm(4 * i + c));
    for (int c = 0; c < 4; ++c)
      if (st.mask & (1u << c)) compute(st.kind, Ymm(c), Ymm(4 + c), Ymm(8 + c));
    for (int c = 0; c < 4; ++c)
      if (st.mask & (1u << c)) store(st, c, Ymm(c));
  }

  // One value in ymm0, stored to every written component.
  void replicated(const Step& st) {
    if (st.kind == StepKind::Rcp || st.kind == StepKind::Rsq) {
      load(st.src[0], 3, ymm3);
      if (st.kind == StepKind::Rsq) {
        vandps(ymm3, ymm3, lanes_of_bits(0x7FFFFFFFu));
        vsqrtps(ymm1, ymm3);
        vmovaps(ymm0, lanes_of(1.0f));
        vdivps(ymm0, ymm0, ymm1);
      } else {
        vmovaps(ymm0, lanes_of(1.0f));
        vdivps(ymm0, ymm0, ymm3);
      }
      vcmpps(ymm2, ymm3, lanes_of(1.0f), kEqual);
      vblendvps(ymm0, ymm0, lanes_of(1.0f), ymm2);
      vxorps(ymm1, ymm1, ymm1);
      vcmpps(ymm2, ymm3, ymm1, kEqual);
      vblendvps(ymm0, ymm0, lanes_of(std::numeric_limits<float>::infinity()), ymm2);
    } else {
      const int n = st.kind == StepKind::Dp4 ? 4 : st.kind == StepKind::Dp3 ? 3 : 2;
      for (int c = 0; c < n; ++c) {
        load(st.src[0], c, Ymm(c));
        load(st.src[1], c, Ymm(4 + c));
      }
      vmulps(ymm0, ymm0, ymm4);
      vmulps(ymm1, ymm1, ymm5);
      vaddps(ymm0, ymm0, ymm1);
      if (st.kind == StepKind::Dp2add) {
        load(st.src[2], 0, ymm8);
        vaddps(ymm0, ymm0, ymm8);
      } else {
        vmulps(ymm2, ymm2, ymm6);
        vaddps(ymm0, ymm0, ymm2);
        if (n == 4) {
          vmulps(ymm3, ymm3, ymm7);
          vaddps(ymm0, ymm0, ymm3);
        }
      }
    }
    for (int c = 1; c < 4; ++c)
      if (st.mask & (1u << c)) vmovaps(Ymm(c), ymm0);
    for (int c = 0; c < 4; ++c)
      if (st.mask & (1u << c)) store(st, c, Ymm(c));
  }

  // True where the result's written components are left in ymm0-3 as stored.
  bool sample(const Step& st) {
    const StageRead* read = reads_ ? &reads_->stage[st.stage] : nullptr;
    if (read && read->kind == StageRead::kNoSampler) {
      for (int c = 0; c < 4; ++c) {
        if (!(st.mask & (1u << c))) continue;
        if (c == 3) vmovaps(ymm0, lanes_of(1.0f));
        else vxorps(ymm0, ymm0, ymm0);
        store(st, c, ymm0);
      }
      return false;
    }
    if (read && read->kind == StageRead::kInline && st.sample_mode != shader::SampleMode::Bias) {
      sample_level(st, *read);
      return true;
    }
    const Operand& a = st.src[0];
    if (st.coord_in_place) {
      lea(rdx, source(a, 0));
    } else {
      for (int c = 0; c < 4; ++c) load(a, c, Ymm(c));
      for (int c = 0; c < 4; ++c) vmovups(ptr[rsp + kCoordSlot + c * kComponentBytes], Ymm(c));
      lea(rdx, ptr[rsp + kCoordSlot]);
    }
    vzeroupper();
    mov(rdi, r12);
    mov(rsi, reinterpret_cast<size_t>(&st));
    mov(rcx, rsp);
    mov(rax, reinterpret_cast<size_t>(&sample_call));
    call(rax);
    return false;
  }

  // --- One level read inline: the device sampler's point and bilinear reads (texel_fetch.h),
  // with the level's addressing and format baked in. r8: the stage's LevelRead; r9: texels.

  static constexpr int kLevel = int(offsetof(shader::LevelRead, level));
  static constexpr int kTexels = kLevel + int(offsetof(LevelSampler, texels));
  static constexpr int kWidth = kLevel + int(offsetof(LevelSampler, w));
  static constexpr int kHeight = kLevel + int(offsetof(LevelSampler, h));
  static constexpr int kWidthF = kLevel + int(offsetof(LevelSampler, wf));
  static constexpr int kHeightF = kLevel + int(offsetof(LevelSampler, hf));

  // Texel position along one axis: f = clamp(coord * size - offset) (NaN read as 0), and its
  // floor t. coord in f, t out.
  void texel_position(const Ymm& f, const Ymm& t, int size_f, bool linear) {
    vcmpps(ymm14, f, f, kEqual);
    vandps(f, f, ymm14);
    vmulps(f, f, ptr[r8 + size_f]);
    if (linear) vsubps(f, f, lanes_of(0.5f));  // the point read's offset is 0: x - 0 is x here
    vminps(f, f, lanes_of(1.0e8f));
    vmaxps(f, f, lanes_of(-1.0e8f));
    vroundps(ymm14, f, kFloor);  // exact: f is no NaN and within 1e8
    vcvttps2dq(t, ymm14);
  }

  // Addressed index along an axis of `size` texels: masked (a power of two) or clamped.
  // limit holds size - 1 in every lane.
  void address(const Ymm& out, const Ymm& t, const Ymm& limit, bool clamp) {
    if (clamp) {
      vpxor(ymm14, ymm14, ymm14);
      vpmaxsd(out, t, ymm14);
      vpminsd(out, out, limit);
    } else {
      vpand(out, t, limit);
    }
  }

  void broadcast_less_one(const Ymm& out, int field) {
    mov(eax, dword[r8 + field]);
    dec(eax);
    vmovd(Xbyak::Xmm(out.getIdx()), eax);
    vpbroadcastd(out, Xbyak::Xmm(out.getIdx()));
  }

  // Packed texels at the indices in `index` (replaced), loaded one by one (gathers measured
  // slower); the alpha forced to one for formats without it. The indices go through the
  // coordinate slot: scalar loads of it are cheaper than lane extractions.
  void fetch(const Ymm& index, bool alpha_one) {
    const Xbyak::Reg32 lanes[4] = {eax, ecx, edx, r10d};
    vmovdqa(ptr[rsp + kCoordSlot], index);
    for (int half = 0; half < 2; ++half) {
      const Xbyak::Xmm to = half ? xmm15 : xmm14;
      for (int i = 0; i < 4; ++i) mov(lanes[i], dword[rsp + kCoordSlot + (half * 4 + i) * 4]);
      vmovd(to, ptr[r9 + rax * 4]);
      vpinsrd(to, to, ptr[r9 + rcx * 4], 1);
      vpinsrd(to, to, ptr[r9 + rdx * 4], 2);
      vpinsrd(to, to, ptr[r9 + r10 * 4], 3);
    }
    vinserti128(index, ymm14, xmm15, 1);
    if (alpha_one) vpor(index, index, lanes_of_bits(0xFF000000u));
  }

  // The bilinear taps (x, y) and (x + 1, y) at the indices of (x, y) in `index`, for lanes
  // whose x + 1 follows x in the row: each pair one 8-byte read. The left texels replace the
  // indices, the right ones go to `right`. Uses ymm0, ymm1, ymm3, ymm14, ymm15.
  void fetch_pairs(const Ymm& index, const Ymm& right, bool alpha_one) {
    const Xbyak::Reg64 lanes[4] = {rax, rcx, rdx, r10};
    vmovdqa(ptr[rsp + kCoordSlot], index);
    // Lanes 0-1, 2-3, 4-5, 6-7 as four pairs of pairs.
    const Xbyak::Xmm pairs[4] = {xmm0, xmm1, xmm3, xmm14};
    for (int half = 0; half < 2; ++half) {
      for (int i = 0; i < 4; ++i) mov(lanes[i].cvt32(), dword[rsp + kCoordSlot + (half * 4 + i) * 4]);
      for (int q = 0; q < 2; ++q) {
        const Xbyak::Xmm to = pairs[half * 2 + q];
        vmovq(to, ptr[r9 + lanes[2 * q] * 4]);
        vpinsrq(to, to, ptr[r9 + lanes[2 * q + 1] * 4], 1);
      }
    }
    vinserti128(ymm0, ymm0, xmm3, 1);   // lanes 0, 1 | 4, 5
    vinserti128(ymm1, ymm1, xmm14, 1);  // lanes 2, 3 | 6, 7
    vshufps(index, ymm0, ymm1, 0x88);   // the even texels: (x, y)
    vshufps(right, ymm0, ymm1, 0xDD);   // the odd ones: (x + 1, y)
    if (alpha_one) {
      vpor(index, index, lanes_of_bits(0xFF000000u));
      vpor(right, right, lanes_of_bits(0xFF000000u));
    }
  }

  // Channel c (r, g, b, a) of packed texels as 0..1.
  void channel(const Ymm& out, const Ymm& packed, int c) {
    static constexpr uint8_t kShift[4] = {16, 8, 0, 24};
    if (kShift[c]) vpsrld(out, packed, kShift[c]);
    else vmovdqa(out, packed);
    vpand(out, out, lanes_of_bits(0xFFu));
    vcvtdq2ps(out, out);
    vmulps(out, out, lanes_of(1.0f / 255.0f));
  }

  void sample_level(const Step& st, const StageRead& read) {
    const Operand& a = st.src[0];
    int divisor = -1;
    if (st.sample_mode == shader::SampleMode::Project) divisor = 3;
    if (st.sample_mode == shader::SampleMode::StageProjected) divisor = read.divisor;
    load(a, 0, ymm0);
    load(a, 1, ymm1);
    if (divisor >= 0) {
      load(a, divisor, ymm2);
      if (divisor != 0) vdivps(ymm0, ymm0, ymm2);
      if (divisor != 1) vdivps(ymm1, ymm1, ymm2);
    }
    mov(r8, ptr[r12 + int(offsetof(shader::PixelContext, levels))]);
    add(r8, int(st.stage * sizeof(shader::LevelRead)));
    mov(r9, ptr[r8 + kTexels]);
    texel_position(ymm0, ymm2, kWidthF, read.linear);
    texel_position(ymm1, ymm3, kHeightF, read.linear);
    if (read.linear) {  // weights from the unaddressed floors
      vcvtdq2ps(ymm6, ymm2);
      vsubps(ymm6, ymm0, ymm6);
      vcvtdq2ps(ymm7, ymm3);
      vsubps(ymm7, ymm1, ymm7);
    }
    // x indices in ymm4 (and ymm5 for x + 1), then rows y * w in ymm2 (and ymm3 for y + 1).
    broadcast_less_one(ymm8, kWidth);
    address(ymm4, ymm2, ymm8, read.clamp_u);
    if (read.linear) {
      vpsubd(ymm5, ymm2, lanes_of_bits(0xFFFFFFFFu));
      address(ymm5, ymm5, ymm8, read.clamp_u);
    }
    broadcast_less_one(ymm8, kHeight);
    if (read.linear) {
      vpsubd(ymm9, ymm3, lanes_of_bits(0xFFFFFFFFu));
      address(ymm9, ymm9, ymm8, read.clamp_v);
    }
    address(ymm2, ymm3, ymm8, read.clamp_v);
    vpbroadcastd(ymm8, dword[r8 + kWidth]);
    vpmulld(ymm2, ymm2, ymm8);
    if (!read.linear) {
      vpaddd(ymm10, ymm2, ymm4);
      fetch(ymm10, read.alpha_one);
      for (int c = 0; c < 4; ++c) {
        if (!(st.mask & (1u << c))) continue;
        channel(Ymm(c), ymm10, c);
        store(st, c, Ymm(c));
      }
      return;
    }
    vpmulld(ymm9, ymm9, ymm8);
    vpaddd(ymm10, ymm2, ymm4);  // (x, y)
    vpaddd(ymm12, ymm9, ymm4);  // (x, y + 1)
    // Where every lane's x + 1 is the next texel of its row (no wrap or clamp between them),
    // each row's two taps are read together.
    Xbyak::Label apart, fetched;
    vpsubd(ymm14, ymm5, ymm4);
    vpcmpeqd(ymm14, ymm14, lanes_of_bits(1u));
    vmovmskps(eax, ymm14);
    cmp(eax, 0xFF);
    jne(apart, T_NEAR);
    fetch_pairs(ymm10, ymm11, read.alpha_one);
    fetch_pairs(ymm12, ymm13, read.alpha_one);
    jmp(fetched, T_NEAR);
    L(apart);
    vpaddd(ymm11, ymm2, ymm5);  // (x + 1, y)
    vpaddd(ymm13, ymm9, ymm5);  // (x + 1, y + 1)
    for (int i = 10; i < 14; ++i) fetch(Ymm(i), read.alpha_one);
    L(fetched);
    for (int c = 0; c < 4; ++c) {
      if (!(st.mask & (1u << c))) continue;
      channel(ymm8, ymm10, c);
      channel(ymm9, ymm11, c);
      channel(ymm14, ymm12, c);
      channel(ymm15, ymm13, c);
      vsubps(ymm9, ymm9, ymm8);  // top = t00 + (t10 - t00) * wx
      vmulps(ymm9, ymm9, ymm6);
      vaddps(ymm8, ymm8, ymm9);
      vsubps(ymm15, ymm15, ymm14);  // bottom = t01 + (t11 - t01) * wx
      vmulps(ymm15, ymm15, ymm6);
      vaddps(ymm14, ymm14, ymm15);
      vsubps(ymm14, ymm14, ymm8);  // top + (bottom - top) * wy
      vmulps(ymm14, ymm14, ymm7);
      vaddps(Ymm(c), ymm8, ymm14);
      store(st, c, Ymm(c));
    }
  }

  // Lanes where a written component of the source is below zero (NaN is not) join the
  // batch's killed lanes.
  void kill(const shader::Instruction& in) {
    const Operand source = shader::operand_of(in.src[0]);
    for (int c = 0; c < 4; ++c)
      if (in.dst.mask & (1u << c)) load(source, c, Ymm(c));
    vxorps(ymm12, ymm12, ymm12);
    vxorps(ymm14, ymm14, ymm14);
    for (int c = 0; c < 4; ++c) {
      if (!(in.dst.mask & (1u << c))) continue;
      vcmpps(ymm13, Ymm(c), ymm12, kLess);
      vorps(ymm14, ymm14, ymm13);
    }
    vmovmskps(eax, ymm14);
    or_(dword[r13 + int(offsetof(shader::PixelLanes, killed))], eax);
    for (int r = 12; r < 15; ++r) forget(r);
  }

  // Steps other than the component-wise ones are emitted untracked; those that leave their
  // result in ymm0-3 say so afterwards.
  void step(const Step& st) {
    bool left_in_registers = false;
    switch (st.kind) {
      case StepKind::Dp3: case StepKind::Dp4: case StepKind::Dp2add: case StepKind::Rcp: case StepKind::Rsq:
        untracked([&] { replicated(st); });
        left_in_registers = true;
        break;
      case StepKind::Sample: untracked([&] { left_in_registers = sample(st); }); break;
      case StepKind::General: kill(code_.code[st.instruction]); break;
      default: componentwise(st); break;
    }
    if (left_in_registers)
      for (int c = 0; c < 4; ++c)
        if (st.mask & (1u << c)) holds_[size_t(c)] = st.dst + c * shader::kLanes;
  }
  template <class Emit>
  void untracked(Emit&& emit) {
    tracking_ = false;
    forget_all();
    emit();
    tracking_ = true;
  }

  // Registers read before the program writes them start at zero; oDepth at the
  // interpolated depth.
  void preset() {
    vxorps(ymm0, ymm0, ymm0);
    for (uint64_t regs = code_.regs_preset; regs; regs &= regs - 1) {
      const int r = __builtin_ctzll(regs);
      if (r == shader::kRegPixelDepth) {
        vmovups(ymm1, ptr[r13 + int(offsetof(shader::PixelLanes, depth))]);
        vmovups(ptr[rsp + r * kRegisterBytes], ymm1);
        continue;
      }
      for (int c = 0; c < 4; ++c) vmovups(ptr[rsp + r * kRegisterBytes + c * kComponentBytes], ymm0);
    }
  }

  // The colour saturated (as x * 1 clamped to 0..1), the depth clamped to 0..1.
  void outputs() {
    const int result = code_.info.major >= 2 ? shader::kRegPixelColor : shader::kRegTemp;
    const int out = int(offsetof(shader::PixelLanes, out_color));
    for (int c = 0; c < 4; ++c) {
      const Ymm y(c);
      load_local((result * kRegisterBytes + c * kComponentBytes) / 4, y);
      vmaxps(y, y, lanes_of(0.0f));
      vminps(y, y, lanes_of(1.0f));
      vmovups(ptr[r13 + out + c * kComponentBytes], y);
      forget(c);
    }
    if (code_.info.writes_depth) {
      vmovups(ymm0, ptr[rsp + shader::kRegPixelDepth * kRegisterBytes]);
      vmaxps(ymm0, ymm0, lanes_of(0.0f));
      vminps(ymm0, ymm0, lanes_of(1.0f));
      vmovups(ptr[r13 + int(offsetof(shader::PixelLanes, depth))], ymm0);
    }
  }

  const Translated& code_;
  const TextureReads* reads_;  // null: every read through the sample step
  std::array<int, 16> holds_;
  bool tracking_ = true;
  LaneConstants pool_{*this};
};

class EmittedPixels : public CompiledPixels {
 public:
  EmittedPixels(const Translated& code, const TextureReads* reads)
      : emitter_(code, reads, 4096 + code.steps.size() * 2048) {
    emitter_.routine();
    emitter_.setProtectModeRE();
    function_ = emitter_.getCode<Function>();
    code_bytes_ = emitter_.getSize();
  }

 private:
  Emitter emitter_;
};

}  // namespace

std::unique_ptr<CompiledPixels> compile_pixel_program(const Translated& code, const TextureReads* reads) {
  if (!__builtin_cpu_supports("avx2") || !compilable(code)) return nullptr;
  try {
    return std::make_unique<EmittedPixels>(code, reads);
  } catch (const Xbyak::Error&) {
    return nullptr;  // the interpreter runs it
  }
}

}  // namespace platform::d3d9::jit

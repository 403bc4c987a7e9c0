#include "platform/d3d9/jit/compiled_pixels.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <map>

#include <xbyak/xbyak.h>

#include "platform/d3d9/jit/sample_call.h"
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

bool compilable(const Translated& code) {
  if (code.info.kind != shader::Kind::Pixel || code.steps.empty()) return false;
  for (const Step& st : code.steps)
    if (st.kind == StepKind::General) return false;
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
  Emitter(const Translated& code, size_t bytes) : Xbyak::CodeGenerator(bytes, Xbyak::DontSetProtectRWE), code_(code) {}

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
    preset();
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
  Address lanes_of_bits(uint32_t bits) { return ptr[rip + pool_[bits]]; }
  Address lanes_of(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return lanes_of_bits(bits);
  }
  void constant_pool() {
    align(32);
    for (auto& [bits, label] : pool_) {
      L(label);
      for (int l = 0; l < shader::kLanes; ++l) dd(bits);
    }
  }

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

  // Component c of an operand, swizzled and modified: the interpreter's operand().
  void load(const Operand& o, int c, const Ymm& y) {
    namespace t = shader::tokens;
    if (o.scalar) {
      vbroadcastss(y, source(o, c));
      if (o.clamp_unit) {
        vmaxps(y, y, lanes_of(-1.0f));
        vminps(y, y, lanes_of(1.0f));
      }
    } else {
      vmovups(y, source(o, c));
    }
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
    vmulps(y, y, lanes_of(st.scale));
    if (st.write != shader::WriteMode::Scale) {
      const bool ps1 = st.write == shader::WriteMode::ClampPs1;
      vmaxps(y, y, lanes_of(ps1 ? -8.0f : 0.0f));
      vminps(y, y, lanes_of(ps1 ? 8.0f : 1.0f));
    }
    vmovups(reg(st.dst + c * shader::kLanes), y);
  }

  // a = a op b (op d), for one component.
  void compute(StepKind k, const Ymm& a, const Ymm& b, const Ymm& d) {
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
    for (int c = 0; c < 4; ++c) {
      if (!(st.mask & (1u << c))) continue;
      vmovaps(ymm1, ymm0);
      store(st, c, ymm1);
    }
  }

  void sample(const Step& st) {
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
  }

  void step(const Step& st) {
    switch (st.kind) {
      case StepKind::Dp3: case StepKind::Dp4: case StepKind::Dp2add: case StepKind::Rcp: case StepKind::Rsq:
        replicated(st);
        break;
      case StepKind::Sample: sample(st); break;
      default: componentwise(st); break;
    }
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
      vmovups(ymm0, ptr[rsp + result * kRegisterBytes + c * kComponentBytes]);
      vmulps(ymm0, ymm0, lanes_of(1.0f));
      vmaxps(ymm0, ymm0, lanes_of(0.0f));
      vminps(ymm0, ymm0, lanes_of(1.0f));
      vmovups(ptr[r13 + out + c * kComponentBytes], ymm0);
    }
    if (code_.info.writes_depth) {
      vmovups(ymm0, ptr[rsp + shader::kRegPixelDepth * kRegisterBytes]);
      vmaxps(ymm0, ymm0, lanes_of(0.0f));
      vminps(ymm0, ymm0, lanes_of(1.0f));
      vmovups(ptr[r13 + int(offsetof(shader::PixelLanes, depth))], ymm0);
    }
  }

  const Translated& code_;
  std::map<uint32_t, Xbyak::Label> pool_;  // nodes stay put: labels must not move
};

class EmittedPixels : public CompiledPixels {
 public:
  explicit EmittedPixels(const Translated& code) : emitter_(code, 4096 + code.steps.size() * 1024) {
    emitter_.routine();
    emitter_.setProtectModeRE();
    function_ = emitter_.getCode<Function>();
    code_bytes_ = emitter_.getSize();
  }

 private:
  Emitter emitter_;
};

}  // namespace

std::unique_ptr<CompiledPixels> compile_pixel_program(const Translated& code) {
  if (!__builtin_cpu_supports("avx2") || !compilable(code)) return nullptr;
  try {
    return std::make_unique<EmittedPixels>(code);
  } catch (const Xbyak::Error&) {
    return nullptr;  // the interpreter runs it
  }
}

}  // namespace platform::d3d9::jit

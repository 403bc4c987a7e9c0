#include "platform/d3d9/jit/vertex_routine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <xbyak/xbyak.h>

#include "platform/d3d9/jit/lane_constants.h"
#include "platform/d3d9/jit/vertex_lane_calls.h"
#include "platform/d3d9/shader/program_form.h"
#include "platform/d3d9/shader/tokens.h"

namespace platform::d3d9::jit {
namespace {

using namespace Xbyak::util;
using shader::File;
using shader::Instruction;
using shader::Op;
using shader::Source;
using shader::Translated;
using Xbyak::Address;
using Xbyak::Ymm;

// The stack frame: the interpreter's local registers in its layout (only temporaries are
// kept there: outputs go straight to the batch), the address register's lanes, and the
// source and result of a call into the maths library's lane functions.
constexpr int kRegisterBytes = int(sizeof(shader::Lanes4));
constexpr int kComponentBytes = shader::kLanes * 4;
constexpr int kAddressSlot = shader::kRegCount * kRegisterBytes;
constexpr int kCallSource = kAddressSlot + kComponentBytes;
constexpr int kCallResult = kCallSource + kRegisterBytes;
constexpr int kFrameBytes = kCallResult + kRegisterBytes;

// vcmpps predicates: ordered, so that NaN compares false as in the interpreter.
constexpr uint8_t kLess = 0x01, kLessEqual = 0x02, kGreaterEqual = 0x0D;
constexpr uint8_t kFloor = 0x09;  // vroundps: toward minus infinity, no precision exception

bool compilable_op(Op op) {
  switch (op) {
    case Op::Mov: case Op::MovAddress: case Op::Add: case Op::Sub: case Op::Mad: case Op::Mul: case Op::Rcp:
    case Op::Rsq: case Op::Dp3: case Op::Dp4: case Op::Min: case Op::Max: case Op::Slt: case Op::Sge:
    case Op::Exp: case Op::Expp: case Op::Log: case Op::Logp: case Op::Lit: case Op::Dst: case Op::Frc:
      return true;
    default:
      return false;
  }
}

bool compilable(const Translated& code) {
  if (code.info.kind != shader::Kind::Vertex || code.code.empty()) return false;
  for (const Instruction& in : code.code) {
    if (!compilable_op(in.op)) return false;
    for (int i = 0; i < shader::source_count(in.op); ++i) {
      const Source& s = in.src[i];
      if (s.modifier != shader::tokens::kModNone && s.modifier != shader::tokens::kModNeg) return false;
      if (s.clamp_unit || (s.relative && s.file != File::Const) || s.file == File::Texcoord) return false;
    }
    if (in.dst.scale != 1.0f || in.dst.clamp_ps1) return false;
  }
  return true;
}

LaneCall lane_call(Op op) {
  switch (op) {
    case Op::Exp: return &exp_lanes;
    case Op::Log: return &log_lanes;
    case Op::Expp: return &expp_lanes;
    case Op::Logp: return &logp_lanes;
    case Op::Lit: return &lit_lanes;
    default: return nullptr;
  }
}

bool is_output(int reg) { return reg >= shader::kRegPosition && reg < shader::kRegTexcoordOut + shader::kTexcoords; }

// Values the vector registers may hold, as keys: a temporary's component, an input's
// component, a constant's component broadcast, the address register.
constexpr int kKeyLocal = 0, kKeyInput = 1 << 12, kKeyConst = 2 << 12, kKeyImmediate = 3 << 12,
              kKeyAddress = 4 << 12;

// Which vector registers hold which values. Registers are a cache of the frame and the
// batch (every temporary written is also stored), so any of them may be dropped at any time
// but those pinned for the instruction being emitted.
class VectorCache {
 public:
  static constexpr int kRegisters = 16;

  void clear() {
    for (Entry& e : entries_) e = Entry{};
  }
  int find(int key) {
    for (int r = 0; r < kRegisters; ++r)
      for (int k = 0; k < entries_[r].keys; ++k)
        if (entries_[r].key[k] == key) return touch(r);
    return -1;
  }
  // A register for a new value: a free one, else the one least recently used.
  int take() {
    int best = -1;
    for (int r = 0; r < kRegisters; ++r) {
      const Entry& e = entries_[r];
      if (e.pins) continue;
      if (best < 0 || (e.keys == 0 && entries_[best].keys != 0) ||
          ((e.keys == 0) == (entries_[best].keys == 0) && e.used < entries_[best].used))
        best = r;
    }
    if (best < 0) throw Xbyak::Error(Xbyak::ERR_INTERNAL);  // never with vs_1_1's operands
    entries_[best] = Entry{};
    return touch(best);
  }
  void pin(int r) { ++entries_[r].pins; }
  void unpin(int r) { --entries_[r].pins; }
  void unpin_all() {
    for (Entry& e : entries_) e.pins = 0;
  }
  // Register r now holds `key` (as well as what it held); no other does.
  void hold(int r, int key) {
    drop(key);
    Entry& e = entries_[r];
    if (e.keys < 4) e.key[e.keys++] = key;
  }
  void drop(int key) {
    for (Entry& e : entries_)
      for (int k = 0; k < e.keys; ++k)
        if (e.key[k] == key) e.key[k--] = e.key[--e.keys];
  }

 private:
  struct Entry {
    int key[4] = {};
    int keys = 0;
    int pins = 0;
    uint32_t used = 0;
  };
  int touch(int r) {
    entries_[r].used = ++clock_;
    return r;
  }
  std::array<Entry, kRegisters> entries_;
  uint32_t clock_ = 0;
};

// A result waiting to be stored: all sources of an instruction are read before any of its
// components is written (a destination may be a source).
struct Pending {
  int reg = -1;
  bool quiet = false;  // an arithmetic result: never a signalling NaN
};

// Emits the routine: rsp the frame, r13 the batch, r14 the device constants, r15 the
// program's def constants, rbx the table of def constant slots for relative reads.
class Emitter : public Xbyak::CodeGenerator {
 public:
  Emitter(const Translated& code, size_t bytes)
      : Xbyak::CodeGenerator(bytes, Xbyak::DontSetProtectRWE), code_(code) {
    for (int i = 0; i < code.const_count; ++i) {
      slots_.push_back(code.defined_const[size_t(i)]);
      if (code.defined_const[size_t(i)] >= 0) any_defined_ = true;
    }
  }

  void routine() {
    push(rbp);
    mov(rbp, rsp);
    push(rbx);
    push(r13);
    push(r14);
    push(r15);
    sub(rsp, kFrameBytes);
    and_(rsp, -32);
    mov(r14, rdi);
    mov(r13, rsi);
    mov(r15, reinterpret_cast<size_t>(code_.immediates.data()));
    mov(rbx, reinterpret_cast<size_t>(slots_.data()));
    preset();
    for (const Instruction& in : code_.code) instruction(in);
    vzeroupper();
    lea(rsp, ptr[rbp - 32]);
    pop(r15);
    pop(r14);
    pop(r13);
    pop(rbx);
    pop(rbp);
    ret();
    constant_pool();
  }

 private:
  // --- Constants of eight equal lanes, in a pool after the code.
  Address lanes_of_bits(uint32_t bits) { return pool_.bits(bits); }
  Address lanes_of(float f) { return pool_.of(f); }
  void constant_pool() { pool_.emit(); }

  // --- Where registers live.

  // Component c of local register `reg`: temporaries in the frame, outputs in the batch.
  Address local(int reg, int c) {
    using shader::VertexLanes;
    const int comp = c * kComponentBytes;
    if (reg < shader::kRegPosition) return ptr[rsp + reg * kRegisterBytes + comp];
    if (reg == shader::kRegPosition) return ptr[r13 + int(offsetof(VertexLanes, position)) + comp];
    if (reg == shader::kRegFog) return ptr[r13 + int(offsetof(VertexLanes, fog))];
    if (reg == shader::kRegPointSize) return ptr[r13 + int(offsetof(VertexLanes, point_size))];
    if (reg < shader::kRegTexcoordOut)
      return ptr[r13 + int(offsetof(VertexLanes, color)) + (reg - shader::kRegColorOut) * kRegisterBytes + comp];
    return ptr[r13 + int(offsetof(VertexLanes, texcoord)) + (reg - shader::kRegTexcoordOut) * kRegisterBytes + comp];
  }
  static int local_key(int reg, int c) { return kKeyLocal + reg * 4 + c; }

  // --- Vector registers.

  Ymm take() {
    const int r = cache_.take();
    cache_.pin(r);
    return Ymm(r);
  }
  void release(const Ymm& y) { cache_.unpin(y.getIdx()); }

  // A value by key, loaded by `load` where no register holds it; pinned.
  template <class Load>
  Ymm cached(int key, Load&& load) {
    int r = cache_.find(key);
    if (r < 0) {
      r = cache_.take();
      load(Ymm(r));
      cache_.hold(r, key);
    }
    cache_.pin(r);
    return Ymm(r);
  }

  // The address register's lanes (integers), pinned.
  Ymm address() {
    return cached(kKeyAddress, [&](const Ymm& y) { vmovdqu(y, ptr[rsp + kAddressSlot]); });
  }

  // Component c of a plain (not relative) source, swizzled and negated: the interpreter's
  // fetch. Pinned.
  Ymm plain(const Source& s, int c) {
    const int sw = s.swizzle[c];
    Ymm v;
    switch (s.file) {
      case File::Reg:
        v = cached(local_key(s.index, sw), [&](const Ymm& y) { vmovups(y, local(s.index, sw)); });
        break;
      case File::Input:
        v = cached(kKeyInput + s.index * 4 + sw, [&](const Ymm& y) {
          vmovups(y, ptr[r13 + int(offsetof(shader::VertexLanes, input)) + s.index * kRegisterBytes +
                         sw * kComponentBytes]);
        });
        break;
      case File::Const:
        v = cached(kKeyConst + s.index * 4 + sw, [&](const Ymm& y) { vbroadcastss(y, ptr[r14 + (s.index * 4 + sw) * 4]); });
        break;
      default:
        v = cached(kKeyImmediate + s.index * 4 + sw,
                   [&](const Ymm& y) { vbroadcastss(y, ptr[r15 + (s.index * 4 + sw) * 4]); });
        break;
    }
    if (s.modifier != shader::tokens::kModNeg) return v;
    const Ymm n = take();
    vxorps(n, v, lanes_of_bits(0x80000000u));
    release(v);
    return n;
  }

  // The components `needed` (after swizzle) of a relative constant read c[a0.x + n], each
  // lane its own constant: a def constant where the program defines that register, else the
  // device's; lanes whose register is out of range read +0 (not negated). Pinned.
  void relative(const Source& s, unsigned needed, Ymm out[4]) {
    const Ymm a0 = address();
    const Ymm index = take(), in_range = take(), offset = take(), mask = take();
    vpaddd(index, a0, lanes_of_bits(uint32_t(s.index)));
    release(a0);
    vpcmpgtd(in_range, index, lanes_of_bits(0xFFFFFFFFu));
    vmovdqa(mask, lanes_of_bits(uint32_t(code_.const_count)));
    vpcmpgtd(mask, mask, index);
    vpand(in_range, in_range, mask);
    Ymm defined, device_lanes, slot_offset;
    if (any_defined_) {
      // Each lane's def slot (-1 where the device's constant is read), in range lanes only.
      defined = take();
      device_lanes = take();
      slot_offset = take();
      vpcmpeqd(slot_offset, slot_offset, slot_offset);  // -1: read the device's
      vmovdqa(mask, in_range);
      vpgatherdd(slot_offset, ptr[rbx + index * 4], mask);
      vpxor(defined, defined, defined);
      vpcmpgtd(defined, slot_offset, lanes_of_bits(0xFFFFFFFFu));  // slot >= 0
      vpandn(device_lanes, defined, in_range);
      vpand(defined, defined, in_range);
      vpslld(slot_offset, slot_offset, 4);
    }
    vpslld(offset, index, 4);
    release(index);
    for (int c = 0; c < 4; ++c) {
      if (!(needed & (1u << c))) continue;
      const int sw = s.swizzle[c];
      const Ymm v = take();
      vxorps(v, v, v);
      vmovdqa(mask, any_defined_ ? device_lanes : in_range);
      vgatherdps(v, ptr[r14 + offset + sw * 4], mask);
      if (any_defined_) {
        vmovdqa(mask, defined);
        vgatherdps(v, ptr[r15 + slot_offset + sw * 4], mask);
      }
      if (s.modifier == shader::tokens::kModNeg) {
        vandps(mask, in_range, lanes_of_bits(0x80000000u));
        vxorps(v, v, mask);
      }
      out[c] = v;
    }
    release(offset);
    release(mask);
    release(in_range);
    if (any_defined_) {
      release(defined);
      release(device_lanes);
      release(slot_offset);
    }
  }

  // The instruction's sources as vector registers, components `needed` of each (after
  // swizzle). Relative reads come first: they need the most registers while they are made.
  struct Sources {
    Ymm v[3][4];
  };
  void read_relative(const Instruction& in, const unsigned needed[3], Sources& s) {
    for (int i = 0; i < shader::source_count(in.op); ++i)
      if (in.src[i].relative) relative(in.src[i], needed[i], s.v[i]);
  }
  void read_plain(const Instruction& in, const unsigned needed[3], Sources& s) {
    for (int i = 0; i < shader::source_count(in.op); ++i) {
      if (in.src[i].relative) continue;
      for (int c = 0; c < 4; ++c)
        if (needed[i] & (1u << c)) s.v[i][c] = plain(in.src[i], c);
    }
  }
  void read_sources(const Instruction& in, const unsigned needed[3], Sources& s) {
    read_relative(in, needed, s);
    read_plain(in, needed, s);
  }

  // --- Results.

  // Component c of the destination from a pending result: saturated where the destination
  // asks (max then min, NaN giving 0), else times one as the interpreter's write, which
  // quiets a signalling NaN (left out where the value cannot be one).
  void write(const Instruction& in, int c, Pending p) {
    const int reg = in.dst.index;
    const Ymm y(p.reg);
    if (in.dst.saturate) {
      vmaxps(y, y, lanes_of(0.0f));
      vminps(y, y, lanes_of(1.0f));
    } else if (!p.quiet) {
      vmulps(y, y, lanes_of(1.0f));
    }
    if ((reg == shader::kRegFog || reg == shader::kRegPointSize) && c != 0) return;  // only x is kept
    vmovups(local(reg, c), y);
    if (!is_output(reg)) cache_.hold(p.reg, local_key(reg, c));
  }
  void write_all(const Instruction& in, Pending result[4]) {
    for (int c = 0; c < 4; ++c)
      if (in.dst.mask & (1u << c)) write(in, c, result[c]);
  }

  // --- Instructions.

  void instruction(const Instruction& in) {
    if (in.op == Op::MovAddress) {
      address_write(in);
    } else if (lane_call(in.op)) {
      library_call(in);
    } else {
      arithmetic(in);
    }
    cache_.unpin_all();
  }

  static bool replicated(Op op) { return op == Op::Dp3 || op == Op::Dp4 || op == Op::Rcp || op == Op::Rsq; }

  void arithmetic(const Instruction& in) {
    const unsigned mask = in.dst.mask;
    unsigned needed[3] = {0, 0, 0};
    switch (in.op) {
      case Op::Dp3: needed[0] = needed[1] = 0x7; break;
      case Op::Dp4: needed[0] = needed[1] = 0xF; break;
      case Op::Rcp: case Op::Rsq: needed[0] = 0x8; break;
      case Op::Dst:
        needed[0] = mask & 0x6;
        needed[1] = (mask & 0x2) | (mask & 0x8);
        break;
      default:
        for (int i = 0; i < shader::source_count(in.op); ++i) needed[i] = mask;
        break;
    }
    Sources s;
    Pending result[4];
    if (replicated(in.op)) {
      read_sources(in, needed, s);
      const Pending v{replicated_value(in, s), true};
      for (int c = 0; c < 4; ++c) result[c] = v;
    } else {
      // Component by component, each one's plain sources released once it is computed (the
      // results are stored only after the last: a destination may be a source).
      read_relative(in, needed, s);
      for (int c = 0; c < 4; ++c) {
        if (!(mask & (1u << c))) continue;
        const unsigned only[3] = {needed[0] & (1u << c), needed[1] & (1u << c), needed[2] & (1u << c)};
        read_plain(in, only, s);
        result[c] = component(in.op, c, s);
        for (int i = 0; i < shader::source_count(in.op); ++i)
          if (only[i] && !in.src[i].relative) release(s.v[i][c]);
      }
    }
    write_all(in, result);
  }

  // Component c of a component-wise result (and dst's), into a new register.
  Pending component(Op op, int c, const Sources& s) {
    const Ymm a = s.v[0][c], b = s.v[1][c], d = s.v[2][c];
    if (op == Op::Dst) {
      if (c == 0) {
        const Ymm r = take();
        vmovaps(r, lanes_of(1.0f));
        return {r.getIdx(), true};
      }
      if (c == 1) return binary(op, a, b);
      const Ymm from = c == 2 ? a : b;
      const Ymm r = take();
      vmovaps(r, from);
      return {r.getIdx(), false};
    }
    if (op == Op::Mov) {
      const Ymm r = take();
      vmovaps(r, a);
      return {r.getIdx(), false};
    }
    if (op == Op::Frc) {
      const Ymm r = take();
      vroundps(r, a, kFloor);
      vsubps(r, a, r);
      return {r.getIdx(), true};
    }
    if (op == Op::Mad) {
      const Ymm r = take();
      vmulps(r, a, b);
      vaddps(r, r, d);
      return {r.getIdx(), true};
    }
    return binary(op, a, b);
  }

  Pending binary(Op op, const Ymm& a, const Ymm& b) {
    const Ymm r = take();
    switch (op) {
      case Op::Add: vaddps(r, a, b); return {r.getIdx(), true};
      case Op::Sub: vsubps(r, a, b); return {r.getIdx(), true};
      case Op::Mul: case Op::Dst: vmulps(r, a, b); return {r.getIdx(), true};
      case Op::Min: vminps(r, a, b); return {r.getIdx(), false};  // a < b ? a : b
      case Op::Max:                                                 // a >= b ? a : b
        vcmpps(r, a, b, kGreaterEqual);
        vblendvps(r, b, a, r);
        return {r.getIdx(), false};
      case Op::Slt:
        vcmpps(r, a, b, kLess);
        vandps(r, r, lanes_of(1.0f));
        return {r.getIdx(), true};
      default:  // Sge
        vcmpps(r, a, b, kGreaterEqual);
        vandps(r, r, lanes_of(1.0f));
        return {r.getIdx(), true};
    }
  }

  // Dot products and reciprocals: one value for every component.
  int replicated_value(const Instruction& in, const Sources& s) {
    const Ymm r = take();
    if (in.op == Op::Rcp || in.op == Op::Rsq) {
      // x == 0 ? inf : x == 1 ? 1 : 1 / x (of |x| and its root for rsq).
      const Ymm x = take(), t = take();
      if (in.op == Op::Rsq) {
        vandps(x, s.v[0][3], lanes_of_bits(0x7FFFFFFFu));
        vsqrtps(t, x);
        vmovaps(r, lanes_of(1.0f));
        vdivps(r, r, t);
      } else {
        vmovaps(x, s.v[0][3]);
        vmovaps(r, lanes_of(1.0f));
        vdivps(r, r, x);
      }
      vcmpps(t, x, lanes_of(1.0f), 0x00);
      vblendvps(r, r, lanes_of(1.0f), t);
      vcmpps(t, x, lanes_of(0.0f), 0x00);
      vblendvps(r, r, lanes_of(std::numeric_limits<float>::infinity()), t);
      release(x);
      release(t);
      return r.getIdx();
    }
    // The products summed as the interpreter sums them (which decides the payload where two
    // products are NaN): its run form adds each further product with the product first, its
    // general form (for relative reads) adds left to right.
    const int n = in.op == Op::Dp4 ? 4 : 3;
    const bool general = in.src[0].relative || in.src[1].relative;
    const Ymm t = take();
    vmulps(r, s.v[0][0], s.v[1][0]);
    vmulps(t, s.v[0][1], s.v[1][1]);
    vaddps(r, r, t);
    for (int c = 2; c < n; ++c) {
      vmulps(t, s.v[0][c], s.v[1][c]);
      if (general) vaddps(r, r, t);
      else vaddps(r, t, r);
    }
    release(t);
    return r.getIdx();
  }

  // mov a0.x: the floor of x, far out-of-range values (and NaN) pinned at -65536.
  void address_write(const Instruction& in) {
    const unsigned needed[3] = {1, 0, 0};
    Sources s;
    read_sources(in, needed, s);
    const Ymm f = take(), ok = take(), t = take();
    vroundps(f, s.v[0][0], kFloor);
    vcmpps(ok, f, lanes_of(-65536.0f), kGreaterEqual);
    vcmpps(t, f, lanes_of(65536.0f), kLessEqual);
    vandps(ok, ok, t);
    vcvttps2dq(f, f);
    vmovaps(t, lanes_of_bits(uint32_t(-65536)));
    vblendvps(f, t, f, ok);
    vmovdqu(ptr[rsp + kAddressSlot], f);
    cache_.hold(f.getIdx(), kKeyAddress);
  }

  // The source into the call slot, the interpreter's lane function, the result back.
  void library_call(const Instruction& in) {
    const unsigned needed[3] = {in.op == Op::Lit ? 0xBu : 0x8u, 0, 0};
    Sources s;
    read_sources(in, needed, s);
    for (int c = 0; c < 4; ++c)
      if (needed[0] & (1u << c)) vmovups(ptr[rsp + kCallSource + c * kComponentBytes], s.v[0][c]);
    vzeroupper();
    lea(rdi, ptr[rsp + kCallSource]);
    lea(rsi, ptr[rsp + kCallResult]);
    mov(rax, reinterpret_cast<size_t>(lane_call(in.op)));
    call(rax);
    cache_.clear();  // the call keeps no vector register
    Pending result[4];
    for (int c = 0; c < 4; ++c) {
      if (!(in.dst.mask & (1u << c))) continue;
      const Ymm r = take();
      vmovups(r, ptr[rsp + kCallResult + c * kComponentBytes]);
      result[c] = {r.getIdx(), false};
    }
    write_all(in, result);
  }

  // --- Before the program: temporaries read before they are written start at zero, the
  // address register at zero, outputs at their defaults where the program never writes them.
  void preset() {
    vxorps(ymm0, ymm0, ymm0);
    for (uint64_t regs = code_.regs_preset; regs; regs &= regs - 1) {
      const int r = __builtin_ctzll(regs);
      if (r >= shader::kRegPosition) continue;
      for (int c = 0; c < 4; ++c) vmovups(local(r, c), ymm0);
    }
    vmovdqu(ptr[rsp + kAddressSlot], ymm0);
    uint8_t written[shader::kRegCount] = {};
    for (const Instruction& in : code_.code)
      if (!in.dst.address) written[in.dst.index] |= in.dst.mask;
    vmovaps(ymm1, lanes_of(1.0f));
    for (int r = shader::kRegPosition; r < shader::kRegTexcoordOut + shader::kTexcoords; ++r) {
      const bool single = r == shader::kRegFog || r == shader::kRegPointSize;
      for (int c = 0; c < (single ? 1 : 4); ++c) {
        if (written[r] & (1u << c)) continue;
        const bool one = (r >= shader::kRegColorOut && r < shader::kRegTexcoordOut) ||
                         (r >= shader::kRegTexcoordOut && c == 3);
        vmovups(local(r, c), one ? ymm1 : ymm0);
      }
    }
  }

  const Translated& code_;
  std::vector<int32_t> slots_;  // per constant register: its def slot, or -1
  bool any_defined_ = false;
  VectorCache cache_;
  LaneConstants pool_{*this};
};

class EmittedVertices : public CompiledVertices {
 public:
  explicit EmittedVertices(const Translated& code) : emitter_(code, 8192 + code.code.size() * 1024) {
    emitter_.routine();
    emitter_.setProtectModeRE();
    function_ = emitter_.getCode<Function>();
    code_bytes_ = emitter_.getSize();
  }

 private:
  Emitter emitter_;
};

}  // namespace

std::unique_ptr<CompiledVertices> compile_vertex_program(const Translated& code) {
  if (!__builtin_cpu_supports("avx2") || !compilable(code)) return nullptr;
  try {
    return std::make_unique<EmittedVertices>(code);
  } catch (const Xbyak::Error&) {
    return nullptr;  // the interpreter runs it
  }
}

}  // namespace platform::d3d9::jit

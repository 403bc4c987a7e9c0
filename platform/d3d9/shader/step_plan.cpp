// Builds the run form of a translated program: the common instructions become pre-decoded
// steps, and a pass over the straight-line code finds the registers a run must preset
// (those some component of which is read before the program writes it).
#include "platform/d3d9/shader/program_form.h"
#include "platform/d3d9/shader/tokens.h"

namespace platform::d3d9::shader {
namespace {

// Opcodes not listed become General, which makes step_of leave them undecoded.
StepKind step_kind(Op op) {
  switch (op) {
    case Op::Mov: return StepKind::Mov;
    case Op::Add: return StepKind::Add;
    case Op::Sub: return StepKind::Sub;
    case Op::Mul: return StepKind::Mul;
    case Op::Mad: return StepKind::Mad;
    case Op::Min: return StepKind::Min;
    case Op::Max: return StepKind::Max;
    case Op::Slt: return StepKind::Slt;
    case Op::Sge: return StepKind::Sge;
    case Op::Abs: return StepKind::Abs;
    case Op::Lrp: return StepKind::Lrp;
    case Op::Cnd: return StepKind::Cnd;
    case Op::Cmp: return StepKind::Cmp;
    case Op::Dp3: return StepKind::Dp3;
    case Op::Dp4: return StepKind::Dp4;
    case Op::Dp2add: return StepKind::Dp2add;
    case Op::Rcp: return StepKind::Rcp;
    case Op::Rsq: return StepKind::Rsq;
    case Op::Sample: return StepKind::Sample;
    default: return StepKind::General;
  }
}

// Operations whose result component c depends only on component c of each source.
bool componentwise(Op op) {
  switch (op) {
    case Op::Mov: case Op::MovAddress: case Op::Add: case Op::Sub: case Op::Mad: case Op::Mul: case Op::Min:
    case Op::Max: case Op::Slt: case Op::Sge: case Op::Abs: case Op::Lrp: case Op::Cnd: case Op::Cmp: case Op::Frc:
      return true;
    default:
      return false;
  }
}

// These modifiers divide by another component, so an operand using them is neither decoded into a
// step nor treated as componentwise.
bool divides(uint8_t modifier) { return modifier == tokens::kModDz || modifier == tokens::kModDw; }

}  // namespace

// Turns a source into a base and four float offsets. Constants and immediates hold one float per
// component, the other files hold kLanes. With eight lanes, component y of register 2 is at 2 * 4
// + 1 = 9 in a constant file and at 2 * 32 + 8 = 72 elsewhere.
Operand operand_of(const Source& s) {
  Operand o;
  o.modifier = s.modifier;
  o.clamp_unit = s.clamp_unit;
  switch (s.file) {
    case File::Reg: o.base = kBaseReg; break;
    case File::Input: o.base = kBaseInput; break;
    case File::Texcoord: o.base = kBaseTexcoord; break;
    case File::Const: o.base = kBaseConst; o.scalar = true; break;
    case File::Immediate: o.base = kBaseImmediate; o.scalar = true; break;
  }
  for (int c = 0; c < 4; ++c)
    o.offset[c] = uint16_t(o.scalar ? s.index * 4 + s.swizzle[c] : s.index * 4 * kLanes + s.swizzle[c] * kLanes);
  return o;
}

namespace {

// Decodes an instruction into a step, or returns early with just the instruction index set and the
// other fields at their defaults. That happens for General kinds, writes to the address register,
// and sources that are relative or divide.
Step step_of(const Instruction& in, size_t index) {
  Step st;
  st.instruction = uint16_t(index);
  StepKind kind = step_kind(in.op);
  if (kind == StepKind::General || in.dst.address) return st;
  int sources = source_count(in.op);
  for (int i = 0; i < sources; ++i)
    if (in.src[i].relative || divides(in.src[i].modifier)) return st;
  st.kind = kind;
  st.mask = in.dst.mask;
  // Saturate is tested first because ps_1_x destinations set clamp_ps1 as well, and the narrower 0
  // to 1 range has to win.
  st.write = in.dst.saturate ? WriteMode::Saturate : in.dst.clamp_ps1 ? WriteMode::ClampPs1 : WriteMode::Scale;
  st.scale = in.dst.scale;
  st.dst = uint16_t(in.dst.index * 4 * kLanes);
  st.stage = in.stage;
  st.sample_mode = in.sample_mode;
  for (int i = 0; i < sources; ++i) st.src[i] = operand_of(in.src[i]);
  const Source& a = in.src[0];
  // True when the coordinate operand already lies in lanes, unswizzled and unmodified, so it can
  // be used where it is. Constants and immediates are excluded because they hold single floats.
  st.coord_in_place = kind == StepKind::Sample && a.file != File::Const && a.file != File::Immediate &&
                      a.modifier == tokens::kModNone && a.swizzle[0] == 0 && a.swizzle[1] == 1 &&
                      a.swizzle[2] == 2 && a.swizzle[3] == 3;
  return st;
}

// Components of a local register still unwritten when they are read.
class PresetScan {
 public:
  void read(int reg, unsigned components) {
    // Components are tracked separately: after a write of .xy, a read of .x is covered, while a
    // read of .z marks the whole register for preset.
    if (components & ~written_[reg]) preset_ |= uint64_t(1) << reg;
  }
  void write(int reg, unsigned components) { written_[reg] |= uint8_t(components); }
  uint64_t preset() const { return preset_; }

  void instruction(const Instruction& in) {
    // The phase marker counts as a write of alpha (mask 8) in the six temporaries, so alpha reads
    // after it do not request a preset.
    if (in.op == Op::PhaseAlpha) {
      for (int t = 0; t < 6; ++t) write(kRegTemp + t, 8);
      return;
    }
    int sources = source_count(in.op);
    for (int i = 0; i < sources; ++i) {
      const Source& s = in.src[i];
      if (s.file != File::Reg) continue;
      unsigned used = 0;
      // For a componentwise operation, a source component matters only where the result is
      // written. With mask .x and swizzle .wzyx just w counts as read; a dot product counts every
      // swizzled component.
      bool each = componentwise(in.op) && !divides(s.modifier);
      for (int c = 0; c < 4; ++c)
        if (!each || (in.dst.mask & (1u << c))) used |= 1u << s.swizzle[c];
      read(s.index, used);
    }
    if (in.op == Op::Luminance) read(in.dst.index, 0xF);  // scales the register in place
    if (in.op == Op::Kill || in.dst.address) return;      // no register written
    // The write is recorded after the reads, so an instruction that reads its own destination
    // still sees the earlier state.
    write(in.dst.index, in.dst.mask);
  }

 private:
  uint8_t written_[kRegCount] = {};
  uint64_t preset_ = 0;
};

}  // namespace

// Rebuilds the steps from scratch, one per instruction and in the same order, so a step and its
// instruction share an index. The scan relies on the code being straight-line.
void plan_steps(Translated& code) {
  code.steps.clear();
  PresetScan scan;
  for (size_t i = 0; i < code.code.size(); ++i) {
    code.steps.push_back(step_of(code.code[i], i));
    scan.instruction(code.code[i]);
  }
  // What the run reads back at the end.
  if (code.info.kind == Kind::Pixel) {
    // The final colour is oC0 in model 2 and r0 in ps_1_x. Reading it here makes a component that
    // no instruction wrote trigger a preset.
    scan.read(code.info.major >= 2 ? kRegPixelColor : kRegTemp, 0xF);
    if (code.info.writes_depth) scan.read(kRegPixelDepth, 1);
  } else {
    for (int r = kRegPosition; r < kRegTexcoordOut + kTexcoords; ++r)
      scan.read(r, r == kRegFog || r == kRegPointSize ? 1 : 0xF);
  }
  code.regs_preset = scan.preset();
}

}  // namespace platform::d3d9::shader

// Validation and translation of Direct3D 9 shader token streams into the internal form.
// Every read is bounded by the caller's token count; anything the model does not allow is
// refused with a message naming the token offset.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/shader/program_form.h"
#include "platform/d3d9/shader/tokens.h"

namespace platform::d3d9::shader {
namespace {

using namespace tokens;

// One bit per model, so a set of models is a mask and membership is a single AND. The ps_1_x bits
// are consecutive because parse_version derives them by shifting.
enum ModelBit : unsigned { VS11 = 1, PS11 = 2, PS12 = 4, PS13 = 8, PS14 = 16, PS20 = 32 };
constexpr unsigned PS1_3 = PS11 | PS12 | PS13;
constexpr unsigned PS1X = PS1_3 | PS14;
constexpr unsigned ALL = VS11 | PS1X | PS20;

enum class Category : uint8_t { Arith, Texture, Def, Dcl, Phase };

// The models mask decides whether an opcode is accepted, the category picks how its operands are
// parsed and which limit it counts against, and the name is used in messages.
struct OpcodeInfo {
  uint32_t opcode;
  const char* name;
  unsigned models;
  Category category;
  int slots;  // instruction slots in vs_1_1 (ps_2_0 differs for exp, log and frc)
};

constexpr OpcodeInfo kOpcodes[] = {
    {kNop, "nop", ALL, Category::Arith, 1},
    {kMov, "mov", ALL, Category::Arith, 1},
    {kAdd, "add", ALL, Category::Arith, 1},
    {kSub, "sub", ALL, Category::Arith, 1},
    {kMad, "mad", ALL, Category::Arith, 1},
    {kMul, "mul", ALL, Category::Arith, 1},
    {kRcp, "rcp", VS11 | PS20, Category::Arith, 1},
    {kRsq, "rsq", VS11 | PS20, Category::Arith, 1},
    {kDp3, "dp3", ALL, Category::Arith, 1},
    {kDp4, "dp4", VS11 | PS12 | PS13 | PS14 | PS20, Category::Arith, 1},
    {kMin, "min", VS11 | PS20, Category::Arith, 1},
    {kMax, "max", VS11 | PS20, Category::Arith, 1},
    {kSlt, "slt", VS11, Category::Arith, 1},
    {kSge, "sge", VS11, Category::Arith, 1},
    {kExp, "exp", VS11 | PS20, Category::Arith, 10},
    {kLog, "log", VS11 | PS20, Category::Arith, 10},
    {kLit, "lit", VS11, Category::Arith, 1},
    {kDst, "dst", VS11, Category::Arith, 1},
    {kLrp, "lrp", PS1X | PS20, Category::Arith, 2},
    {kFrc, "frc", VS11 | PS20, Category::Arith, 3},
    {kM4x4, "m4x4", VS11 | PS20, Category::Arith, 4},
    {kM4x3, "m4x3", VS11 | PS20, Category::Arith, 3},
    {kM3x4, "m3x4", VS11 | PS20, Category::Arith, 4},
    {kM3x3, "m3x3", VS11 | PS20, Category::Arith, 3},
    {kM3x2, "m3x2", VS11 | PS20, Category::Arith, 2},
    {kDcl, "dcl", VS11 | PS20, Category::Dcl, 0},
    {kPow, "pow", PS20, Category::Arith, 3},
    {kCrs, "crs", PS20, Category::Arith, 2},
    {kAbs, "abs", PS20, Category::Arith, 1},
    {kNrm, "nrm", PS20, Category::Arith, 3},
    {kSincos, "sincos", PS20, Category::Arith, 8},
    {kTexcoord, "texcoord", PS1X, Category::Texture, 1},
    {kTexkill, "texkill", PS1X | PS20, Category::Texture, 1},
    {kTex, "tex", PS1X | PS20, Category::Texture, 1},
    {kTexbem, "texbem", PS1_3, Category::Texture, 1},
    {kTexbeml, "texbeml", PS1_3, Category::Texture, 1},
    {kTexreg2ar, "texreg2ar", PS1_3, Category::Texture, 1},
    {kTexreg2gb, "texreg2gb", PS1_3, Category::Texture, 1},
    {kTexm3x2pad, "texm3x2pad", PS1_3, Category::Texture, 1},
    {kTexm3x2tex, "texm3x2tex", PS1_3, Category::Texture, 1},
    {kTexm3x3pad, "texm3x3pad", PS1_3, Category::Texture, 1},
    {kTexm3x3tex, "texm3x3tex", PS1_3, Category::Texture, 1},
    {kTexm3x3spec, "texm3x3spec", PS1_3, Category::Texture, 1},
    {kTexm3x3vspec, "texm3x3vspec", PS1_3, Category::Texture, 1},
    {kExpp, "expp", VS11, Category::Arith, 1},
    {kLogp, "logp", VS11, Category::Arith, 1},
    {kCnd, "cnd", PS1X, Category::Arith, 1},
    {kDef, "def", ALL, Category::Def, 0},
    {kTexreg2rgb, "texreg2rgb", PS12 | PS13, Category::Texture, 1},
    {kTexdp3tex, "texdp3tex", PS12 | PS13, Category::Texture, 1},
    {kTexm3x2depth, "texm3x2depth", PS13, Category::Texture, 1},
    {kTexdp3, "texdp3", PS12 | PS13, Category::Texture, 1},
    {kTexm3x3, "texm3x3", PS12 | PS13, Category::Texture, 1},
    {kTexdepth, "texdepth", PS14, Category::Texture, 1},
    {kCmp, "cmp", PS12 | PS13 | PS14 | PS20, Category::Arith, 1},
    {kBem, "bem", PS14, Category::Arith, 2},
    {kDp2add, "dp2add", PS20, Category::Arith, 2},
    {kPhaseOpcode, "phase", PS14, Category::Phase, 0},
};

// Linear search; null means the opcode is in no supported model, which the caller reports together
// with opcodes of the wrong model.
const OpcodeInfo* find_opcode(uint32_t opcode) {
  for (const OpcodeInfo& info : kOpcodes)
    if (info.opcode == opcode) return &info;
  return nullptr;
}

// Destination and source counts of an opcode in a model (def and dcl are handled apart).
void operand_counts(uint32_t opcode, unsigned model, int* dsts, int* srcs) {
  *dsts = 1;
  // The counts fix how many parameter tokens are consumed, so a wrong count would make the parser
  // take an operand for the next instruction. Opcodes that differ by model are resolved here: tex
  // takes a coordinate and a sampler in ps_2_0, a coordinate in ps_1_4, and nothing before that.
  switch (opcode) {
    case kNop: case kPhaseOpcode: *dsts = 0; *srcs = 0; return;
    case kMov: case kRcp: case kRsq: case kExp: case kLog: case kLit: case kFrc: case kAbs:
    case kNrm: case kExpp: case kLogp:
      *srcs = 1; return;
    case kAdd: case kSub: case kMul: case kDp3: case kDp4: case kMin: case kMax: case kSlt:
    case kSge: case kDst: case kM4x4: case kM4x3: case kM3x4: case kM3x3: case kM3x2:
    case kPow: case kCrs: case kBem:
      *srcs = 2; return;
    case kMad: case kLrp: case kCnd: case kCmp: case kDp2add:
      *srcs = 3; return;
    case kSincos: *srcs = 3; return;
    case kTexcoord: *srcs = model == PS14 ? 1 : 0; return;
    case kTexkill: case kTexdepth: *srcs = 0; return;
    case kTex: *srcs = model == PS20 ? 2 : model == PS14 ? 1 : 0; return;
    case kTexm3x3spec: *srcs = 2; return;
    default: *srcs = 1; return;  // the remaining ps_1_1-1_3 texture-address instructions
  }
}

struct RegisterRef {
  uint32_t type = 0;
  uint32_t number = 0;
};

// Two bits per component, lowest first: in 0xF4, component 2 is (0xF4 >> 4) & 3 = 3, so the
// swizzle reads x, y, w, w.
constexpr uint8_t swizzle_component(uint32_t swizzle, int i) { return (swizzle >> (2 * i)) & 3; }

// Single-use, one-pass translator. parse walks the tokens; instruction checks the opcode word and
// collects the operands; executable validates them and hands over to the model's own routine,
// which appends to the internal code through emit. Rules that span instructions, such as phases,
// pads, co-issue and slot limits, are kept in the members, and finish checks what can be decided
// only at the end.
class Translator {
 public:
  Translator(Kind kind, const DWORD* tokens, size_t count) : kind_(kind), tokens_(tokens), count_(count) {}

  // On success the result holds a program; on failure it holds the message and no program, and the
  // partial translation is dropped. out_ is a plain pointer to the translation and must not be
  // used once ownership has moved into the Program.
  CreateResult run() {
    CreateResult result;
    auto code = std::make_unique<Translated>();
    out_ = code.get();
    if (!parse()) {
      result.error = error_;
      return result;
    }
    result.program = std::make_unique<Program>(std::move(code));
    return result;
  }

 private:
  // Formats the message, prefixes the token offset and returns false, so callers can write return
  // fail(...). Text beyond the 256-byte buffer is cut off. The offset is at_, the start of the
  // current instruction, even when a later operand is at fault.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char where[64];
    snprintf(where, sizeof where, "token %zu: ", at_);
    error_ = std::string(where) + text;
    return false;
  }

  bool read(uint32_t* value) {
    // The bound for single tokens is checked here and comment skipping has its own check, so pos_
    // stays at or below count_.
    if (pos_ >= count_) return fail("stream ends without the end token");
    *value = tokens_[pos_++];
    return true;
  }

  bool is_ps1x() const { return model_ & PS1X; }

  // Picks the model and sizes the constant file. It must run before anything else because model_,
  // const_count and defined_const are consulted by the operand checks.
  bool parse_version() {
    at_ = 0;
    if (!tokens_) return fail("no token stream");
    uint32_t version = 0;
    if (!read(&version)) return false;
    uint32_t base = kind_ == Kind::Vertex ? kVertexVersionBase : kPixelVersionBase;
    // The upper half tells vertex from pixel shaders, so a stream of the other kind is refused
    // here before its version number is looked at.
    if ((version & 0xFFFF0000u) != base)
      return fail("version token 0x%08X is not a %s shader", version,
                  kind_ == Kind::Vertex ? "vertex" : "pixel");
    // The pixel 1.x minor version maps onto the model bits by shifting: minor 4 gives 2 << 3 = 16,
    // which is PS14.
    unsigned major = (version >> 8) & 0xFF, minor = version & 0xFF;
    if (kind_ == Kind::Vertex && major == 1 && minor == 1) model_ = VS11;
    else if (kind_ == Kind::Pixel && major == 1 && minor >= 1 && minor <= 4)
      model_ = PS11 << (minor - 1);
    else if (kind_ == Kind::Pixel && major == 2 && minor == 0) model_ = PS20;
    else return fail("shader model %u.%u is not supported", major, minor);
    out_->info.kind = kind_;
    out_->info.major = uint8_t(major);
    out_->info.minor = uint8_t(minor);
    out_->const_count = model_ == VS11 ? kVertexConstants : model_ == PS20 ? 32 : 8;
    // An entry of -1 means no def has set that register; otherwise the entry is the index of a
    // group of four floats in immediates.
    out_->defined_const.assign(size_t(out_->const_count), -1);
    return true;
  }

  // Consumes tokens until the end token, and leaves at the first failure. A stream that stops
  // without the end token fails in read rather than being accepted as complete.
  bool parse() {
    if (!parse_version()) return false;
    for (;;) {
      at_ = pos_;
      uint32_t token = 0;
      if (!read(&token)) return false;
      if (token == kEnd) break;
      uint32_t opcode = token & kOpcodeMask;
      if (opcode == kCommentOpcode) {
        if (token & kParameterBit) return fail("malformed comment token");
        size_t length = (token & kCommentLengthMask) >> kCommentLengthShift;
        // Written as a subtraction so that a large length cannot overflow; pos_ is at most count_,
        // so the difference does not wrap.
        if (length > count_ - pos_) return fail("comment runs past the end of the stream");
        pos_ += length;
        continue;
      }
      if (!instruction(token)) return false;
    }
    return finish();
  }

  // Runs after the end token, for rules no single instruction can settle. Whether something
  // belongs to the last phase, for instance, is known only once it is clear whether a phase marker
  // followed.
  bool finish() {
    at_ = pos_;
    if (pad_count_ != 0) return fail("texm3x2pad / texm3x3pad sequence is incomplete");
    // ps_1_4: colour inputs, texkill of a temporary and texdepth belong to the last phase;
    // bem to the first of two.
    if (phase_seen_ && last_phase_only_) return fail("v0-v1, texkill rN and texdepth belong to the second phase");
    if (bem_seen_ && !phase_seen_) return fail("bem needs a second phase");
    if (model_ == PS20 && !(written_outputs_ & 1)) return fail("oC0 is never written");
    ProgramInfo& info = out_->info;
    // written_outputs_ packs position, fog and point size in bits 0 to 2, the two colours in bits
    // 3 and 4, and the eight texture coordinates from bit 5. Writing oD1 and oT2 gives 16 + 128 =
    // 144, so colors_written becomes 2 and texcoords_written becomes 4.
    if (model_ == VS11) {
      info.writes_position = written_outputs_ & 1;
      info.writes_fog = written_outputs_ & 2;
      info.writes_point_size = written_outputs_ & 4;
      info.colors_written = uint8_t((written_outputs_ >> 3) & 3);
      info.texcoords_written = uint8_t(written_outputs_ >> 5);
    }
    info.token_count = pos_;
    return true;
  }

  // Parameter tokens.
  bool parameter(uint32_t* token) {
    // For tokens that must carry the parameter bit. The float values of def are read with read
    // instead, since their bits are arbitrary.
    if (!read(token)) return false;
    if (!(*token & kParameterBit)) return fail("missing parameter token");
    return true;
  }

  static RegisterRef ref_of(uint32_t token) {
    return RegisterRef{register_type(token), token & kRegisterNumberMask};
  }

  // Validates the opcode word, gathers the operand tokens and dispatches by category. The opcode
  // word is checked in full before operands are consumed, so messages about it do not depend on
  // what follows.
  bool instruction(uint32_t token) {
    uint32_t opcode = token & kOpcodeMask;
    if (token & kParameterBit) return fail("parameter token where an instruction was expected");
    const OpcodeInfo* info = find_opcode(opcode);
    if (!info || !(info->models & model_)) return fail("opcode %u is not allowed in this model", opcode);
    if (token & (1u << 29)) return fail("reserved instruction bit set");
    if (token & kPredicated) return fail("predication is not available in this model");
    bool coissue = token & kCoissue;
    if (coissue && !is_ps1x()) return fail("co-issue is only available in ps_1_x");
    uint32_t control = (token & kControlMask) >> kControlShift;
    // The control field is accepted only on ps_2_0 tex, where it selects the plain, projected or
    // biased read. Anywhere else it must be zero.
    if (control != 0 && !(model_ == PS20 && opcode == kTex && control <= 2))
      return fail("instruction controls 0x%X are not valid here", control);

    int dsts = 0, srcs = 0;
    size_t expected_length;
    // A def takes a destination and four floats, which makes 5 tokens; a dcl takes a usage token
    // and a destination, which makes 2. The length leaves out the opcode word.
    if (info->category == Category::Def) expected_length = 5;
    else if (info->category == Category::Dcl) expected_length = 2;
    else {
      operand_counts(opcode, model_, &dsts, &srcs);
      expected_length = size_t(dsts + srcs);
    }
    // Models 2.0 and up carry instruction lengths; older streams may, and then they must be right.
    size_t length = (token & kLengthMask) >> kLengthShift;
    // In ps_2_0 a zero length is an error for an instruction with operands; in the older models
    // zero counts as not given. A ps_2_0 mad must therefore say 4, while a vs_1_1 mad may say 4 or
    // 0.
    if (model_ == PS20 ? length != expected_length : length != 0 && length != expected_length)
      return fail("instruction length %zu, %s takes %zu", length, info->name, expected_length);
    // The marker must match as a whole word, so it cannot carry a length, a co-issue flag or other
    // bits.
    if (opcode == kPhaseOpcode && token != kPhaseOpcode) return fail("malformed phase token");

    switch (info->category) {
      case Category::Def: return def();
      case Category::Dcl: return dcl();
      case Category::Phase: return phase();
      default: break;
    }
    // Four entries are enough: the largest form is one destination and three sources. The
    // destination comes first, so the sources start at p + dsts.
    uint32_t p[4] = {0, 0, 0, 0};
    for (int i = 0; i < dsts + srcs; ++i)
      if (!parameter(&p[i])) return false;
    // The flag describes the instruction before this one, so it has to be tested before executable
    // replaces it.
    if (coissue && !coissue_allowed_) return fail("co-issue must follow an arithmetic instruction");
    return executable(*info, coissue, control, dsts ? p[0] : 0, p + dsts, srcs);
  }

  // Stores a constant's value among the immediates. Definitions must come before the first
  // instruction, so by the time bind_constants resolves a read the table no longer changes.
  bool def() {
    uint32_t dst = 0;
    if (!parameter(&dst)) return false;
    RegisterRef r = ref_of(dst);
    if (r.type != kConst || int(r.number) >= out_->const_count) return fail("def needs a constant register in range");
    // With the register fields masked out, exactly the full write mask must remain, which rules
    // out partial masks and modifiers in one comparison.
    if ((dst & ~(kParameterBit | kTypeMask | kTypeMask2 | kRegisterNumberMask)) !=
        (kWriteMaskBits))
      return fail("def destination takes no modifiers");
    if (started_) return fail("def must precede the instructions");
    float value[4];
    for (float& v : value) {
      uint32_t bits = 0;
      if (!read(&bits)) return false;
      // Copied as bits, so the float keeps its exact pattern, NaNs included.
      memcpy(&v, &bits, 4);
    }
    // A second def of the same register overwrites its group in place, so the last value counts
    // and the table does not grow.
    int16_t& slot = out_->defined_const[r.number];
    if (slot < 0) {
      slot = int16_t(out_->immediates.size() / 4);
      out_->immediates.insert(out_->immediates.end(), value, value + 4);
    } else {
      memcpy(&out_->immediates[size_t(slot) * 4], value, sizeof value);
    }
    return true;
  }

  // Records an input or sampler declaration. source and the texture code later refuse registers
  // whose bit is missing from declared_ or declared_samplers_.
  bool dcl() {
    uint32_t usage_token = 0, dst = 0;
    if (!parameter(&usage_token) || !parameter(&dst)) return false;
    if (started_) return fail("dcl must precede the instructions");
    RegisterRef r = ref_of(dst);
    uint32_t mask = (dst & kWriteMaskBits) >> kWriteMaskShift;
    uint32_t modifiers = (dst & kResultModifierMask) >> kResultModifierShift;
    if (dst & (kShiftMask | kRelative | (3u << 14))) return fail("dcl destination takes no shift");
    if (mask == 0) return fail("dcl with an empty write mask");
    if (model_ == VS11) {
      if (r.type != kInput || r.number >= kVertexInputs) return fail("dcl needs an input register v0-v15");
      if (modifiers) return fail("dcl destination takes no modifiers");
      uint32_t usage = usage_token & kUsageMask;
      uint32_t index = (usage_token & kUsageIndexMask) >> kUsageIndexShift;
      if (usage_token & ~(kParameterBit | kUsageMask | kUsageIndexMask)) return fail("malformed dcl usage token");
      if (usage > kUsageSample) return fail("unknown dcl usage %u", usage);
      // Both the register and the usage pair must be unique: the vertex stage binds one stream
      // element per declaration and writes it to the declared register.
      for (const InputDeclaration& d : out_->info.inputs) {
        if (d.reg == r.number) return fail("v%u is declared twice", r.number);
        if (d.usage == usage && d.usage_index == index) return fail("usage %u index %u is declared twice", usage, index);
      }
      out_->info.inputs.push_back(InputDeclaration{uint8_t(r.number), uint8_t(usage), uint8_t(index), uint8_t(mask)});
      declared_ |= 1u << r.number;
      return true;
    }
    // ps_2_0
    if (modifiers & ~(kPartialPrecision | kCentroid)) return fail("dcl destination modifier not allowed");
    if (r.type == kSampler) {
      if (r.number >= kSamplers) return fail("sampler s%u out of range", r.number);
      if (usage_token & ~(kParameterBit | kTextureTypeMask)) return fail("malformed sampler declaration");
      // Sampling passes two coordinates, so a sampler declared for another texture type is refused
      // here instead of being read as 2D.
      if (((usage_token & kTextureTypeMask) >> kTextureTypeShift) != kTexture2D)
        return fail("only 2D samplers are supported");
      if (mask != 0xF || modifiers) return fail("sampler declaration takes no mask");
      if (declared_samplers_ & (1u << r.number)) return fail("s%u is declared twice", r.number);
      declared_samplers_ |= 1u << r.number;
      return true;
    }
    // The usage bits of a ps_2_0 input declaration carry nothing: the register names the input.
    if (usage_token & kTextureTypeMask) return fail("malformed input declaration");
    uint8_t usage;
    unsigned bit;
    // Colours take bits 0 and 1 and texture coordinates start at bit 8, so one word serves both
    // kinds: t3 sets bit 11 and does not collide with v1.
    if (r.type == kInput && r.number < 2) {
      usage = kUsageColor;
      bit = r.number;
    } else if (r.type == kTexture && r.number < kTexcoords) {
      usage = kUsageTexcoord;
      bit = 8 + r.number;
    } else {
      return fail("dcl of a register ps_2_0 cannot declare");
    }
    if (declared_ & (1u << bit)) return fail("input declared twice");
    declared_ |= 1u << bit;
    out_->info.inputs.push_back(InputDeclaration{uint8_t(r.number), usage, uint8_t(r.number), uint8_t(mask)});
    return true;
  }

  // Starts the second phase of ps_1_4, with fresh instruction counts and texture instructions
  // allowed again. An open pad sequence or a co-issue pair cannot span the marker. The marker
  // enters the code as an instruction of its own, because the preset scan treats it as a write of
  // alpha.
  bool phase() {
    if (phase_seen_) return fail("phase may appear once");
    if (pad_count_ != 0) return fail("texm3x pad sequence interrupted");
    coissue_allowed_ = false;
    phase_seen_ = true;
    in_arith_ = false;
    tex_count_ = arith_count_ = 0;
    Instruction in;
    in.op = Op::PhaseAlpha;
    out_->code.push_back(in);
    return true;
  }

  // --- Operands.

  bool destination(uint32_t token, const OpcodeInfo& info, Destination* d, RegisterRef* ref) {
    *ref = ref_of(token);
    // Rejects relative addressing and bits 14 and 15, so the remaining fields can be decoded
    // without looking at them again.
    if (token & (kRelative | (3u << 14))) return fail("destination addressing not allowed");
    uint32_t mask = (token & kWriteMaskBits) >> kWriteMaskShift;
    uint32_t modifiers = (token & kResultModifierMask) >> kResultModifierShift;
    uint32_t shift = (token & kShiftMask) >> kShiftShift;
    if (mask == 0) return fail("empty write mask");
    d->mask = uint8_t(mask);
    d->saturate = modifiers & kSaturate;
    if (model_ == VS11) {
      if (modifiers || shift) return fail("vs_1_1 destinations take no modifiers");
    } else if (model_ == PS20) {
      if (modifiers & ~(kSaturate | kPartialPrecision)) return fail("destination modifier not allowed");
      if (shift) return fail("result shift not available in ps_2_0");
    } else {
      if (modifiers & ~kSaturate) return fail("destination modifier not allowed");
      // The shift is a 4-bit signed exponent: 1, 2 and 3 scale by 2, 4 and 8, while 15, 14 and 13
      // scale by 1/2, 1/4 and 1/8. The zero entries are not reached, because the test below
      // refuses those shifts before the table is used.
      static const float kScales[16] = {1, 2, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.125f, 0.25f, 0.5f};
      bool ok = shift == 0 || shift == 1 || shift == 2 || shift == 15 ||
                (model_ == PS14 && (shift == 3 || shift == 14 || shift == 13));
      if (!ok) return fail("result shift %u not available in this model", shift);
      d->scale = kScales[shift];
      // Marks the wider ps_1_x range, which store_step clamps to -8 to 8. With saturate set as
      // well, step_of prefers the 0 to 1 clamp.
      d->clamp_ps1 = true;
      if (info.category == Category::Texture && model_ != PS14 && (modifiers || shift))
        return fail("texture instructions take no result modifiers");
      // Before ps_1_4 a result is written whole, as colour or as alpha, so a single channel such
      // as .r is refused.
      if (model_ != PS14 && mask != 0xF && mask != 0x7 && mask != 0x8)
        return fail("write mask must be .rgba, .rgb or .a");
    }
    uint32_t n = ref->number;
    // Maps the token's register onto one flat index space of local registers and notes written
    // outputs. A register outside the model's writable set fails here, so later code can trust
    // d->index or d->address.
    switch (model_) {
      case VS11:
        if (ref->type == kTemp && n < 12) d->index = int16_t(kRegTemp + n);
        else if (ref->type == kAddress && n == 0) {
          if (info.opcode != kMov) return fail("a0 is written by mov only");
          if (mask != 1) return fail("a0 takes the .x mask");
          // The index is not set for a0; code that handles destinations must look at address
          // first, as emit and the preset scan do.
          d->address = true;
        } else if (ref->type == kRasterOut && n < 3) {
          d->index = int16_t(kRegPosition + n);
          // Adds the bit for position, fog or point size by register number; finish unpacks the
          // bits by the same positions.
          written_outputs_ |= 1u << n;
        } else if (ref->type == kAttributeOut && n < 2) {
          d->index = int16_t(kRegColorOut + n);
          // Vertex colours are clamped to 0 to 1 on every write, although vs_1_1 tokens cannot ask
          // for saturation.
          d->saturate = true;
          written_outputs_ |= 8u << n;
        } else if (ref->type == kTexcoordOut && n < 8) {
          d->index = int16_t(kRegTexcoordOut + n);
          written_outputs_ |= 32u << n;
        } else return fail("register type %u number %u cannot be written", ref->type, n);
        return true;
      case PS20:
        if (ref->type == kTemp && n < 12) d->index = int16_t(kRegTemp + n);
        else if (ref->type == kColorOut && n == 0) { d->index = kRegPixelColor; written_outputs_ |= 1; }
        else if (ref->type == kDepthOut && n == 0) {
          d->index = kRegPixelDepth;
          // Only x carries the depth, so a mask without it would leave the register unwritten
          // while writes_depth claims otherwise.
          if (!(mask & 1)) return fail("oDepth is written through x");
          out_->info.writes_depth = true;
        } else return fail("register type %u number %u cannot be written", ref->type, n);
        return true;
      case PS14:
        if (ref->type == kTemp && n < 6) { d->index = int16_t(kRegTemp + n); return true; }
        return fail("ps_1_4 writes r0-r5 only");
      default:
        if (ref->type == kTemp && n < 2) { d->index = int16_t(kRegTemp + n); return true; }
        if (ref->type == kTexture && n < 4) { d->index = int16_t(kRegTexture + n); return true; }
        return fail("ps_1_1-1_3 write r0-r1 and t0-t3 only");
    }
  }

  // Source operand; `texture_source` marks sources of texture instructions.
  bool source(uint32_t token, bool texture_source, Source* s, RegisterRef* ref) {
    *ref = ref_of(token);
    // Swizzle and modifier rules are checked by model first, then the register is mapped to a file
    // and index. Reads are also recorded in the program info, which tells the pipeline which
    // inputs have to be supplied.
    if (token & (3u << 14)) return fail("reserved source bits set");
    uint32_t swizzle = (token & kSwizzleMask) >> kSwizzleShift;
    uint32_t modifier = (token & kSourceModifierMask) >> kSourceModifierShift;
    bool relative = token & kRelative;
    for (int i = 0; i < 4; ++i) s->swizzle[i] = swizzle_component(swizzle, i);
    s->modifier = uint8_t(modifier);
    uint32_t n = ref->number;
    // Relative reads exist for vertex constants alone; elsewhere the flag is refused, so
    // s->relative implies File::Const.
    if (relative && !(model_ == VS11 && ref->type == kConst)) return fail("relative addressing is only for vs_1_1 constants");
    s->relative = relative;

    // Modifiers and swizzles per model.
    if (model_ == VS11) {
      if (modifier > kModNeg) return fail("vs_1_1 sources take negation only");
    } else if (model_ == PS20) {
      if (modifier != kModNone && modifier != kModNeg && modifier != kModAbs && modifier != kModAbsNeg)
        return fail("source modifier %u not available in ps_2_0", modifier);
    } else {
      // Replicate swizzles name one component four times: 0xFF is .aaaa, 0xAA is .bbbb, 0x00 is
      // .rrrr and 0x55 is .gggg. The last two are accepted in ps_1_4 alone.
      bool replicate = swizzle == 0xFF || swizzle == 0xAA || (model_ == PS14 && (swizzle == 0x00 || swizzle == 0x55));
      if (model_ == PS14 && texture_source) {
        // The two extra encodings repeat their third component: 0xA4 reads x, y, z, z and 0xF4
        // reads x, y, w, w.
        if (swizzle != kIdentitySwizzle && swizzle != 0xA4 && swizzle != 0xF4)
          return fail("texture coordinates take .xyz or .xyw");
        if (modifier != kModNone && modifier != kModDz && modifier != kModDw)
          return fail("texture coordinates take _dz or _dw only");
        // Dividing by z makes no sense once w has taken its place in the third component.
        if (modifier == kModDz && swizzle == 0xF4) return fail("_dz cannot follow .xyw");
      } else {
        if (swizzle != kIdentitySwizzle && !replicate) return fail("source swizzle not available in this model");
        if (modifier > kModComplement && !(model_ == PS14 && (modifier == kModX2 || modifier == kModX2Neg)))
          return fail("source modifier %u not available in this model", modifier);
        // Texture instructions before ps_1_4 read an earlier t register, whose values may be
        // expanded by _bx2 but not otherwise changed.
        if (texture_source && modifier != kModNone && modifier != kModSign)
          return fail("texture instructions take _bx2 only");
        if (model_ == PS14 && ref->type == kConst && modifier != kModNone)
          return fail("ps_1_4 constants take no modifiers");
      }
    }

    switch (ref->type) {
      case kTemp: {
        int temps = model_ == VS11 || model_ == PS20 ? 12 : model_ == PS14 ? 6 : 2;
        if (int(n) >= temps) return fail("r%u out of range", n);
        s->file = File::Reg;
        s->index = int16_t(kRegTemp + n);
        return true;
      }
      case kInput: {
        if (model_ == VS11) {
          if (n >= kVertexInputs) return fail("v%u out of range", n);
          if (!(declared_ & (1u << n))) return fail("v%u is read but not declared", n);
          out_->info.inputs_read |= uint16_t(1u << n);
        } else {
          if (n >= 2) return fail("v%u out of range", n);
          if (model_ == PS20 && !(declared_ & (1u << n))) return fail("v%u is read but not declared", n);
          // Colours may be read in a single-phase program or in the second phase. This read comes
          // before a marker, so it becomes an error if a marker follows; finish decides.
          if (model_ == PS14 && !phase_seen_) last_phase_only_ = true;
          out_->info.colors_read |= uint8_t(1u << n);
        }
        s->file = File::Input;
        s->index = int16_t(n);
        return true;
      }
      case kConst: {
        if (relative) {
          if (int(n) >= out_->const_count) return fail("c[a0.x + %u] out of range", n);
          s->file = File::Const;
          s->index = int16_t(n);
          return true;
        }
        if (int(n) >= out_->const_count) return fail("c%u out of range", n);
        // Asks for ps_1_x constants to be limited when read; operand_of carries the flag into the
        // step. Relative reads return earlier and do not set it, since they occur in vs_1_1 alone.
        s->clamp_unit = is_ps1x();
        s->file = File::Const;
        s->index = int16_t(n);
        return true;
      }
      case kTexture: {  // a0 in vertex shaders is never a plain source
        if (model_ == VS11) return fail("a0 cannot be read directly");
        if (model_ == PS20) {
          if (n >= 8) return fail("t%u out of range", n);
          // Texture coordinate declarations sit from bit 8 up, matching the numbering used in dcl.
          if (!(declared_ & (1u << (8 + n)))) return fail("t%u is read but not declared", n);
          s->file = File::Texcoord;
          s->index = int16_t(n);
          // configure_pixel_program passes this mask on as the coordinates the interpolator must
          // supply, so a read that is not recorded would see coordinates nobody filled in.
          out_->info.texcoords_read |= uint8_t(1u << n);
          return true;
        }
        if (model_ == PS14) {
          if (n >= 6) return fail("t%u out of range", n);
          if (!texture_source) return fail("ps_1_4 reads t registers in texld / texcrd only");
          s->file = File::Texcoord;
          s->index = int16_t(n);
          out_->info.texcoords_read |= uint8_t(1u << n);
          return true;
        }
        if (n >= 4) return fail("t%u out of range", n);
        // In ps_1_1 to ps_1_3 a t register is an ordinary value, written by a texture instruction,
        // and so lives in the local registers. The interpolated coordinates are reached through
        // texcoord_source instead.
        s->file = File::Reg;
        s->index = int16_t(kRegTexture + n);
        return true;
      }
      case kSampler:
        return fail("a sampler is not a value");
      default:
        return fail("register type %u cannot be read here", ref->type);
    }
  }

  static Source texcoord_source(uint32_t n) {
    Source s;
    s.file = File::Texcoord;
    s.index = int16_t(n);
    return s;
  }
  static Source reg_source(int index) {
    Source s;
    s.file = File::Reg;
    s.index = int16_t(index);
    return s;
  }

  // The single place where operations other than the phase marker are appended. It keeps regs_used
  // in step with the code, so new code should emit through it rather than push directly. It may
  // also reallocate the vector, which invalidates references to earlier instructions.
  void emit(Op op, const Destination& d, const Source& a = {}, const Source& b = {}, const Source& c = {},
            uint8_t stage = 0, SampleMode mode = SampleMode::Plain) {
    Instruction in;
    in.op = op;
    in.dst = d;
    in.src[0] = a;
    in.src[1] = b;
    in.src[2] = c;
    in.stage = stage;
    in.sample_mode = mode;
    // One bit per local register in a 64-bit word, so register indices must stay below 64.
    if (!d.address) out_->regs_used |= uint64_t(1) << d.index;
    for (const Source& s : in.src)
      if (s.file == File::Reg) out_->regs_used |= uint64_t(1) << s.index;
    out_->code.push_back(in);
  }

  // Destinations in the scratch registers, which programs cannot name. Writing part of one at a
  // time lets an instruction that expands to several operations build its coordinate step by step.
  static Destination scratch(int index, uint8_t mask) {
    Destination d;
    d.index = int16_t(kRegScratch + index);
    d.mask = mask;
    return d;
  }

  // Resolves constant reads against the program's def constants.
  void bind_constants(Source* s) {
    // A relative index is known only when the program runs, so such a read stays on the constant
    // file. An absolute read of a defined register becomes an immediate and no longer depends on
    // the device's constants.
    if (s->file != File::Const || s->relative) return;
    int16_t slot = out_->defined_const[size_t(s->index)];
    if (slot >= 0) {
      s->file = File::Immediate;
      s->index = slot;
    }
  }

  // Charges the instruction against its model's limit and enforces that ps_1_x texture
  // instructions come before arithmetic ones. It runs before the operands are examined, so a limit
  // error is reported ahead of an operand error.
  bool count_slot(const OpcodeInfo& info, bool coissue) {
    if (info.category == Category::Texture) {
      if (model_ == PS14 || model_ & PS1_3) {
        if (in_arith_) return fail("texture instructions must precede arithmetic ones");
      }
      ++tex_count_;
      // phase resets the counter, so ps_1_4 allows six texture instructions in each phase.
      int limit = model_ == PS20 ? 32 : model_ == PS14 ? 6 : 4;
      if (tex_count_ > limit) return fail("more than %d texture instructions", limit);
      return true;
    }
    in_arith_ = true;
    if (coissue) return true;  // a co-issued pair takes one slot
    if (model_ == VS11 || model_ == PS20) {
      // The table holds vs_1_1 costs, and these three cost a single slot in ps_2_0. An m4x4 costs
      // 4 in both models, so 32 of them fill the 128 slots of a vertex shader.
      bool single = model_ == PS20 && (info.opcode == kExp || info.opcode == kLog || info.opcode == kFrc);
      arith_count_ += single ? 1 : info.slots;
      int limit = model_ == VS11 ? 128 : 64;
      if (arith_count_ > limit) return fail("more than %d instruction slots", limit);
    } else {
      // Before model 2 an instruction counts as one whatever its table cost. In ps_1_4 the limit
      // applies to each phase.
      if (++arith_count_ > 8) return fail("more than 8 arithmetic instructions");
    }
    return true;
  }

  // Common path of the executable instructions: count, decode the operands, check the limits that
  // hold across operands, then dispatch by model. nop and texkill leave early and close the
  // co-issue window, because a partner must directly follow an arithmetic instruction.
  bool executable(const OpcodeInfo& info, bool coissue, uint32_t control, uint32_t dst_token,
                  const uint32_t* src_tokens, int srcs) {
    started_ = true;
    if (!count_slot(info, coissue)) return false;
    if (info.opcode == kNop) {
      coissue_allowed_ = false;
      return true;
    }
    bool texture = info.category == Category::Texture;
    if (info.opcode == kTexkill) {
      coissue_allowed_ = false;
      // texkill's one token looks like a destination but names the register to test, so it must
      // not go through destination, which would treat it as written.
      return texkill(dst_token);
    }
    Destination d;
    RegisterRef dref;
    if (!destination(dst_token, info, &d, &dref)) return false;
    Source s[3];
    RegisterRef sref[3];
    for (int i = 0; i < srcs; ++i) {
      bool texture_source = texture;
      // The second operand of ps_2_0 texld is a sampler, which source would refuse. It is checked
      // here, leaves s[1] at its defaults, and passes its number on through sref.
      if (model_ == PS20 && info.opcode == kTex && i == 1) {
        sref[i] = ref_of(src_tokens[i]);
        if (sref[i].type != kSampler || sref[i].number >= kSamplers) return fail("texld needs a sampler");
        if (!(declared_samplers_ & (1u << sref[i].number))) return fail("s%u is not declared", sref[i].number);
        if ((src_tokens[i] & ~(kParameterBit | kTypeMask | kTypeMask2 | kRegisterNumberMask)) !=
            (kIdentitySwizzle << kSwizzleShift))
          return fail("sampler operand takes no swizzle or modifier");
        continue;
      }
      // The texture-instruction rules on swizzles and modifiers belong to ps_1_x; ps_2_0 sources
      // follow that model's general rules.
      if (model_ == PS20) texture_source = false;
      if (!source(src_tokens[i], texture_source, &s[i], &sref[i])) return false;
      // sref still names the original register after the source has become an immediate; the
      // checks on register type and the matrix rows rely on that.
      bind_constants(&s[i]);
    }

    if (!within_read_ports(src_tokens, srcs, coissue)) return false;

    if (model_ & PS1X) {
      if (coissue) {
        if (texture) return fail("texture instructions cannot be co-issued");
        bool alpha_only = d.mask == 0x8;
        bool color_only = !(d.mask & 0x8);
        // One half must write alpha alone and the other no alpha, in either order: masks 0x7 then
        // 0x8 pass, as do 0x8 then 0x3, while 0x7 then 0x3 fails. The halves therefore cannot
        // write the same component.
        if (!((coissue_first_mask_ == 0x8 && color_only) || (!(coissue_first_mask_ & 0x8) && alpha_only)))
          return fail("co-issued instructions write colour and alpha apart");
      }
    }

    if (model_ == VS11) return arithmetic(info.opcode, d, s, sref, dref);
    if (model_ == PS20) return ps20_instruction(info, control, d, dref, s, sref);
    return ps1_instruction(info, coissue, d, dref, s, sref);
  }

  // Different registers of one type that one instruction may read (its read ports); a
  // co-issued pair of ps_1_x reads at most three of a type between them.
  int read_ports(uint32_t type) const {
    // A vertex instruction may read three different temporaries but one constant and one input
    // register, so add r0, c0, c1 is refused while add r0, c0, c0 is accepted.
    if (model_ == VS11) return type == kTemp ? 3 : 1;
    switch (type) {
      case kConst: return 2;
      case kTemp: return model_ == PS14 ? 3 : 2;
      case kTexture: return model_ == PS11 ? 2 : model_ == PS14 ? 1 : 3;
      default: return 2;  // colours
    }
  }

  // Counts different registers per type, ignoring swizzles and modifiers, so c0.a and c0 share a
  // port. ps_2_0 is not checked here.
  bool within_read_ports(const uint32_t* src_tokens, int srcs, bool coissue) {
    if (!(model_ & (VS11 | PS1X))) return true;
    // A co-issued instruction keeps its partner's registers in the set, so the pair is judged
    // together. A first half reading c0 and c1 with a second reading c2 and c3 uses four
    // constants, above the three allowed.
    if (!coissue) read_set_.clear();
    for (int i = 0; i < srcs; ++i) {
      // A relative read c[a0.x + n] takes a port of its own.
      const uint32_t key = src_tokens[i] & (kTypeMask | kTypeMask2 | kRegisterNumberMask | kRelative);
      if (std::find(read_set_.begin(), read_set_.end(), key) == read_set_.end()) read_set_.push_back(key);
    }
    for (uint32_t key : read_set_) {
      const uint32_t type = register_type(key);
      const int used = int(std::count_if(read_set_.begin(), read_set_.end(),
                                         [&](uint32_t k) { return register_type(k) == type; }));
      const int limit = coissue ? 3 : read_ports(type);
      if (used > limit) return fail("more than %d different registers of type %u read by one instruction", limit, type);
    }
    return true;
  }

  // Arithmetic shared by the models; the caller has checked that the model has it.
  bool arithmetic(uint32_t opcode, const Destination& d, const Source* s, const RegisterRef* sref,
                  const RegisterRef& dref) {
    // Most opcodes map to one operation with the operands in token order. The exceptions add
    // restrictions on the mask or registers, and the matrix forms expand into several operations.
    switch (opcode) {
      case kMov: emit(d.address ? Op::MovAddress : Op::Mov, d, s[0]); return true;
      case kAdd: emit(Op::Add, d, s[0], s[1]); return true;
      case kSub: emit(Op::Sub, d, s[0], s[1]); return true;
      case kMad: emit(Op::Mad, d, s[0], s[1], s[2]); return true;
      case kMul: emit(Op::Mul, d, s[0], s[1]); return true;
      case kRcp: emit(Op::Rcp, d, s[0]); return true;
      case kRsq: emit(Op::Rsq, d, s[0]); return true;
      case kDp3: emit(Op::Dp3, d, s[0], s[1]); return true;
      case kDp4: emit(Op::Dp4, d, s[0], s[1]); return true;
      case kMin: emit(Op::Min, d, s[0], s[1]); return true;
      case kMax: emit(Op::Max, d, s[0], s[1]); return true;
      case kSlt: emit(Op::Slt, d, s[0], s[1]); return true;
      case kSge: emit(Op::Sge, d, s[0], s[1]); return true;
      case kExp: emit(Op::Exp, d, s[0]); return true;
      case kExpp: emit(Op::Expp, d, s[0]); return true;
      case kLog: emit(Op::Log, d, s[0]); return true;
      case kLogp: emit(Op::Logp, d, s[0]); return true;
      case kLit: emit(Op::Lit, d, s[0]); return true;
      case kDst: emit(Op::Dst, d, s[0], s[1]); return true;
      case kLrp: emit(Op::Lrp, d, s[0], s[1], s[2]); return true;
      case kFrc:
        if (model_ == VS11 && (d.mask & ~3u)) return fail("vs_1_1 frc writes x and y only");
        emit(Op::Frc, d, s[0]);
        return true;
      case kPow: emit(Op::Pow, d, s[0], s[1]); return true;
      case kCrs:
        if (d.mask & 8) return fail("crs writes x, y and z only");
        if (sref[0].type == dref.type && sref[0].number == dref.number) return fail("crs destination must differ from its sources");
        if (sref[1].type == dref.type && sref[1].number == dref.number) return fail("crs destination must differ from its sources");
        emit(Op::Crs, d, s[0], s[1]);
        return true;
      case kAbs: emit(Op::Abs, d, s[0]); return true;
      case kNrm: emit(Op::Nrm, d, s[0]); return true;
      case kSincos:
        if (d.mask & ~3u) return fail("sincos writes x and y only");
        // The two constant operands of sincos are checked in ps20_instruction and then dropped;
        // the operation itself receives the angle alone.
        emit(Op::Sincos, d, s[0]);
        return true;
      case kCmp: emit(Op::Cmp, d, s[0], s[1], s[2]); return true;
      case kCnd: emit(Op::Cnd, d, s[0], s[1], s[2]); return true;
      case kDp2add: emit(Op::Dp2add, d, s[0], s[1], s[2]); return true;
      case kM4x4: case kM4x3: case kM3x4: case kM3x3: case kM3x2: {
        // The digits of the name are columns and rows: the columns choose Dp4 or Dp3, the rows
        // give the number of dot products. So m4x3 r0.xyz, v0, c4 becomes three Dp4 operations
        // with c4, c5 and c6, writing x, y and z in turn.
        int rows = opcode == kM4x4 || opcode == kM3x4 ? 4 : opcode == kM4x3 || opcode == kM3x3 ? 3 : 2;
        Op dot = opcode == kM4x4 || opcode == kM4x3 ? Op::Dp4 : Op::Dp3;
        if (s[1].modifier != kModNone) return fail("matrix operand takes no modifier");
        // Rows are taken from consecutive registers as they stand, so a swizzle or modifier on the
        // first one is refused instead of being applied to each.
        for (int i = 0; i < 4; ++i)
          if (s[1].swizzle[i] != i) return fail("matrix operand takes no swizzle");
        // The vector is read again for each row after earlier rows have written their component,
        // so writing into it would spoil the later dot products.
        if (sref[0].type == dref.type && sref[0].number == dref.number)
          return fail("matrix destination must differ from its sources");
        // Components beyond the rows are left unwritten.
        // One dot product per row register; constant rows past the end read as zero only
        // when relative, so absolute rows must be in range.
        RegisterRef row = sref[1];
        for (int i = 0; i < rows; ++i) {
          // A row whose component is masked off is skipped, so neither its range nor its
          // declaration is checked.
          if (!(d.mask & (1u << i))) continue;
          Source r = s[1];
          int limit = row.type == kConst ? out_->const_count : row.type == kTemp ? (model_ == VS11 || model_ == PS20 ? 12 : 0)
                      : row.type == kInput ? (model_ == VS11 ? kVertexInputs : 2) : row.type == kTexture ? 8 : 0;
          if (int(row.number) + i >= limit) return fail("matrix row register out of range");
          // If the first row was resolved to a def constant, its index is an immediate slot, and
          // adding the row number would pick an unrelated slot. The row goes back to its constant
          // register, moves on by i, and is resolved afresh, so defined and device constants may
          // be mixed within one matrix.
          if (r.file == File::Immediate) {
            r.file = File::Const;
            r.index = int16_t(row.number);
          }
          r.index = int16_t(r.index + i);
          // source recorded the first row alone, so the declaration check and the record of reads
          // are repeated here for the rows that follow it; the two tests below do the same for
          // ps_2_0 inputs.
          if (r.file == File::Input && model_ == VS11) {
            if (!(declared_ & (1u << (row.number + i)))) return fail("matrix row v%u is not declared", row.number + i);
            out_->info.inputs_read |= uint16_t(1u << (row.number + i));
          }
          if (r.file == File::Texcoord && model_ == PS20) {
            if (!(declared_ & (1u << (8 + row.number + i)))) return fail("matrix row t%u is not declared", row.number + i);
            out_->info.texcoords_read |= uint8_t(1u << (row.number + i));
          }
          if (r.file == File::Input && model_ == PS20) {
            if (!(declared_ & (1u << (row.number + i)))) return fail("matrix row v%u is not declared", row.number + i);
            out_->info.colors_read |= uint8_t(1u << (row.number + i));
          }
          bind_constants(&r);
          Destination di = d;
          di.mask = uint8_t(1u << i);
          emit(dot, di, s[0], r);
        }
        return true;
      }
      default:
        return fail("opcode %u is not handled", opcode);
    }
  }

  bool ps20_instruction(const OpcodeInfo& info, uint32_t control, const Destination& d, const RegisterRef& dref,
                        const Source* s, const RegisterRef* sref) {
    if (info.opcode == kTex) {
      if (dref.type != kTemp) return fail("texld writes a temporary register");
      if (d.mask != 0xF || d.saturate) return fail("texld writes all components without saturation");
      if (s[0].modifier != kModNone) return fail("texld coordinates take no modifier");
      // The sampler number serves as the stage of the sample, so in ps_2_0 the texture is
      // independent of the destination register. In ps_1_x the destination's number selects it.
      uint32_t sampler = sref[1].number;
      out_->info.samplers_used |= uint16_t(1u << sampler);
      SampleMode mode = control == kTexldProject ? SampleMode::Project
                        : control == kTexldBias ? SampleMode::Bias : SampleMode::Plain;
      emit(Op::Sample, d, s[0], {}, {}, uint8_t(sampler), mode);
      return true;
    }
    if (info.opcode == kSincos) {
      // The types are checked on sref, since a defined constant has already turned into an
      // immediate in s.
      for (int i = 1; i < 3; ++i)
        if (sref[i].type != kConst) return fail("sincos takes constant registers as second and third sources");
    }
    return arithmetic(info.opcode, d, s, sref, dref);
  }

  // ps_1_1-1_3 texture-address sequences keep their partial dot products in scratch
  // registers: scratch 0 holds (u, v, w) being built, scratch 1 the eye vector.
  bool ps1_instruction(const OpcodeInfo& info, bool coissue, const Destination& d_in, const RegisterRef& dref,
                       const Source* s, const RegisterRef* sref) {
    Destination d = d_in;
    uint32_t op = info.opcode;
    // Closed by default and opened again only after a plain arithmetic instruction below. Texture
    // instructions, bem and the second half of a pair therefore cannot be followed by a co-issued
    // partner.
    coissue_allowed_ = false;
    if (info.category == Category::Arith) {
      // Before ps_1_4, cnd can test r0.a alone, so the first source must be exactly r0 with .a
      // replicated and no modifier.
      if (op == kCnd && model_ != PS14) {
        if (!(sref[0].type == kTemp && sref[0].number == 0 && s[0].swizzle[0] == 3 && s[0].swizzle[1] == 3 &&
              s[0].swizzle[2] == 3 && s[0].swizzle[3] == 3 && s[0].modifier == kModNone))
          return fail("cnd needs r0.a as its condition");
      }
      if (op == kBem) {
        if (phase_seen_) return fail("bem belongs to the first phase");
        bem_seen_ = true;
        out_->info.uses_bump_env = true;
        if (d.mask != 0x3) return fail("bem writes .rg");
        if (s[0].modifier != kModNone || s[1].modifier != kModNone) return fail("bem takes no source modifiers");
        // The destination's number also selects the stage whose bump matrix applies: bem r2 uses
        // stage 2.
        emit(Op::Bem, d, s[0], s[1], {}, uint8_t(dref.number));
        return true;
      }
      if (coissue) {
        // Both halves read the registers as they were before the pair: when the second
        // half reads what the first writes, the first half's result waits in a scratch
        // register and is committed after the second half.
        Instruction& first = out_->code[coissue_first_index_];
        bool hazard = false;
        for (int i = 0; i < 3; ++i)
          if (s[i].file == File::Reg && s[i].index == first.dst.index) hazard = true;
        // Without a shared register the halves can simply run one after the other, and no copy is
        // needed.
        if (!hazard) return arithmetic(op, d, s, sref, dref);
        // Saved by value before more code is added, because the arithmetic call appends to the
        // vector and may leave the reference first dangling.
        Destination final_dst = first.dst;
        // Just the index is redirected: the first half keeps its mask, scale and clamping and
        // applies them on the way into the waiting register. For add r0.rgb, r0, r1 paired with
        // mul r0.a, r0, r1, the sum waits there while the second half still reads the old r0.
        first.dst.index = kRegCoissue;
        if (!arithmetic(op, d, s, sref, dref)) return false;
        Destination commit;
        // The copy takes the index and mask alone, so scaling and saturation are not applied a
        // second time.
        commit.index = final_dst.index;
        commit.mask = final_dst.mask;
        emit(Op::Mov, commit, reg_source(kRegCoissue));
        return true;
      }
      coissue_first_index_ = out_->code.size();
      if (!arithmetic(op, d, s, sref, dref)) return false;
      // The redirection above rewrites one destination, so an instruction may lead a pair only if
      // it produced exactly one operation.
      if (out_->code.size() == coissue_first_index_ + 1) {
        coissue_allowed_ = true;
        coissue_first_mask_ = d.mask;
      }
      return true;
    }

    // Texture instructions.
    if (model_ == PS14) return ps14_texture(info, d, dref, s, sref);
    if (dref.type != kTexture) return fail("texture instructions write t registers");
    uint32_t n = dref.number;
    // Each t register belongs to the stage of the same number and may receive one result, so t2
    // cannot be sampled twice.
    if (textures_written_ & (1u << n)) return fail("t%u is written twice", n);
    textures_written_ |= 1u << n;
    // In these models the destination number is also the sampler number, so tex t2 reads stage 2.
    auto sample = [&](const Source& coord, SampleMode mode) {
      out_->info.samplers_used |= uint16_t(1u << n);
      emit(Op::Sample, d, coord, {}, {}, uint8_t(n), mode);
    };
    // Sources must have a lower number than the destination, so an instruction cannot depend on
    // its own or a later stage.
    auto source_texture = [&](int i) -> bool {
      if (sref[i].type != kTexture || sref[i].number >= n) return fail("source must be an earlier t register");
      return true;
    };
    // Yields the interpolated coordinates of a set, not the t register's current value, and
    // records that the interpolator must supply them.
    auto use_tc = [&](uint32_t m) {
      out_->info.texcoords_read |= uint8_t(1u << m);
      return texcoord_source(m);
    };
    // While a sequence is open, scratch 0 holds a partly built vector, and another texture
    // instruction could overwrite it.
    if (pad_count_ && op != kTexm3x2pad && op != kTexm3x2tex && op != kTexm3x3pad && op != kTexm3x3tex &&
        op != kTexm3x3spec && op != kTexm3x3vspec && op != kTexm3x3 && op != kTexm3x2depth)
      return fail("texm3x pad sequence interrupted");
    switch (op) {
      case kTex:
        // Whether the coordinates are divided depends on the draw's stage state, so the choice is
        // left to the run through StageProjected.
        sample(use_tc(n), SampleMode::StageProjected);
        return true;
      // texcoord delivers the coordinates as a colour: x, y and z clamped to 0 to 1, then alpha
      // overwritten with 1. The second move must come after the first, which writes alpha too.
      case kTexcoord: {
        Destination t = d;
        t.saturate = true;
        Source tc = use_tc(n);
        emit(Op::Mov, t, tc);
        Destination w = d;
        w.mask = 8;
        Source one;
        one.file = File::Immediate;
        one.index = one_immediate();
        emit(Op::Mov, w, one);
        return true;
      }
      case kTexbem: case kTexbeml: {
        if (!source_texture(0)) return false;
        out_->info.uses_bump_env = true;
        // The coordinates displaced by the stage's bump matrix go into scratch x and y. The next
        // move fills z and w from the original coordinates, so the sample sees a complete
        // register.
        emit(Op::Bem, scratch(0, 0x3), use_tc(n), s[0], {}, uint8_t(n));
        Source coord = reg_source(kRegScratch);
        emit(Op::Mov, scratch(0, 0xC), use_tc(n));
        sample(coord, SampleMode::Plain);
        if (op == kTexbeml) {
          Destination l = d;
          l.mask = 0x7;
          // Scales the colour just sampled, in place and without touching alpha, so it has to
          // follow the sample.
          emit(Op::Luminance, l, s[0], {}, {}, uint8_t(n));
        }
        return true;
      }
      case kTexreg2ar: case kTexreg2gb: case kTexreg2rgb: {
        if (!source_texture(0)) return false;
        Source c = s[0];
        // Swizzles that pick u and v from the earlier register's channels: ar takes u from alpha
        // (3) and v from red (0), gb takes green and blue, rgb keeps the order.
        const uint8_t ar[4] = {3, 0, 2, 3}, gb[4] = {1, 2, 2, 3}, rgb[4] = {0, 1, 2, 3};
        memcpy(c.swizzle, op == kTexreg2ar ? ar : op == kTexreg2gb ? gb : rgb, 4);
        sample(c, SampleMode::Plain);
        return true;
      }
      case kTexdp3tex: case kTexdp3: {
        if (!source_texture(0)) return false;
        if (op == kTexdp3) {
          emit(Op::Dp3, d, use_tc(n), s[0]);
          return true;
        }
        emit(Op::Dp3, scratch(0, 0x1), use_tc(n), s[0]);
        Source zero;
        zero.file = File::Immediate;
        zero.index = zero_immediate();
        // The dot product is u; mask 0xE clears y, z and w, so nothing left from an earlier
        // sequence in scratch 0 reaches the sample.
        emit(Op::Mov, scratch(0, 0xE), zero);
        sample(reg_source(kRegScratch), SampleMode::Plain);
        return true;
      }
      case kTexm3x2pad: case kTexm3x3pad: {
        if (!source_texture(0)) return false;
        int rows = op == kTexm3x2pad ? 2 : 3;
        // The first pad fixes the row count, the source register and the first stage. Later ones
        // must agree, use the next stage in turn, and leave the last row to the closing
        // instruction: for three rows, pads on t1 and t2 are closed on t3.
        if (pad_count_ == 0) {
          pad_rows_ = rows;
          pad_source_ = sref[0].number;
          pad_first_ = n;
        } else if (pad_rows_ != rows || pad_count_ >= rows - 1 || n != pad_first_ + uint32_t(pad_count_) ||
                   sref[0].number != pad_source_) {
          return fail("texm3x pad sequence is malformed");
        }
        textures_written_ &= ~(1u << n);  // a pad register holds no colour
        // Row number pad_count_ goes to the component of the same number: the first pad writes
        // scratch x, the second writes y.
        emit(Op::Dp3, scratch(0, uint8_t(1u << pad_count_)), use_tc(n), s[0]);
        ++pad_count_;
        return true;
      }
      case kTexm3x2tex: case kTexm3x2depth: case kTexm3x3tex: case kTexm3x3spec: case kTexm3x3vspec:
      case kTexm3x3: {
        if (!source_texture(0)) return false;
        int rows = op == kTexm3x2tex || op == kTexm3x2depth ? 2 : 3;
        // Closes the sequence: exactly rows - 1 pads with the same row count and source must have
        // come before, and this stage must directly follow them. With the first pad on t1 and
        // three rows, n has to be 3.
        if (pad_count_ != rows - 1 || pad_rows_ != rows || n != pad_first_ + uint32_t(rows - 1) ||
            sref[0].number != pad_source_)
          return fail("texm3x sequence is malformed");
        pad_count_ = 0;
        emit(Op::Dp3, scratch(0, uint8_t(1u << (rows - 1))), use_tc(n), s[0]);
        Source coord = reg_source(kRegScratch);
        if (op == kTexm3x2depth) {
          out_->info.writes_depth = true;
          Destination depth;
          depth.index = kRegPixelDepth;
          // The depth comes from the two dot products in scratch x and y. The t register itself
          // receives zero, so a later read finds a defined value.
          emit(Op::DepthDiv, depth, coord);
          Destination zero = d;
          Source z;
          z.file = File::Immediate;
          z.index = zero_immediate();
          emit(Op::Mov, zero, z);
          return true;
        }
        if (op == kTexm3x2tex) {
          Source zero;
          zero.file = File::Immediate;
          zero.index = zero_immediate();
          // Clears z and w, which the two rows do not write, before the pair is used as a
          // coordinate.
          emit(Op::Mov, scratch(0, 0xC), zero);
          sample(coord, SampleMode::Plain);
          return true;
        }
        if (op == kTexm3x3) {
          emit(Op::Mov, scratch(0, 0x8), Source{File::Immediate, false, false, 0, {0, 1, 2, 3}, one_immediate()});
          // The transformed vector is itself the result here, with alpha set to 1 in scratch
          // beforehand; no texture is read.
          emit(Op::Mov, d, coord);
          return true;
        }
        Source eye;
        if (op == kTexm3x3spec) {
          if (sref[1].type != kConst) return fail("texm3x3spec reads the eye vector from a constant");
          eye = s[1];
        } else {
          // The eye vector is the w of the three texture coordinate sets.
          for (int i = 0; i < 3; ++i) {
            Source w = use_tc(pad_first_ + uint32_t(i));
            // Replicates w, so the mask on the destination alone decides which component of the
            // eye vector each set supplies: the first set gives x, the second y, the third z.
            for (uint8_t& c : w.swizzle) c = 3;
            emit(Op::Mov, scratch(1, uint8_t(1u << i)), w);
          }
          eye = reg_source(kRegScratch + 1);
        }
        // Replaces the normal in scratch x, y and z with the reflected eye vector, so the sample
        // below uses the reflection. Plain texm3x3tex samples with the transformed vector
        // unchanged.
        if (op != kTexm3x3tex) emit(Op::Reflect, scratch(0, 0x7), coord, eye);
        Source one;
        one.file = File::Immediate;
        one.index = one_immediate();
        emit(Op::Mov, scratch(0, 0x8), one);
        sample(coord, SampleMode::Plain);
        return true;
      }
      default:
        return fail("texture instruction %s not handled", info.name);
    }
  }

  // texkill names the tested register in a destination-form token: the interpolated
  // texture coordinates for tN, the register's value for rN.
  bool texkill(uint32_t token) {
    RegisterRef r = ref_of(token);
    uint32_t mask = (token & kWriteMaskBits) >> kWriteMaskShift;
    if (token & (kRelative | (3u << 14) | kShiftMask | kResultModifierMask)) return fail("texkill takes no modifiers");
    Destination m;
    // ps_2_0 tests the components named by the mask; the older models require a full mask in the
    // token and test x, y and z alone, which is mask 0x7.
    m.mask = model_ == PS20 ? uint8_t(mask) : 0x7;
    if (model_ == PS20 && mask == 0) return fail("empty write mask");
    if (model_ != PS20 && mask != 0xF) return fail("texkill takes the whole register");
    Source k;
    if (r.type == kTexture) {
      uint32_t limit = model_ == PS20 ? 8 : model_ == PS14 ? 6 : 4;
      if (r.number >= limit) return fail("t%u out of range", r.number);
      if (model_ == PS20 && !(declared_ & (1u << (8 + r.number)))) return fail("t%u is not declared", r.number);
      k = texcoord_source(r.number);
      out_->info.texcoords_read |= uint8_t(1u << r.number);
    } else if (r.type == kTemp && model_ != PS11 && model_ != PS12 && model_ != PS13) {
      uint32_t limit = model_ == PS20 ? 12 : 6;
      if (r.number >= limit) return fail("r%u out of range", r.number);
      // Testing a temporary is a second-phase operation. The flag turns into an error in finish if
      // a phase marker still follows.
      if (model_ == PS14 && !phase_seen_) last_phase_only_ = true;
      k = reg_source(kRegTemp + int(r.number));
    } else {
      return fail("texkill tests a texture or temporary register");
    }
    // configure_pixel_program copies this into may_discard, so the draw knows that pixels can
    // disappear after shading has begun.
    out_->info.uses_texkill = true;
    emit(Op::Kill, m, k);
    return true;
  }

  // ps_1_4 texture instructions write r registers, and the destination's number selects the stage.
  // Coordinates may come from t registers in either phase and, for texld, from r registers in the
  // second, which is how dependent reads are expressed.
  bool ps14_texture(const OpcodeInfo& info, const Destination& d, const RegisterRef& dref, const Source* s,
                    const RegisterRef* sref) {
    uint32_t op = info.opcode;
    uint32_t n = dref.number;
    switch (op) {
      case kTex: {  // texld
        // The scale test also catches a result shift, since destination accepts shifts for ps_1_4
        // texture instructions and leaves it to this routine to refuse them.
        if (d.saturate || d.scale != 1.0f || d.mask != 0xF) return fail("texld writes all of a register unmodified");
        if (sref[0].type == kTemp) {
          if (!phase_seen_) return fail("texld reads r registers in the second phase only");
          if (s[0].modifier == kModDw) return fail("_dw is for texture coordinates");
        } else if (sref[0].type != kTexture) {
          return fail("texld reads t or r registers");
        }
        out_->info.samplers_used |= uint16_t(1u << n);
        emit(Op::Sample, d, s[0], {}, {}, uint8_t(n), SampleMode::Plain);
        return true;
      }
      case kTexcoord: {  // texcrd
        if (sref[0].type != kTexture) return fail("texcrd reads t registers");
        if (d.saturate || d.scale != 1.0f) return fail("texcrd takes no result modifiers");
        if (d.mask & 8) return fail("texcrd writes .rgb or .rg");
        emit(Op::Mov, d, s[0]);
        return true;
      }
      case kTexdepth: {
        if (!phase_seen_) last_phase_only_ = true;
        if (n != 5) return fail("texdepth uses r5");
        out_->info.writes_depth = true;
        Destination depth;
        depth.index = kRegPixelDepth;
        // Reads r5 as the first phase left it or later texture instructions changed it, and writes
        // the depth register rather than r5.
        emit(Op::DepthDiv, depth, reg_source(kRegTemp + 5));
        return true;
      }
      default:
        return fail("%s is not a ps_1_4 instruction", info.name);
    }
  }

  // Appends a group of four and returns its index in groups, not floats: with 8 floats already
  // stored the new index is 2.
  int16_t immediate(float x, float y, float z, float w) {
    int16_t index = int16_t(out_->immediates.size() / 4);
    out_->immediates.insert(out_->immediates.end(), {x, y, z, w});
    return index;
  }
  // Created on first use and then shared, so a program that needs the constant several times
  // stores it once. A negative index means not created yet.
  int16_t one_immediate() {
    if (one_ < 0) one_ = immediate(1, 1, 1, 1);
    return one_;
  }
  int16_t zero_immediate() {
    if (zero_ < 0) zero_ = immediate(0, 0, 0, 0);
    return zero_;
  }

  Kind kind_;
  const DWORD* tokens_;
  size_t count_;
  // pos_ is the next token to read; at_ is where the current instruction began and is used for
  // messages only.
  size_t pos_ = 0, at_ = 0;
  // One ModelBit once parse_version has succeeded. The value is tested both by equality and as a
  // mask, so it must not hold several bits.
  unsigned model_ = 0;
  Translated* out_ = nullptr;
  std::string error_;

  bool started_ = false;      // an executable instruction was seen
  uint32_t declared_ = 0;     // vs: v registers; ps_2_0: v0-v1 bits 0-1, t0-t7 bits 8-15
  uint32_t declared_samplers_ = 0;
  // The layout depends on the model: finish unpacks the vertex outputs from it, while ps_2_0 uses
  // bit 0 for oC0.
  uint32_t written_outputs_ = 0;
  // ps_1_x ordering and limits.
  bool in_arith_ = false;
  int tex_count_ = 0, arith_count_ = 0;
  bool phase_seen_ = false;
  bool last_phase_only_ = false;  // something of the last phase came before the phase marker
  bool bem_seen_ = false;
  // True only directly after an arithmetic instruction that may lead a pair. The mask and code
  // index of that instruction, kept in the members below, have meaning only while this is set.
  bool coissue_allowed_ = false;
  uint8_t coissue_first_mask_ = 0;
  std::vector<uint32_t> read_set_;  // registers read by the instruction (and its co-issued partner)
  size_t coissue_first_index_ = 0;
  // One bit per t register that holds a result. Pad registers are taken out again, since they
  // contribute a row and no colour.
  uint32_t textures_written_ = 0;
  // A pad_count_ above zero means a sequence is open; the other pad members then describe it and
  // are otherwise stale.
  int pad_count_ = 0, pad_rows_ = 0;
  uint32_t pad_source_ = 0, pad_first_ = 0;
  int16_t one_ = -1, zero_ = -1;
};

}  // namespace

// A fresh Translator serves each call, so no state carries over between programs. The stream is
// read at most max_tokens tokens far, even when its end token is missing.
CreateResult create_program(Kind kind, const DWORD* tokens, size_t max_tokens) {
  return Translator(kind, tokens, max_tokens).run();
}

}  // namespace platform::d3d9::shader

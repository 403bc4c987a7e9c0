/*
 * Translates shader assembly text into the 32-bit token stream of Direct3D 9. The assemble
 * function cuts the source into lines, strips comments, takes the first line with content as the
 * version and hands each later one to a fresh LineAssembler, which appends that instruction's
 * tokens to the shared vector. LineAssembler is a hand-written parser with one cursor, pos_, that
 * its methods move forward as they read. Errors travel up as an optional Failure, where an empty
 * value means success, and the first one ends the assembly.
 */
#include "tools/shader_asm/assembler.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/d3d9/shader/tokens.h"

namespace shader_asm {
namespace {

namespace tk = platform::d3d9::shader::tokens;

// One spelling of an instruction. The opcode may carry control bits beside the opcode proper, as
// for texldp and texldb, so run compares it only after masking but builds the token from the full
// value.
struct Mnemonic {
  const char* name;
  uint32_t opcode;
};

// Several spellings share an opcode, such as texcoord and texcrd. Names must be lower case and
// free of underscores, since run lowers the word and looks up only the part before the first
// underscore.
constexpr Mnemonic kMnemonics[] = {
    {"nop", tk::kNop}, {"mov", tk::kMov}, {"add", tk::kAdd}, {"sub", tk::kSub}, {"mad", tk::kMad},
    {"mul", tk::kMul}, {"rcp", tk::kRcp}, {"rsq", tk::kRsq}, {"dp3", tk::kDp3}, {"dp4", tk::kDp4},
    {"min", tk::kMin}, {"max", tk::kMax}, {"slt", tk::kSlt}, {"sge", tk::kSge}, {"exp", tk::kExp},
    {"log", tk::kLog}, {"lit", tk::kLit}, {"dst", tk::kDst}, {"lrp", tk::kLrp}, {"frc", tk::kFrc},
    {"m4x4", tk::kM4x4}, {"m4x3", tk::kM4x3}, {"m3x4", tk::kM3x4}, {"m3x3", tk::kM3x3},
    {"m3x2", tk::kM3x2}, {"pow", tk::kPow}, {"crs", tk::kCrs}, {"abs", tk::kAbs}, {"nrm", tk::kNrm},
    {"sincos", tk::kSincos}, {"texcoord", tk::kTexcoord}, {"texcrd", tk::kTexcoord},
    {"texkill", tk::kTexkill}, {"tex", tk::kTex}, {"texld", tk::kTex},
    {"texldp", tk::kTex | (tk::kTexldProject << tk::kControlShift)},
    {"texldb", tk::kTex | (tk::kTexldBias << tk::kControlShift)}, {"texbem", tk::kTexbem},
    {"texbeml", tk::kTexbeml}, {"texreg2ar", tk::kTexreg2ar}, {"texreg2gb", tk::kTexreg2gb},
    {"texm3x2pad", tk::kTexm3x2pad}, {"texm3x2tex", tk::kTexm3x2tex}, {"texm3x3pad", tk::kTexm3x3pad},
    {"texm3x3tex", tk::kTexm3x3tex}, {"texm3x3spec", tk::kTexm3x3spec},
    {"texm3x3vspec", tk::kTexm3x3vspec}, {"expp", tk::kExpp}, {"logp", tk::kLogp}, {"cnd", tk::kCnd},
    {"def", tk::kDef}, {"texreg2rgb", tk::kTexreg2rgb}, {"texdp3tex", tk::kTexdp3tex},
    {"texm3x2depth", tk::kTexm3x2depth}, {"texdp3", tk::kTexdp3}, {"texm3x3", tk::kTexm3x3},
    {"texdepth", tk::kTexdepth}, {"cmp", tk::kCmp}, {"bem", tk::kBem}, {"dp2add", tk::kDp2add},
    {"phase", tk::kPhaseOpcode}, {"dcl", tk::kDcl},
};

struct Usage {
  const char* name;
  uint32_t usage;
};
// Names must not end in a digit, because dcl strips trailing digits as the usage index before it
// searches here.
constexpr Usage kUsages[] = {
    {"position", tk::kUsagePosition}, {"blendweight", tk::kUsageBlendWeight},
    {"blendindices", tk::kUsageBlendIndices}, {"normal", tk::kUsageNormal}, {"psize", tk::kUsagePsize},
    {"texcoord", tk::kUsageTexcoord}, {"tangent", tk::kUsageTangent}, {"binormal", tk::kUsageBinormal},
    {"tessfactor", tk::kUsageTessFactor}, {"positiont", tk::kUsagePositionT}, {"color", tk::kUsageColor},
    {"fog", tk::kUsageFog}, {"depth", tk::kUsageDepth}, {"sample", tk::kUsageSample},
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The column is 1-based within the source line; assemble adds the line number.
struct Failure {
  int column;
  std::string message;
};

// Parses one instruction line and is good for a single run, as the cursor is not reset. It keeps a
// view, so the text must outlive it. Parameters gather in a local vector and reach the output only
// when the whole line has parsed, so a failed line appends nothing.
class LineAssembler {
 public:
  LineAssembler(std::string_view line, unsigned major) : line_(line), major_(major) {}

  // Appends the tokens of one instruction line.
  std::optional<Failure> run(std::vector<uint32_t>& out) {
    skip_space();
    bool coissue = false;
    if (peek() == '+') {
      coissue = true;
      ++pos_;
      skip_space();
    }
    size_t start = pos_;
    while (pos_ < line_.size() && (std::isalnum(static_cast<unsigned char>(line_[pos_])) || line_[pos_] == '_')) ++pos_;
    std::string word = lower(line_.substr(start, pos_ - start));
    if (word.empty()) return fail(start, "expected an instruction");
    mnemonic_column_ = start;

    // Split the mnemonic into its name and suffixes.
    std::vector<std::string> parts;
    // For example, mul_x2_sat gives mul, x2 and sat. A trailing underscore gives an empty last
    // part, which is refused later as an unknown suffix.
    size_t from = 0;
    for (;;) {
      size_t underscore = word.find('_', from);
      parts.push_back(word.substr(from, underscore == std::string::npos ? std::string::npos : underscore - from));
      if (underscore == std::string::npos) break;
      from = underscore + 1;
    }
    const Mnemonic* m = nullptr;
    for (const Mnemonic& candidate : kMnemonics)
      if (parts[0] == candidate.name) m = &candidate;
    if (!m) return fail(start, "unknown instruction '" + parts[0] + "'");
    uint32_t opcode = m->opcode & tk::kOpcodeMask;

    std::vector<uint32_t> params;
    // The shift is a signed power of two in four bits: x8 is 3, and d2 is 15, which reads as -1
    // and so halves the result. Both values go into the destination token, not the instruction
    // token.
    uint32_t result_modifier = 0, shift = 0;
    // The suffix of dcl is a usage or texture type, so it must not reach the modifier list below,
    // which would refuse it.
    if (opcode == tk::kDcl) {
      if (auto f = dcl(parts, params)) return f;
    } else {
      for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p == "sat") result_modifier |= tk::kSaturate;
        else if (p == "pp") result_modifier |= tk::kPartialPrecision;
        else if (p == "centroid") result_modifier |= tk::kCentroid;
        else if (p == "x2") shift = 1;
        else if (p == "x4") shift = 2;
        else if (p == "x8") shift = 3;
        else if (p == "d2") shift = 15;
        else if (p == "d4") shift = 14;
        else if (p == "d8") shift = 13;
        else return fail(start, "unknown instruction modifier '_" + p + "'");
      }
      if (opcode == tk::kPhaseOpcode || opcode == tk::kNop) {
        skip_space();
        if (pos_ < line_.size()) return fail(pos_, "'" + parts[0] + "' takes no operands");
      } else if (opcode == tk::kDef) {
        if (auto f = def(params)) return f;
      } else {
        if (auto f = operands(result_modifier, shift, params)) return f;
      }
    }
    if (opcode == tk::kPhaseOpcode) {
      out.push_back(tk::kPhaseOpcode);
      return std::nullopt;
    }
    uint32_t token = m->opcode;
    // From model 2 on, the instruction token stores how many parameter tokens follow: mad r0, r1,
    // r2, r3 gives 4, and def gives 5 for its register and four floats.
    if (major_ >= 2) token |= uint32_t(params.size()) << tk::kLengthShift;
    if (coissue) token |= tk::kCoissue;
    out.push_back(token);
    out.insert(out.end(), params.begin(), params.end());
    return std::nullopt;
  }

 private:
  // The zero returned at the end of the line matches no character that callers test for, so they
  // need no bounds check of their own.
  char peek() const { return pos_ < line_.size() ? line_[pos_] : '\0'; }
  void skip_space() {
    while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_]))) ++pos_;
  }
  static std::optional<Failure> fail(size_t column, std::string message) {
    return Failure{int(column) + 1, std::move(message)};
  }

  // On false the cursor rests on the first non-space character, so after the last operand trailing
  // can spot leftovers, as in r0 r1, and report their column.
  bool expect_comma() {
    skip_space();
    if (peek() != ',') return false;
    ++pos_;
    skip_space();
    return true;
  }

  // Emits two parameters, the usage token and then the register. A plain dcl leaves the usage and
  // index bits zero. Suffix errors point at the mnemonic, because the split parts keep no
  // positions.
  std::optional<Failure> dcl(const std::vector<std::string>& parts, std::vector<uint32_t>& params) {
    uint32_t usage_token = tk::kParameterBit;
    bool sampler = false;
    if (parts.size() > 2) return fail(mnemonic_column_, "malformed dcl");
    if (parts.size() == 2) {
      const std::string& u = parts[1];
      if (u == "2d") { usage_token |= tk::kTexture2D << tk::kTextureTypeShift; sampler = true; }
      else if (u == "cube") { usage_token |= tk::kTextureCube << tk::kTextureTypeShift; sampler = true; }
      else if (u == "volume") { usage_token |= tk::kTextureVolume << tk::kTextureTypeShift; sampler = true; }
      else {
        // Splits off trailing digits: texcoord3 is usage texcoord with index 3, while normal alone
        // gets index 0.
        size_t digits = u.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(u[digits - 1]))) --digits;
        std::string name = u.substr(0, digits);
        const Usage* found = nullptr;
        for (const Usage& candidate : kUsages)
          if (name == candidate.name) found = &candidate;
        if (!found) return fail(mnemonic_column_, "unknown dcl usage '" + u + "'");
        unsigned index = digits < u.size() ? unsigned(std::atoi(u.c_str() + digits)) : 0;
        if (index > 15) return fail(mnemonic_column_, "usage index above 15");
        usage_token |= found->usage | (index << tk::kUsageIndexShift);
      }
    }
    skip_space();
    uint32_t reg;
    if (auto f = destination(0, 0, &reg)) return f;
    if (sampler && tk::register_type(reg) != tk::kSampler) return fail(mnemonic_column_, "dcl_2d needs a sampler register");
    params.push_back(usage_token);
    params.push_back(reg);
    return trailing();
  }

  std::optional<Failure> trailing() {
    skip_space();
    if (pos_ < line_.size()) return fail(pos_, "unexpected text after the operands");
    return std::nullopt;
  }

  // Emits the register and then the raw bits of each float, so 1.0 becomes 0x3F800000. There are
  // no defaults for missing values.
  std::optional<Failure> def(std::vector<uint32_t>& params) {
    skip_space();
    uint32_t reg;
    if (auto f = destination(0, 0, &reg)) return f;
    params.push_back(reg);
    for (int i = 0; i < 4; ++i) {
      if (!expect_comma()) return fail(pos_, "def needs four values");
      // strtof needs a terminated string, which a view is not, so the rest of the line is copied.
      // Parsing stops at the first character outside the number: 1.0f leaves the f, which the next
      // comma check or trailing refuses.
      std::string text(line_.substr(pos_));
      char* end = nullptr;
      float v = std::strtof(text.c_str(), &end);
      if (end == text.c_str()) return fail(pos_, "expected a number");
      pos_ += size_t(end - text.c_str());
      uint32_t bits;
      memcpy(&bits, &v, 4);
      params.push_back(bits);
    }
    return trailing();
  }

  // The first operand is coded as a destination, even for texkill, and the others as sources.
  // Their number is not compared with what the instruction takes, so mov r0 alone passes here.
  std::optional<Failure> operands(uint32_t result_modifier, uint32_t shift, std::vector<uint32_t>& params) {
    skip_space();
    uint32_t dst;
    if (auto f = destination(result_modifier, shift, &dst)) return f;
    params.push_back(dst);
    while (expect_comma()) {
      uint32_t src;
      if (auto f = source(&src)) return f;
      params.push_back(src);
    }
    return trailing();
  }

  // Register name and number: r0, v1, c[a0.x + 4], oPos, oD0, oT3, oC0, oDepth, a0, s0.
  std::optional<Failure> register_name(uint32_t* type, uint32_t* number, bool* relative) {
    size_t start = pos_;
    *relative = false;
    while (pos_ < line_.size() && std::isalpha(static_cast<unsigned char>(line_[pos_]))) ++pos_;
    std::string name = lower(line_.substr(start, pos_ - start));
    if (name.empty()) return fail(start, "expected a register");
    // At most five digits keeps atoi far from overflow; the limit of the register field is checked
    // after the call.
    auto read_number = [&](uint32_t* n) -> bool {
      size_t s = pos_;
      while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) ++pos_;
      if (s == pos_ || pos_ - s > 5) return false;
      *n = uint32_t(std::atoi(std::string(line_.substr(s, pos_ - s)).c_str()));
      return true;
    };
    // The fixed member is the number of a register whose name alone identifies it, such as oFog,
    // and -1 where digits must follow the name.
    struct Named { const char* name; uint32_t type; int fixed; };
    static const Named kNamed[] = {
        {"opos", tk::kRasterOut, 0}, {"ofog", tk::kRasterOut, 1}, {"opts", tk::kRasterOut, 2},
        {"odepth", tk::kDepthOut, 0}, {"r", tk::kTemp, -1}, {"v", tk::kInput, -1}, {"c", tk::kConst, -1},
        {"t", tk::kTexture, -1}, {"s", tk::kSampler, -1}, {"a", tk::kAddress, -1}, {"od", tk::kAttributeOut, -1},
        {"ot", tk::kTexcoordOut, -1}, {"oc", tk::kColorOut, -1},
    };
    for (const Named& n : kNamed) {
      if (name != n.name) continue;
      *type = n.type;
      if (n.fixed >= 0) {
        *number = uint32_t(n.fixed);
        return std::nullopt;
      }
      if (n.type == tk::kConst && peek() == '[') {
        ++pos_;
        if (auto f = relative_index(number)) return f;
        *relative = true;
        return std::nullopt;
      }
      if (!read_number(number)) return fail(pos_, "expected a register number after '" + name + "'");
      if (*number > tk::kRegisterNumberMask) return fail(start, "register number too large");
      return std::nullopt;
    }
    return fail(start, "unknown register '" + name + "'");
  }

  // c[a0.x], c[a0.x + n], c[n + a0.x]
  std::optional<Failure> relative_index(uint32_t* number) {
    *number = 0;
    bool seen_a0 = false;
    // Terms joined by + may come in any order and the numbers add up: c[2 + a0.x + 3] gives 5. A
    // plain c[3] is read to its bracket and then refused for lack of a0.x.
    for (;;) {
      skip_space();
      size_t start = pos_;
      if (std::isdigit(static_cast<unsigned char>(peek()))) {
        while (std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
        *number += uint32_t(std::atoi(std::string(line_.substr(start, pos_ - start)).c_str()));
        if (*number > tk::kRegisterNumberMask) return fail(start, "constant index too large");
      } else if (lower(line_.substr(pos_, 4)) == "a0.x") {
        if (seen_a0) return fail(start, "a0.x appears twice");
        seen_a0 = true;
        pos_ += 4;
      } else {
        return fail(start, "expected a0.x or a number in the constant index");
      }
      skip_space();
      if (peek() == '+') { ++pos_; continue; }
      if (peek() == ']') { ++pos_; break; }
      return fail(pos_, "expected '+' or ']'");
    }
    if (!seen_a0) return fail(pos_, "a relative constant index needs a0.x");
    return std::nullopt;
  }

  // Both naming sets map to 0 to 3. The -1 ends the mask and swizzle loops, also at the end of the
  // line, where peek returns zero.
  static int component(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
      case 'x': case 'r': return 0;
      case 'y': case 'g': return 1;
      case 'z': case 'b': return 2;
      case 'w': case 'a': return 3;
      default: return -1;
    }
  }

  // Builds a destination token. Without a mask all four components are written, 0xF; .xz sets bits
  // 0 and 2, which is 5. The rising order demanded below also rules out repeats such as .xx.
  std::optional<Failure> destination(uint32_t result_modifier, uint32_t shift, uint32_t* token) {
    uint32_t type = 0, number = 0;
    bool relative = false;
    if (auto f = register_name(&type, &number, &relative)) return f;
    if (relative) return fail(pos_, "a destination cannot be addressed relatively");
    uint32_t mask = 0xF;
    if (peek() == '.') {
      ++pos_;
      size_t start = pos_;
      mask = 0;
      int last = -1;
      while (component(peek()) >= 0) {
        int c = component(peek());
        if (c <= last) return fail(pos_, "write mask components must be in x, y, z, w order");
        last = c;
        mask |= 1u << c;
        ++pos_;
      }
      if (mask == 0) return fail(start, "expected a write mask");
    }
    *token = tk::register_bits(type, number) | (mask << tk::kWriteMaskShift) |
             (result_modifier << tk::kResultModifierShift) | (shift << tk::kShiftShift);
    return std::nullopt;
  }

  // The prefix is only remembered at first, since the token has a single modifier field and the
  // suffix that shares it comes later. Suffix and swizzle may follow the register in either order.
  std::optional<Failure> source(uint32_t* token) {
    bool negate = false, complement = false;
    if (peek() == '-') {
      negate = true;
      ++pos_;
      skip_space();
    } else if (peek() == '1') {
      size_t save = pos_;
      ++pos_;
      skip_space();
      if (peek() != '-') return fail(save, "expected a register");
      ++pos_;
      skip_space();
      complement = true;
    }
    uint32_t type = 0, number = 0;
    bool relative = false;
    if (auto f = register_name(&type, &number, &relative)) return f;
    uint32_t modifier = tk::kModNone;
    uint32_t swizzle = tk::kIdentitySwizzle;
    for (;;) {
      if (peek() == '_') {
        size_t start = pos_;
        ++pos_;
        while (std::isalnum(static_cast<unsigned char>(peek()))) ++pos_;
        std::string m = lower(line_.substr(start + 1, pos_ - start - 1));
        uint32_t value;
        if (m == "bias") value = tk::kModBias;
        else if (m == "bx2") value = tk::kModSign;
        else if (m == "x2") value = tk::kModX2;
        else if (m == "dz" || m == "db") value = tk::kModDz;
        else if (m == "dw" || m == "da") value = tk::kModDw;
        else if (m == "abs") value = tk::kModAbs;
        else return fail(start, "unknown source modifier '_" + m + "'");
        if (modifier != tk::kModNone) return fail(start, "only one source modifier is allowed");
        modifier = value;
      } else if (peek() == '.') {
        ++pos_;
        size_t start = pos_;
        int count = 0;
        int comps[4] = {0, 0, 0, 0};
        while (component(peek()) >= 0) {
          if (count == 4) return fail(pos_, "a swizzle has at most four components");
          comps[count++] = component(peek());
          ++pos_;
        }
        if (count == 0) return fail(start, "expected a swizzle");
        // The last component given fills the rest, so .x means xxxx and .xy means xyyy.
        for (int i = count; i < 4; ++i) comps[i] = comps[count - 1];
        swizzle = 0;
        // Two bits for each component, the first one lowest: .wzyx packs 3, 2, 1, 0 into 0x1B, and
        // .xy gives 0x54.
        for (int i = 0; i < 4; ++i) swizzle |= uint32_t(comps[i]) << (2 * i);
      } else {
        break;
      }
    }
    if (complement) {
      if (modifier != tk::kModNone) return fail(pos_, "1 - x takes no other modifier");
      modifier = tk::kModComplement;
    } else if (negate) {
      // Negation merges with the suffix into one code, so -t0_bias becomes kModBiasNeg. The dz and
      // dw forms have no merged code here and reach the default case.
      switch (modifier) {
        case tk::kModNone: modifier = tk::kModNeg; break;
        case tk::kModBias: modifier = tk::kModBiasNeg; break;
        case tk::kModSign: modifier = tk::kModSignNeg; break;
        case tk::kModX2: modifier = tk::kModX2Neg; break;
        case tk::kModAbs: modifier = tk::kModAbsNeg; break;
        default: return fail(pos_, "this modifier cannot be negated");
      }
    }
    *token = tk::register_bits(type, number) | (swizzle << tk::kSwizzleShift) |
             (modifier << tk::kSourceModifierShift) | (relative ? tk::kRelative : 0);
    return std::nullopt;
  }

  std::string_view line_;
  unsigned major_;
  // A 0-based offset into the line with its indentation still in place, which keeps reported
  // columns true to the source.
  size_t pos_ = 0;
  size_t mnemonic_column_ = 0;
};

// "vs_1_1", "ps_1_4", "ps_2_0".
bool parse_version(std::string_view word, bool* pixel, unsigned* major, unsigned* minor) {
  std::string w = lower(word);
  // With exactly six characters the major digit sits at index 3 and the minor at 5. Other digits
  // pass too, whether or not such a model exists.
  if (w.size() != 6 || (w.compare(0, 3, "vs_") != 0 && w.compare(0, 3, "ps_") != 0) || w[4] != '_') return false;
  if (!std::isdigit(static_cast<unsigned char>(w[3]))) return false;
  *pixel = w[0] == 'p';
  *major = unsigned(w[3] - '0');
  // The 2_x profile is encoded as minor version 1.
  if (w[5] == 'x' && *major == 2) *minor = 1;
  else if (std::isdigit(static_cast<unsigned char>(w[5]))) *minor = unsigned(w[5] - '0');
  else return false;
  return true;
}

}  // namespace

Result assemble(std::string_view source) {
  Result result;
  bool have_version = false, pixel = false;
  unsigned major = 0, minor = 0;
  int line_number = 0;
  size_t at = 0;
  // Drops the partial stream, so a failed result carries no tokens that could pass for a program.
  auto fail = [&](int column, const std::string& message) {
    result.ok = false;
    result.tokens.clear();
    result.line = line_number;
    result.column = column;
    result.error = "line " + std::to_string(line_number) + ", column " + std::to_string(column) + ": " + message;
    return result;
  };
  // The comparison lets an empty source through once, so line_number reaches 1 before the missing
  // version is reported.
  while (at <= source.size()) {
    size_t end = source.find('\n', at);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(at, end - at);
    at = end + 1;
    ++line_number;
    // Comments run from "//" or ";" to the end of the line.
    size_t comment = std::min(line.find("//"), line.find(';'));
    // npos is the largest size_t, so the minimum picks whichever marker comes first and stays npos
    // when there is neither.
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
      if (end == source.size()) break;
      continue;
    }
    if (!have_version) {
      size_t last = line.find_last_not_of(" \t");
      std::string_view word = line.substr(first, last - first + 1);
      if (!parse_version(word, &pixel, &major, &minor))
        return fail(int(first) + 1, "expected a version (vs_1_1, ps_1_1 ... ps_2_0) before the first instruction");
      result.tokens.push_back(platform::d3d9::shader::tokens::version(pixel, major, minor));
      have_version = true;
    } else {
      if (auto failure = LineAssembler(line, major).run(result.tokens)) return fail(failure->column, failure->message);
    }
    if (end == source.size()) break;
  }
  if (!have_version) return fail(1, "no version line");
  result.tokens.push_back(platform::d3d9::shader::tokens::kEnd);
  result.ok = true;
  return result;
}

}  // namespace shader_asm

// Direct3D 9 shader token format: bit fields, register types, opcodes and modifier codes,
// shared by the translator and the assembler in tools/.
#pragma once

#include <cstdint>

namespace platform::d3d9::shader::tokens {

// The upper half of a version token tells vertex from pixel shaders; major and minor fill the two
// low bytes.
constexpr uint32_t kVertexVersionBase = 0xFFFE0000u;
constexpr uint32_t kPixelVersionBase = 0xFFFF0000u;
constexpr uint32_t kEnd = 0x0000FFFFu;
constexpr uint32_t kCommentOpcode = 0xFFFEu;
constexpr uint32_t kPhaseOpcode = 0xFFFDu;

// version(true, 1, 4) gives 0xFFFF0104. Major and minor must each fit in a byte, as neither is
// masked.
constexpr uint32_t version(bool pixel, unsigned major, unsigned minor) {
  return (pixel ? kPixelVersionBase : kVertexVersionBase) | (major << 8) | minor;
}

// Instruction token.
constexpr uint32_t kOpcodeMask = 0xFFFFu;
constexpr unsigned kControlShift = 16;  // 8 bits: texld project/bias
constexpr uint32_t kControlMask = 0xFFu << kControlShift;
constexpr unsigned kLengthShift = 24;   // 4 bits, models 2.0 and up
constexpr uint32_t kLengthMask = 0xFu << kLengthShift;
constexpr uint32_t kPredicated = 1u << 28;
constexpr uint32_t kCoissue = 1u << 30;
// Set in parameter tokens and clear in instruction tokens, which is how the translator notices a
// missing or surplus operand. The raw floats of def are exempt.
constexpr uint32_t kParameterBit = 1u << 31;
constexpr unsigned kCommentLengthShift = 16;
// Counts the tokens that follow the comment token, not bytes, so one comment spans at most 32767
// of them.
constexpr uint32_t kCommentLengthMask = 0x7FFFu << kCommentLengthShift;

// texld controls.
constexpr uint32_t kTexldProject = 1;
constexpr uint32_t kTexldBias = 2;

// Parameter tokens.
constexpr uint32_t kRegisterNumberMask = 0x7FFu;
constexpr unsigned kTypeShift = 28;     // bits 28-30: low three bits of the type
constexpr unsigned kTypeShift2 = 11;    // bits 11-12: its two high bits
constexpr uint32_t kTypeMask = 7u << kTypeShift;
constexpr uint32_t kTypeMask2 = 3u << kTypeShift2;
constexpr uint32_t kRelative = 1u << 13;
constexpr unsigned kWriteMaskShift = 16;
constexpr uint32_t kWriteMaskBits = 0xFu << kWriteMaskShift;
constexpr unsigned kResultModifierShift = 20;
constexpr uint32_t kResultModifierMask = 0xFu << kResultModifierShift;
constexpr uint32_t kSaturate = 1, kPartialPrecision = 2, kCentroid = 4;
// A four-bit code that wraps for division: 1 to 3 mean times 2, 4 and 8, while 15, 14 and 13 mean
// a half, a quarter and an eighth.
constexpr unsigned kShiftShift = 24;
constexpr uint32_t kShiftMask = 0xFu << kShiftShift;
// Source tokens reuse bits 16-23, which hold the write mask and result modifier in destination
// tokens, so a token can be decoded only once its role is known.
constexpr unsigned kSwizzleShift = 16;
constexpr uint32_t kSwizzleMask = 0xFFu << kSwizzleShift;
constexpr uint32_t kIdentitySwizzle = 0xE4;  // x y z w, 2 bits per component
constexpr unsigned kSourceModifierShift = 24;
constexpr uint32_t kSourceModifierMask = 0xFu << kSourceModifierShift;

// dcl: usage token.
constexpr uint32_t kUsageMask = 0x1Fu;
constexpr unsigned kUsageIndexShift = 16;
constexpr uint32_t kUsageIndexMask = 0xFu << kUsageIndexShift;
constexpr unsigned kTextureTypeShift = 27;
constexpr uint32_t kTextureTypeMask = 0xFu << kTextureTypeShift;
constexpr uint32_t kTexture2D = 2, kTextureCube = 3, kTextureVolume = 4;

// Values from 8 up need the two high type bits. kAddress and kTexture share the value 3, so the
// shader kind decides which is meant.
enum RegisterType : uint32_t {
  kTemp = 0,
  kInput = 1,
  kConst = 2,
  kAddress = 3,  // vertex shaders: a0; pixel shaders: texture register tN
  kTexture = 3,
  kRasterOut = 4,  // oPos 0, oFog 1, oPts 2
  kAttributeOut = 5,  // oD0, oD1
  kTexcoordOut = 6,
  kConstInt = 7,
  kColorOut = 8,
  kDepthOut = 9,
  kSampler = 10,
  kConst2 = 11,
  kConst3 = 12,
  kConst4 = 13,
  kConstBool = 14,
  kLoop = 15,
  kTempFloat16 = 16,
  kMiscType = 17,
  kLabel = 18,
  kPredicate = 19,
};

// The translator also compares these by size, for example refusing anything above kModNeg in
// vs_1_1, so their order matters as well as their values.
enum SourceModifier : uint32_t {
  kModNone = 0,
  kModNeg = 1,
  kModBias = 2,
  kModBiasNeg = 3,
  kModSign = 4,     // _bx2
  kModSignNeg = 5,
  kModComplement = 6,  // 1 - x
  kModX2 = 7,
  kModX2Neg = 8,
  kModDz = 9,
  kModDw = 10,
  kModAbs = 11,
  kModAbsNeg = 12,
  kModNot = 13,
};

// The comment and phase opcodes lie far outside this range and have constants of their own above.
enum Opcode : uint32_t {
  kNop = 0, kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kRcp = 6, kRsq = 7, kDp3 = 8,
  kDp4 = 9, kMin = 10, kMax = 11, kSlt = 12, kSge = 13, kExp = 14, kLog = 15, kLit = 16,
  kDst = 17, kLrp = 18, kFrc = 19, kM4x4 = 20, kM4x3 = 21, kM3x4 = 22, kM3x3 = 23, kM3x2 = 24,
  kCall = 25, kCallnz = 26, kLoopOp = 27, kRet = 28, kEndloop = 29, kLabelOp = 30, kDcl = 31,
  kPow = 32, kCrs = 33, kSgn = 34, kAbs = 35, kNrm = 36, kSincos = 37, kRep = 38, kEndrep = 39,
  kIf = 40, kIfc = 41, kElse = 42, kEndif = 43, kBreak = 44, kBreakc = 45, kMova = 46,
  kDefb = 47, kDefi = 48,
  kTexcoord = 64, kTexkill = 65, kTex = 66, kTexbem = 67, kTexbeml = 68, kTexreg2ar = 69,
  kTexreg2gb = 70, kTexm3x2pad = 71, kTexm3x2tex = 72, kTexm3x3pad = 73, kTexm3x3tex = 74,
  kReserved0 = 75, kTexm3x3spec = 76, kTexm3x3vspec = 77, kExpp = 78, kLogp = 79, kCnd = 80,
  kDef = 81, kTexreg2rgb = 82, kTexdp3tex = 83, kTexm3x2depth = 84, kTexdp3 = 85, kTexm3x3 = 86,
  kTexdepth = 87, kCmp = 88, kBem = 89, kDp2add = 90,
};

// D3DDECLUSAGE values dcl names.
enum Usage : uint32_t {
  kUsagePosition = 0, kUsageBlendWeight = 1, kUsageBlendIndices = 2, kUsageNormal = 3,
  kUsagePsize = 4, kUsageTexcoord = 5, kUsageTangent = 6, kUsageBinormal = 7,
  kUsageTessFactor = 8, kUsagePositionT = 9, kUsageColor = 10, kUsageFog = 11, kUsageDepth = 12,
  kUsageSample = 13,
};

// The high bits move down by 8, so bit 11 lands on bit 3. For a sampler, the low field holds 2 and
// the high field 1, giving 8 | 2 = 10.
constexpr uint32_t register_type(uint32_t token) {
  return ((token & kTypeMask) >> kTypeShift) | ((token & kTypeMask2) >> (kTypeShift2 - 3));
}
// The inverse of register_type: type 10 and number 3 give 0xA0000803. A number above 0x7FF loses
// its upper bits.
constexpr uint32_t register_bits(uint32_t type, uint32_t number) {
  return kParameterBit | ((type & 7u) << kTypeShift) | (((type >> 3) & 3u) << kTypeShift2) |
         (number & kRegisterNumberMask);
}

}  // namespace platform::d3d9::shader::tokens

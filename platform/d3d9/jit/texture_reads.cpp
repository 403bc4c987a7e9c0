/*
 * Reduces the context's sampler states to a cache key, visiting only the samplers the program
 * uses, so that states of other stages cannot split the cache.
 */
#include "platform/d3d9/jit/texture_reads.h"

namespace platform::d3d9::jit {
namespace {

// Wrapped over a power of two (a mask) or clamped: the addressing the routine's code does.
bool plain_axis(uint8_t mode, int n, bool* clamp) {
  *clamp = mode == D3DTADDRESS_CLAMP;
  // 64 & 63 is 0, so size 64 wraps by mask; 48 & 47 is 32, so 48 does not. Clamping takes any
  // size.
  return *clamp || (mode == D3DTADDRESS_WRAP && n > 0 && (n & (n - 1)) == 0);
}

}  // namespace

TextureReads texture_reads(const shader::Translated& code, const shader::PixelContext& context) {
  TextureReads reads;
  for (unsigned used = code.info.samplers_used; used; used &= used - 1) {
    const int s = __builtin_ctz(used);
    StageRead& r = reads.stage[s];
    if (s < 8 && context.stage[s].projected) r.divisor = int8_t(context.stage[s].projected_component & 3);
    if (!context.sampler) {
      r.kind = StageRead::kNoSampler;
      continue;
    }
    if (s >= 8 || !(context.one_level & (1u << s))) continue;
    const shader::LevelRead& read = context.levels[s];
    const LevelSampler& L = read.level;
    if (read.srgb || L.border_mode || !plain_axis(L.address_u, L.w, &r.clamp_u) ||
        !plain_axis(L.address_v, L.h, &r.clamp_v)) {
      // The u axis may have set its flag before v failed; left set, it would make otherwise equal
      // call reads compare as different keys.
      r.clamp_u = r.clamp_v = false;
      continue;
    }
    r.kind = StageRead::kInline;
    r.linear = read.linear;
    r.alpha_one = L.alpha_one;
  }
  return reads;
}

}  // namespace platform::d3d9::jit

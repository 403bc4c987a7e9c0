// Constants of eight equal 32-bit lanes for an emitted routine: each is addressed
// rip-relative as the code asks for it and laid out, 32-byte aligned, after the code.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include <xbyak/xbyak.h>

namespace platform::d3d9::jit {

class LaneConstants {
 public:
  explicit LaneConstants(Xbyak::CodeGenerator& code) : code_(code) {}

  Xbyak::Address bits(uint32_t b) { return code_.ptr[code_.rip + labels_[b]]; }
  Xbyak::Address of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return bits(b);
  }
  // After the routine's last instruction.
  void emit() {
    code_.align(32);
    for (auto& [b, label] : labels_) {
      code_.L(label);
      for (int l = 0; l < 8; ++l) code_.dd(b);
    }
  }

 private:
  Xbyak::CodeGenerator& code_;
  std::map<uint32_t, Xbyak::Label> labels_;  // nodes stay put: labels must not move
};

}  // namespace platform::d3d9::jit

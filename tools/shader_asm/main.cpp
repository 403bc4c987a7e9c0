// shader_asm INPUT OUTPUT: assembles shader assembly text into a little-endian token stream.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/shader_asm/assembler.h"

int main(int argc, char** argv) {
  // Exit status 2 marks wrong usage; 1 marks a failed read, assembly or write.
  if (argc != 3) {
    std::fprintf(stderr, "usage: shader_asm INPUT.asm OUTPUT.bin\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  shader_asm::Result result = shader_asm::assemble(text);
  if (!result.ok) {
    std::fprintf(stderr, "%s: %s\n", argv[1], result.error.c_str());
    return 1;
  }
  // Opened only after assembly has succeeded, so a source with errors leaves an existing output
  // file untouched.
  std::ofstream out(argv[2], std::ios::binary);
  for (uint32_t token : result.tokens) {
    // Splitting by shifts fixes the byte order whatever the host uses: 0x0000FFFF is written as FF
    // FF 00 00.
    unsigned char bytes[4] = {static_cast<unsigned char>(token), static_cast<unsigned char>(token >> 8),
                              static_cast<unsigned char>(token >> 16), static_cast<unsigned char>(token >> 24)};
    out.write(reinterpret_cast<const char*>(bytes), 4);
  }
  // Stream errors stick, so this one test also catches a failed open.
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}

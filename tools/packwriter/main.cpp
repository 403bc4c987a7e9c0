// Builds a data pack from a production source: qv_pack_build <source> <out.pack> [NAME=VALUE...]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/packwriter/production_source.h"

// Exit status 2 means a malformed command line; 1 means the source could not be read, the pack
// could not be built or the output could not be written.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <source> <out.pack> [NAME=VALUE...]\n", argv[0]);
    return 2;
  }
  std::map<std::string, std::string> variables;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "not NAME=VALUE: %s\n", argv[i]);
      return 2;
    }
    // Only the first '=' splits, so A=B=C sets A to "B=C"; a NAME given twice keeps its last
    // value.
    variables[arg.substr(0, eq)] = arg.substr(eq + 1);
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    // The whole pack is built in memory before the output is opened, so a source that fails to
    // parse or write leaves an existing file at that path untouched.
    std::vector<uint8_t> pack = packwriter::write_production(packwriter::parse_production(source, variables, argv[1]));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

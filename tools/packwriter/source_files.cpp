/*
 * Resolves a file name against the folder of the file that mentions it, and loads a file whole as
 * raw bytes.
 */
#include "tools/packwriter/source_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace packwriter {

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string path_in_folder(const std::string& folder, const std::string& name) {
  // Plain joining works because folder_of keeps the final slash or returns an empty string.
  return !name.empty() && name.front() == '/' ? name : folder + name;
}

std::vector<uint8_t> read_source_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace packwriter

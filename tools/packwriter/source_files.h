// Files a production source names: found from the naming file's folder and read whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packwriter {

// The folder part of a path with its final slash ("" for a bare file name).
std::string folder_of(const std::string& path);
// A name as a source line gives it: an absolute path as it stands, else from `folder`.
std::string path_in_folder(const std::string& folder, const std::string& name);
// The file's bytes; throws std::runtime_error "cannot read PATH".
std::vector<uint8_t> read_source_file(const std::string& path);

}  // namespace packwriter

// Flexible vertex format codes as vertex elements of one stream.
#pragma once

#include <d3d9.h>

#include <vector>

namespace platform::d3d9 {

struct FvfLayout {
  std::vector<D3DVERTEXELEMENT9> elements;  // all in stream 0
  UINT stride = 0;
  bool has_position = false;
  bool pretransformed = false;  // XYZRHW
};

// False for codes Direct3D 9 rejects (reserved bits, blend weights, more than 8 sets).
bool describe_fvf(DWORD fvf, FvfLayout* out);

// Bytes per vertex of one declaration type.
UINT declaration_type_size(BYTE type);

}  // namespace platform::d3d9

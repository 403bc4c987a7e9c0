/*
 * Turns a flexible vertex format code into a list of vertex elements with offsets and a stride.
 * The elements are added in the fixed order in which such a vertex lies in memory, and
 * declaration_type_size moves the running offset on after each one, so the order of the checks is
 * the layout.
 */
#include "platform/d3d9/fvf.h"

namespace platform::d3d9 {

// An unknown type has size 0, so it would not advance an offset.
UINT declaration_type_size(BYTE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
      return 4;
    case D3DDECLTYPE_FLOAT2:
      return 8;
    case D3DDECLTYPE_FLOAT3:
      return 12;
    case D3DDECLTYPE_FLOAT4:
      return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
      return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
      return 8;
    default:
      return 0;
  }
}

bool describe_fvf(DWORD fvf, FvfLayout* out) {
  FvfLayout l;
  if (fvf & (D3DFVF_RESERVED0 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) return false;
  DWORD position = fvf & D3DFVF_POSITION_MASK;
  WORD offset = 0;
  // Position, diffuse and one 2D set get offsets 0, 12 and 16, and the stride ends at 24.
  auto add = [&](BYTE type, BYTE usage, BYTE index) {
    l.elements.push_back(D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
    offset = WORD(offset + declaration_type_size(type));
  };
  if (position == D3DFVF_XYZ) {
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
  } else if (position == D3DFVF_XYZRHW) {
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    l.pretransformed = true;
  } else if (position == D3DFVF_XYZW) {
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
  } else if (position != 0) {
    return false;  // blend weights: no vertex blending in this device
  }
  l.has_position = position != 0;
  if (fvf & D3DFVF_NORMAL) {
    // Screen-space vertices are not lit, so a normal beside XYZRHW is rejected.
    if (l.pretransformed) return false;
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  }
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets > 8) return false;
  for (DWORD i = 0; i < sets; ++i) {
    // The two-bit size codes start at bit 16 and are not in order of size: 0 means two floats and
    // 3 means one.
    static const BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
    add(kTypes[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, BYTE(i));
  }
  // Size bits of sets beyond the count must be clear.
  for (DWORD i = sets; i < 8; ++i)
    if ((fvf >> (16 + 2 * i)) & 3) return false;
  l.stride = offset;
  // out is untouched on failure and may be null when just validity matters.
  if (out) *out = std::move(l);
  return true;
}

}  // namespace platform::d3d9

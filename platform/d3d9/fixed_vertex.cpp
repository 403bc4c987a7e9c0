// Fixed-function vertex processing, and the element fetch every vertex stage uses.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/fixed_function.h"

namespace platform::d3d9 {

namespace {

// Rebuilds the half's bits as a float. Rebiasing the exponent adds 112 (127 - 15), so the half
// 0x3C00, exponent 15, becomes exponent 127, which is 1.0.
float half_to_float(uint16_t h) {
  uint32_t sign = uint32_t(h >> 15) << 31, exp = (h >> 10) & 0x1F, man = h & 0x3FF;
  uint32_t bits;
  if (exp == 0) {
    if (man == 0) {
      bits = sign;
    } else {
      // A subnormal half has no implicit leading one, so the mantissa shifts left until bit 10 is
      // set, and each shift after the first lowers the exponent by one. For man = 1 the loop ends
      // with e = 9 and exponent 103, which is 2^-24, the smallest half.
      int e = -1;
      do {
        ++e;
        man <<= 1;
      } while (!(man & 0x400));
      bits = sign | uint32_t(127 - 15 - e) << 23 | (man & 0x3FF) << 13;
    }
  } else if (exp == 31) {
    // Infinity has man 0 here. A NaN keeps its mantissa bits and so stays a NaN.
    bits = sign | 0x7F800000u | man << 13;
  } else {
    bits = sign | (exp + 112) << 23 | man << 13;
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Row vector times matrix, so row 3 holds the translation and counts only as far as v[3] is
// nonzero. The out array must not overlap v, since v is read again for every column.
inline void transform(const float v[4], const D3DMATRIX& m, float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = v[0] * m.m[0][c] + v[1] * m.m[1][c] + v[2] * m.m[2][c] + v[3] * m.m[3][c];
}

// Written so that a NaN fails the first comparison and gives 0.
inline float sat(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Coordinate sets no stage reads hold (0, 0, 0, 1).
const float kUnusedSets[kStages][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                       {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};

// A D3DCOLOR in memory (bytes B, G, R, A) as r, g, b, a in 0..1.
inline void unpack_color(const uint8_t* c, float out[4]) {
  out[0] = float(c[2]) / 255.0f;
  out[1] = float(c[1]) / 255.0f;
  out[2] = float(c[0]) / 255.0f;
  out[3] = float(c[3]) / 255.0f;
}

// fetch_element with the common types inline.
inline void fetch(const StreamElement& e, uint32_t vertex, float out[4]) {
  // A null stream or a vertex past the end skips the shortcuts and falls through to fetch_element,
  // which supplies (0, 0, 0, 1). Both paths must give the same values for the types handled here.
  if (e.base && vertex < e.vertex_count) {
    const uint8_t* p = e.base + size_t(vertex) * e.stride;
    switch (e.type) {
      case D3DDECLTYPE_FLOAT4:
        std::memcpy(out, p, 16);
        return;
      case D3DDECLTYPE_FLOAT3:
        std::memcpy(out, p, 12);
        out[3] = 1.0f;
        return;
      case D3DDECLTYPE_FLOAT2:
        std::memcpy(out, p, 8);
        out[2] = 0.0f;
        out[3] = 1.0f;
        return;
      default:
        break;
    }
    if (e.type == D3DDECLTYPE_D3DCOLOR) {
      unpack_color(p, out);
      return;
    }
  }
  fetch_element(e, vertex, out);
}

// Components a coordinate set of this element's type gives (2 without an element).
int components(const StreamElement* e) {
  if (!e) return 2;
  switch (e->type) {
    case D3DDECLTYPE_FLOAT1:
      return 1;
    case D3DDECLTYPE_FLOAT3:
      return 3;
    case D3DDECLTYPE_FLOAT4:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_FLOAT16_4:
      return 4;
    default:
      return 2;
  }
}

// A stage's coordinates c (comps of them meaningful) through its texture transform, which
// screen-space vertices do not take.
void finish_coordinates(const FixedVertexStage::Setup& setup, int st, const float c[4], int comps, bool screen_space,
                        float t[4]) {
  const DWORD flags = setup.transform_flags[st];
  // The low byte is the component count. D3DTTFF_PROJECTED lies above it and is tested separately.
  const DWORD count_flag = flags & 0xFF;
  if (!screen_space && count_flag >= D3DTTFF_COUNT1 && count_flag <= D3DTTFF_COUNT4) {
    // The coordinate enters as four components: the one after the last present is 1.
    float in4[4] = {0, 0, 0, 0};
    for (int j = 0; j < comps && j < 4; ++j) in4[j] = c[j];
    // With two components the input is (u, v, 1, 0), so row 2 of the texture matrix acts as the
    // translation, not row 3. With three it is (x, y, z, 1) and row 3 does.
    if (comps < 4) in4[comps] = 1.0f;
    float r[4];
    transform(in4, setup.texture[st], r);
    // Components past the count are reset instead of taken from the matrix product: a count of 2
    // gives (r0, r1, 0, 1), and the w of 1 makes a later divide harmless.
    for (int j = 0; j < 4; ++j) t[j] = j < int(count_flag) ? r[j] : (j == 3 ? 1.0f : 0.0f);
  } else {
    std::memcpy(t, c, 16);
    // Projected without a count divides by the last coordinate the vertex has: the
    // rasterizer divides by w.
    if ((flags & D3DTTFF_PROJECTED) && count_flag == 0 && comps >= 1 && comps <= 4) t[3] = c[comps - 1];
  }
}

// Screen-space vertices: no transform, lighting or vertex fog, and every coordinate set
// passes through, so what each stage reads is decided once for all vertices.
void process_pretransformed(const FixedVertexStage::Setup& s, const StreamElement* pos, const StreamElement* diffuse,
                            const StreamElement* specular, const StreamElement* const* sets, uint32_t first,
                            uint32_t count, ClipVertex* out) {
  // One stage's source, resolved before the vertex loop. A null element means the stage reads (0,
  // 0, 0, 1).
  struct Coordinates {
    int stage;
    const StreamElement* element;
    int comps;
  };
  Coordinates used[kStages];
  int n_used = 0;
  // Each round clears the lowest set bit, so a mask of binary 101 visits stages 0 and 2. The mask
  // may hold bits only below kStages, the size of the used array.
  for (unsigned used_bits = s.stages_used; used_bits; used_bits &= used_bits - 1) {
    int st = __builtin_ctz(used_bits);
    // Only the set index in the low half matters here. The generation mode in the high half has no
    // effect on screen-space vertices.
    DWORD index = s.texcoord_index[st] & 0xFFFF;
    const StreamElement* e = index < kStages ? sets[index] : nullptr;
    used[n_used++] = Coordinates{st, e, components(e)};
  }
  auto coordinates = [&](uint32_t vi, ClipVertex& o) {
    // Every set is written for each vertex, so nothing left in the caller's buffer shows through
    // for stages outside the mask.
    std::memcpy(o.tex, kUnusedSets, sizeof kUnusedSets);
    for (int u = 0; u < n_used; ++u) {
      float c[4] = {0, 0, 0, 1};
      if (used[u].element) fetch(*used[u].element, vi, c);
      finish_coordinates(s, used[u].stage, c, used[u].comps, true, o.tex[used[u].stage]);
    }
  };
  // Float positions and byte colours of vertices all inside their streams: read straight
  // (colours of bytes need no clamping).
  auto direct = [&](const StreamElement* e, BYTE type) {
    // The sum is taken in 64 bits because it could wrap in 32: first 0xFFFFFFFF with count 2 would
    // come to 1 and pass the test. Passing it lets the loop below read without a check per vertex.
    return e && e->base && e->type == type && uint64_t(first) + count <= e->vertex_count;
  };
  if (direct(pos, D3DDECLTYPE_FLOAT4) && (!diffuse || direct(diffuse, D3DDECLTYPE_D3DCOLOR)) &&
      (!specular || direct(specular, D3DDECLTYPE_D3DCOLOR))) {
    auto color = [&](const StreamElement& e, uint32_t vi, float out[4]) {
      unpack_color(e.base + size_t(vi) * e.stride, out);
    };
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t vi = first + k;
      ClipVertex& o = out[k];
      // The four floats go out exactly as stored, with no matrix and no divide.
      std::memcpy(o.pos, pos->base + size_t(vi) * pos->stride, 16);
      if (diffuse) {
        color(*diffuse, vi, o.diffuse);
      } else {
        o.diffuse[0] = o.diffuse[1] = o.diffuse[2] = o.diffuse[3] = 1.0f;
      }
      if (specular) {
        color(*specular, vi, o.specular);
      } else {
        o.specular[0] = o.specular[1] = o.specular[2] = o.specular[3] = 0.0f;
      }
      // Without a specular element this is 0, from the default just stored.
      o.fog = o.specular[3];
      coordinates(vi, o);
    }
    return;
  }
  // The general path, for other element types or ranges that run past a stream's end.
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t vi = first + k;
    ClipVertex& o = out[k];
    float p[4] = {0, 0, 0, 1};
    if (pos) fetch(*pos, vi, p);
    std::memcpy(o.pos, p, 16);
    // These defaults apply only when the element is absent. If it exists but the vertex is past
    // its stream, fetch overwrites them with (0, 0, 0, 1).
    float dif[4] = {1, 1, 1, 1}, spec[4] = {0, 0, 0, 0};
    if (diffuse) fetch(*diffuse, vi, dif);
    if (specular) fetch(*specular, vi, spec);
    for (int c = 0; c < 4; ++c) {
      o.diffuse[c] = sat(dif[c]);
      o.specular[c] = sat(spec[c]);
    }
    o.fog = o.specular[3];
    coordinates(vi, o);
  }
}

}  // namespace

// The defaults are written first and each type overwrites just the components it has, so a SHORT2
// of 3 and -4 comes out as (3, -4, 0, 1). Null streams, vertices past the end and types not listed
// keep (0, 0, 0, 1).
void fetch_element(const StreamElement& e, uint32_t vertex, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (!e.base || vertex >= e.vertex_count) return;
  const uint8_t* p = e.base + size_t(vertex) * e.stride;
  // The readers copy bytes instead of casting the pointer, since offsets and strides need not be
  // aligned for the type.
  auto f32 = [&](int i) {
    float f;
    std::memcpy(&f, p + 4 * i, 4);
    return f;
  };
  auto i16 = [&](int i) {
    int16_t v;
    std::memcpy(&v, p + 2 * i, 2);
    return v;
  };
  auto u16 = [&](int i) {
    uint16_t v;
    std::memcpy(&v, p + 2 * i, 2);
    return v;
  };
  switch (e.type) {
    // Cases run from the widest type down, each adding its last component and falling into the
    // next smaller one.
    case D3DDECLTYPE_FLOAT4:
      out[3] = f32(3);
      [[fallthrough]];
    case D3DDECLTYPE_FLOAT3:
      out[2] = f32(2);
      [[fallthrough]];
    case D3DDECLTYPE_FLOAT2:
      out[1] = f32(1);
      [[fallthrough]];
    case D3DDECLTYPE_FLOAT1:
      out[0] = f32(0);
      break;
    case D3DDECLTYPE_D3DCOLOR:
      unpack_color(p, out);
      break;
    // Values stay unscaled, so a byte of 255 reads as 255.0. Unlike D3DCOLOR, the bytes keep their
    // memory order.
    case D3DDECLTYPE_UBYTE4:
      for (int i = 0; i < 4; ++i) out[i] = float(p[i]);
      break;
    case D3DDECLTYPE_UBYTE4N:
      for (int i = 0; i < 4; ++i) out[i] = float(p[i]) / 255.0f;
      break;
    case D3DDECLTYPE_SHORT2:
      out[0] = float(i16(0));
      out[1] = float(i16(1));
      break;
    case D3DDECLTYPE_SHORT4:
      for (int i = 0; i < 4; ++i) out[i] = float(i16(i));
      break;
    case D3DDECLTYPE_SHORT2N:
      // The clamp matters for one value: -32768 / 32767 is slightly below -1.
      out[0] = std::max(-1.0f, float(i16(0)) / 32767.0f);
      out[1] = std::max(-1.0f, float(i16(1)) / 32767.0f);
      break;
    case D3DDECLTYPE_SHORT4N:
      for (int i = 0; i < 4; ++i) out[i] = std::max(-1.0f, float(i16(i)) / 32767.0f);
      break;
    case D3DDECLTYPE_USHORT2N:
      out[0] = float(u16(0)) / 65535.0f;
      out[1] = float(u16(1)) / 65535.0f;
      break;
    case D3DDECLTYPE_USHORT4N:
      for (int i = 0; i < 4; ++i) out[i] = float(u16(i)) / 65535.0f;
      break;
    case D3DDECLTYPE_UDEC3: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      // Three unsigned 10-bit fields from the low bits up, each 0 to 1023 and not normalized. The
      // top two bits are ignored.
      out[0] = float(v & 0x3FF);
      out[1] = float((v >> 10) & 0x3FF);
      out[2] = float((v >> 20) & 0x3FF);
      break;
    }
    case D3DDECLTYPE_DEC3N: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      for (int i = 0; i < 3; ++i) {
        int32_t c = int32_t((v >> (10 * i)) & 0x3FF);
        // Sign-extends the 10-bit field: 0x3FF becomes 1023 - 1024 = -1. The lowest value, -512,
        // would give just under -1 after the division, hence the clamp.
        if (c & 0x200) c -= 0x400;
        out[i] = std::max(-1.0f, float(c) / 511.0f);
      }
      break;
    }
    case D3DDECLTYPE_FLOAT16_2:
      out[0] = half_to_float(u16(0));
      out[1] = half_to_float(u16(1));
      break;
    case D3DDECLTYPE_FLOAT16_4:
      for (int i = 0; i < 4; ++i) out[i] = half_to_float(u16(i));
      break;
    default:
      break;
  }
}

void FixedVertexStage::process(const VertexInput& in, uint32_t first, uint32_t count, ClipVertex* out) const {
  const Setup& s = setup_;
  // The first element of each usage the stage reads, in one pass over the input.
  const StreamElement *position = nullptr, *position_t = nullptr, *normal = nullptr, *diffuse = nullptr,
                      *specular = nullptr;
  const StreamElement* sets[kStages] = {};
  for (const StreamElement& e : in.elements) {
    // The first matching element wins and later duplicates are ignored. The slots point into
    // in.elements, which must stay unchanged during the call.
    auto take = [&](const StreamElement*& slot) {
      if (!slot) slot = &e;
    };
    switch (e.usage) {
      case D3DDECLUSAGE_POSITION:
        if (e.usage_index == 0) take(position);
        break;
      case D3DDECLUSAGE_POSITIONT:
        if (e.usage_index == 0) take(position_t);
        break;
      case D3DDECLUSAGE_NORMAL:
        if (e.usage_index == 0) take(normal);
        break;
      case D3DDECLUSAGE_COLOR:
        if (e.usage_index == 0) take(diffuse);
        if (e.usage_index == 1) take(specular);
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (e.usage_index < kStages) take(sets[e.usage_index]);
        break;
      default:
        break;
    }
  }
  const StreamElement* pos = in.pretransformed ? position_t : position;
  // An input not flagged as pretransformed but holding only a POSITIONT element is still treated
  // as screen-space. A flagged input never falls back to POSITION.
  if (!pos && !in.pretransformed) pos = position_t;
  bool pretransformed = in.pretransformed || (pos && pos->usage == D3DDECLUSAGE_POSITIONT);
  if (pretransformed) {
    process_pretransformed(s, pos, diffuse, specular, sets, first, count, out);
    return;
  }
  int set_components[kStages];
  for (int i = 0; i < kStages; ++i) set_components[i] = components(sets[i]);
  bool lit = s.lighting;
  // Code that reads eye must make sure this flag covers it, because eye otherwise stays at (0, 0,
  // 0, 1). Fog distance and generated coordinates depend on it.
  bool need_eye = lit || s.vertex_fog;
  for (int st = 0; st < kStages; ++st)
    if ((s.stages_used & (1u << st)) && (s.texcoord_index[st] & 0xFFFF0000u)) need_eye = true;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t vi = first + k;
    ClipVertex& o = out[k];
    float p[4] = {0, 0, 0, 1};
    if (pos) fetch(*pos, vi, p);
    // Any w in the stream is dropped, so the matrix translation always applies in full.
    p[3] = 1.0f;
    transform(p, s.world_view_projection, o.pos);
    float dif[4] = {1, 1, 1, 1}, spec[4] = {0, 0, 0, 0};
    if (diffuse) fetch(*diffuse, vi, dif);
    if (specular) fetch(*specular, vi, spec);

    float eye[4] = {0, 0, 0, 1};
    if (need_eye) {
      float pp[4] = {p[0], p[1], p[2], 1.0f};
      transform(pp, s.world_view, eye);
    }

    if (lit) {
      // No lights: diffuse = emissive + ambient source x ambient; specular 0.
      auto source = [&](DWORD which, int c) -> float {
        // A colour source whose element is absent falls through to zero, not to the white default
        // in dif.
        if (s.color_vertex && which == D3DMCS_COLOR1 && diffuse) return dif[c];
        if (s.color_vertex && which == D3DMCS_COLOR2 && specular) return spec[c];
        return 0.0f;  // the material, all zero
      };
      float lit_color[4];
      for (int c = 0; c < 3; ++c)
        lit_color[c] = sat(source(s.emissive_source, c) + source(s.ambient_source, c) * s.ambient[c]);
      lit_color[3] = sat(source(s.diffuse_source, 3));
      // Lighting clears the specular colour but keeps its alpha, because without a vertex fog mode
      // the fog factor is read from it below.
      float fog_alpha = spec[3];
      std::memcpy(o.diffuse, lit_color, 16);
      o.specular[0] = o.specular[1] = o.specular[2] = 0.0f;
      o.specular[3] = fog_alpha;
    } else {
      for (int c = 0; c < 4; ++c) {
        o.diffuse[c] = sat(dif[c]);
        o.specular[c] = sat(spec[c]);
      }
    }

    // Fog factor: from the vertex fog mode, or the specular alpha.
    if (s.vertex_fog) {
      // For an eye position of (3, 0, 4) the range distance is 5 and the plain depth is 4.
      float d = s.range_fog ? std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]) : std::fabs(eye[2]);
      // Stays 1 when no known mode matches. In linear mode with start 10 and end 20, a distance of
      // 15 gives 0.5 and 25 gives -0.5, which the later clamp turns into 0. Equal start and end
      // make a step at that distance, avoiding a division by zero.
      float f = 1.0f;
      if (s.fog_mode == D3DFOG_LINEAR)
        f = s.fog_end == s.fog_start ? (d < s.fog_end ? 1.0f : 0.0f) : (s.fog_end - d) / (s.fog_end - s.fog_start);
      else if (s.fog_mode == D3DFOG_EXP)
        f = std::exp(-(d * s.fog_density));
      else if (s.fog_mode == D3DFOG_EXP2)
        f = std::exp(-((d * s.fog_density) * (d * s.fog_density)));
      o.fog = sat(f);
    } else {
      o.fog = o.specular[3];
    }

    std::memcpy(o.tex, kUnusedSets, sizeof kUnusedSets);
    for (unsigned used_bits = s.stages_used; used_bits; used_bits &= used_bits - 1) {
      int st = __builtin_ctz(used_bits);
      float* t = o.tex[st];
      // The low half selects a coordinate set and the high half a generation mode. A generated
      // coordinate ignores the index.
      DWORD index = s.texcoord_index[st] & 0xFFFF, gen = s.texcoord_index[st] & 0xFFFF0000u;
      float c[4] = {0, 0, 0, 1};
      int comps = 2;
      if (gen == D3DTSS_TCI_PASSTHRU) {
        const StreamElement* e = index < kStages ? sets[index] : nullptr;
        if (e) fetch(*e, vi, c);
        comps = index < kStages ? set_components[index] : 2;
      } else {
        // The fourth component is never used: a normal is a direction, so the translation row is
        // left out. Without a normal element, vn stays zero.
        float n[4] = {0, 0, 0, 0}, vn[3] = {0, 0, 0};
        if (normal) fetch(*normal, vi, n);
        for (int j = 0; j < 3; ++j)
          vn[j] = n[0] * s.world_view.m[0][j] + n[1] * s.world_view.m[1][j] + n[2] * s.world_view.m[2][j];
        // Only a camera-space normal with normalization off keeps its length. The reflection below
        // needs a unit normal.
        if (s.normalize_normals || gen != D3DTSS_TCI_CAMERASPACENORMAL) {
          float len = std::sqrt(vn[0] * vn[0] + vn[1] * vn[1] + vn[2] * vn[2]);
          // A zero normal is left as it is, which avoids dividing by zero.
          if (len > 0)
            for (float& x : vn) x /= len;
        }
        comps = 3;
        if (gen == D3DTSS_TCI_CAMERASPACENORMAL) {
          c[0] = vn[0], c[1] = vn[1], c[2] = vn[2];
        } else if (gen == D3DTSS_TCI_CAMERASPACEPOSITION) {
          c[0] = eye[0], c[1] = eye[1], c[2] = eye[2];
        } else {
          // The unit vector from the vertex toward the viewer. Without a local viewer it is the
          // same for every vertex, and a vertex exactly at the eye keeps it too.
          float e[3] = {0, 0, -1};
          if (s.local_viewer) {
            float len = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
            if (len > 0) e[0] = -eye[0] / len, e[1] = -eye[1] / len, e[2] = -eye[2] / len;
          }
          float en = e[0] * vn[0] + e[1] * vn[1] + e[2] * vn[2];
          // Mirrors e about the normal as 2(e.n)n - e. With e = (0, 0, -1) and n = (0.6, 0, -0.8),
          // en is 0.8 and r is (0.96, 0, -0.28), again of unit length.
          float r[3] = {2 * en * vn[0] - e[0], 2 * en * vn[1] - e[1], 2 * en * vn[2] - e[2]};
          if (gen == D3DTSS_TCI_SPHEREMAP) {
            // For r = (1, 0, 0), m is about 2.83 and the result is (0.854, 0.5). m is zero when r
            // is (0, 0, -1), and the coordinates are then set to 0.5 without dividing.
            float m = 2.0f * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
            c[0] = m > 0 ? r[0] / m + 0.5f : 0.5f;
            c[1] = m > 0 ? -r[1] / m + 0.5f : 0.5f;
            c[2] = 0.0f;
            // Overrides the 3 set above, so a texture transform sees (u, v, 1, 0) and takes its
            // translation from row 2.
            comps = 2;
          } else {
            c[0] = r[0], c[1] = r[1], c[2] = r[2];
          }
        }
      }
      // Runs last for passed and generated coordinates alike, so the texture transform applies to
      // both.
      finish_coordinates(s, st, c, comps, false, t);
    }
  }
}

}  // namespace platform::d3d9

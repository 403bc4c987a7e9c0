// Draw calls: vertex input, the draw state (kept current between draws and copied for each
// draw that follows a change), vertex processing, primitive assembly, clipping,
// projection, culling and binning.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/d3d9/device.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/fvf.h"
#include "platform/d3d9/shader/shader_stages.h"
#include "platform/d3d9/shader_pixel_path.h"

namespace platform::d3d9 {

namespace {

// Direct3D passes some float states as raw DWORD bits, so the bits are copied unchanged:
// 0x3F800000 comes out as 1.0. A numeric conversion would give a huge number instead, and a
// pointer cast would break the aliasing rules.
float as_float(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// Splits an ARGB DWORD into red, green, blue, alpha in that order, scaled to 0..1. For example
// 0x80FF0000 gives (1, 0, 0, 0.502).
void unpack_color(DWORD c, float out[4]) {
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}

// Vectors are rows here, so the product applies a first and b second. update_vertex_setup relies
// on this when it chains world, view and projection.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// Guard band: clip-space x and y beyond this multiple of w are clipped geometrically.
constexpr float kGuard = 4.0f;

// Signed distances to the clip planes: 0 <= z <= w, -g w <= x, y <= g w, w > 0.
constexpr int kPlanes = 7;
// A negative result means the point is outside the plane. With x = 5 and w = 1, case 3 gives 4 - 5
// = -1, so the point is cut; with x = 3 it gives 1, so the point passes although it lies beyond
// the viewport edge at x = w. The default plane keeps w at or above a small positive value, which
// to_screen needs for its division.
inline float plane_distance(const float* p, int plane) {
  switch (plane) {
    case 0:
      return p[2];
    case 1:
      return p[3] - p[2];
    case 2:
      return kGuard * p[3] + p[0];
    case 3:
      return kGuard * p[3] - p[0];
    case 4:
      return kGuard * p[3] + p[1];
    case 5:
      return kGuard * p[3] - p[1];
    default:
      return p[3] - 1.0e-6f;
  }
}

// Sets bit i when the point is outside plane i, so 0 means nothing needs clipping. The negated
// comparison makes a NaN distance count as outside. The point x = 5, y = 0, z = 0.5, w = 1 fails
// only plane 3 and yields 8.
inline uint32_t outcode(const float* p) {
  uint32_t code = 0;
  for (int i = 0; i < kPlanes; ++i)
    if (!(plane_distance(p, i) >= 0.0f)) code |= 1u << i;
  return code;
}

// Treats the vertex as a flat array of floats, so ClipVertex may hold nothing but floats; a field
// of another type would be blended as if it were one. Blending happens before the divide by w,
// where the attributes are still linear along an edge.
ClipVertex lerp_vertex(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex r;
  const float* pa = reinterpret_cast<const float*>(&a);
  const float* pb = reinterpret_cast<const float*>(&b);
  float* pr = reinterpret_cast<float*>(&r);
  for (size_t i = 0; i < sizeof(ClipVertex) / sizeof(float); ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
  return r;
}

// Clamping instead of truncating keeps a bad state value bad. 264 cast straight to a byte would
// turn into 8, which is the valid D3DCMP_ALWAYS, whereas here it becomes 255.
uint8_t clamp_u8(DWORD v) { return uint8_t(std::min<DWORD>(v, 255)); }

// Converts a pixel coordinate to fixed point with kSubpixelBits fraction bits, rounding to
// nearest. The range tests come first because converting an out-of-range float to int32_t is
// undefined; the negated form also sends NaN to the low limit.
int32_t snap(float v) {
  float s = v * float(1 << kSubpixelBits);
  if (!(s > -2.0e9f)) return INT32_MIN / 2;
  if (s > 2.0e9f) return INT32_MAX / 2;
  // floor(s + 0.5) without a library call: truncation, one lower for negative fractions.
  float x = s + 0.5f;
  // For s = -1.2, x is -0.7 and truncation gives 0; since 0 > -0.7, one is subtracted and the
  // result is -1, the floor. For positive x truncation is already the floor.
  int32_t t = int32_t(x);
  return t - int32_t(float(t) > x);
}

// Calls triangle(a, b, c) with the vertex numbers of each triangle of a list, strip or fan
// (odd strip triangles swapped to keep the winding).
template <class Triangle>
void for_each_triangle(D3DPRIMITIVETYPE type, UINT count, Triangle&& triangle) {
  switch (type) {
    case D3DPT_TRIANGLELIST:
      for (UINT i = 0; i < count; ++i) triangle(3 * i, 3 * i + 1, 3 * i + 2);
      break;
    case D3DPT_TRIANGLESTRIP:
      for (UINT i = 0; i < count; ++i) {
        // Both orders start with vertex i, so the swap leaves the vertex that supplies the flat
        // colour unchanged.
        if (i & 1)
          triangle(i, i + 2, i + 1);
        else
          triangle(i, i + 1, i + 2);
      }
      break;
    default:
      for (UINT i = 0; i < count; ++i) triangle(0, i + 1, i + 2);
      break;
  }
}

// The winding of a screen triangle; false when it is degenerate or culled.
bool front_facing(const ScreenVertex& A, const ScreenVertex& B, const ScreenVertex& C, DWORD cull, bool* ccw) {
  // Twice the signed area, widened to 64 bits before subtracting because snapped coordinates can
  // differ by more than an int32_t holds. Screen y grows downwards, so a positive area is
  // clockwise: A(0,0), B(10,0), C(0,10) gives 100. *ccw is written only for a non-zero area.
  int64_t area = (int64_t(B.X) - A.X) * (int64_t(C.Y) - A.Y) - (int64_t(B.Y) - A.Y) * (int64_t(C.X) - A.X);
  if (area == 0) return false;
  *ccw = area < 0;
  return !((cull == D3DCULL_CCW && *ccw) || (cull == D3DCULL_CW && !*ccw));
}

// The screen position of a clip vertex inside the clip volume, or of a pretransformed one.
ScreenVertex to_screen(const ClipVertex& c, bool pretransformed, const D3DVIEWPORT9& vp) {
  // The result keeps a pointer to c, so it is valid only while that clip vertex stays where it is
  // in memory. Callers that may still grow the clip array have to replace the pointer afterwards.
  ScreenVertex sv;
  float sx, sy;
  if (pretransformed) {
    sx = c.pos[0];
    sy = c.pos[1];
    sv.z = c.pos[2];
    // Pretransformed vertices already carry the reciprocal of w in their fourth component, so it
    // is taken over without a division, and the viewport is not applied to them.
    sv.iw = c.pos[3];
  } else {
    float half_w = float(vp.Width) * 0.5f, half_h = float(vp.Height) * 0.5f;
    float iw = 1.0f / c.pos[3];
    // Maps -1..1 to the viewport. With X = 0 and Width = 640, x/w = 0 lands on 320. The y line
    // subtracts instead, because clip space points up and the screen points down.
    sx = float(vp.X) + (1.0f + c.pos[0] * iw) * half_w;
    sy = float(vp.Y) + (1.0f - c.pos[1] * iw) * half_h;
    sv.z = vp.MinZ + c.pos[2] * iw * (vp.MaxZ - vp.MinZ);
    sv.iw = iw;
  }
  sv.X = snap(sx);
  sv.Y = snap(sy);
  sv.v = &c;
  std::memcpy(sv.diffuse, c.diffuse, 16);
  std::memcpy(sv.tex0, c.tex[0], 16);
  return sv;
}

}  // namespace

void Device::update_layout() {
  layout_.clear();
  // An explicit vertex declaration takes precedence over the layout derived from the FVF code, for
  // the elements as well as for the pretransformed flag.
  const std::vector<D3DVERTEXELEMENT9>& elements = declaration_ ? declaration_->elements : fvf_layout_.elements;
  layout_pretransformed_ = !declaration_ && fvf_layout_.pretransformed;
  for (const D3DVERTEXELEMENT9& e : elements) {
    layout_.push_back(LayoutElement{e.Stream, e.Offset, declaration_type_size(e.Type), e.Type, e.Usage, e.UsageIndex});
    // A declaration has no separate flag for this, so a POSITIONT element is what marks its
    // vertices as already in screen space.
    if (e.Usage == D3DDECLUSAGE_POSITIONT) layout_pretransformed_ = true;
  }
  layout_stale_ = false;
}

// Resolves the layout's elements against the streams of this draw. An element whose stream is
// missing or too short for a single vertex is still added, without a base pointer; draw then
// counts zero available vertices and skips the primitives.
bool Device::build_input(const Source& src, VertexInput& input) {
  if (layout_stale_) update_layout();
  input.elements.clear();
  input.pretransformed = layout_pretransformed_;
  for (const LayoutElement& e : layout_) {
    StreamElement se;
    se.type = e.type;
    se.usage = e.usage;
    se.usage_index = e.usage_index;
    const uint8_t* data = src.data[e.stream];
    size_t size = src.size[e.stream];
    UINT stride = src.stride[e.stream];
    if (data && size >= e.offset + e.size) {
      se.base = data + e.offset;
      // Stride 0 repeats the first vertex.
      se.stride = stride;
      // Counts the vertices whose element lies wholly inside the stream. The last one needs no
      // full stride after it: size 100, offset 12, element size 4 and stride 32 give (100 - 16) /
      // 32 + 1 = 3, and the third element ends at byte 80.
      se.vertex_count = stride > 0 ? uint32_t((size - e.offset - e.size) / stride + 1) : UINT32_MAX;
    }
    input.elements.push_back(se);
  }
  return true;
}

// The tracked draw state is kept current group by group: each Set* call marks the groups
// it affects, and a draw brings only those up to date before copying the state for itself.

void Device::update_target_state(DrawState& s) const {
  // The clip rectangle starts as the viewport and is then cut to the depth surface, so no pixel
  // indexes past a smaller one: a viewport 800 wide with a depth surface 640 wide ends at x = 640.
  // A render target must be set, since it is dereferenced below.
  s.color = render_target_;
  s.depth = depth_stencil_;
  s.clip_x0 = int(viewport_.X);
  s.clip_y0 = int(viewport_.Y);
  s.clip_x1 = int(viewport_.X + viewport_.Width);
  s.clip_y1 = int(viewport_.Y + viewport_.Height);
  if (depth_stencil_) {
    s.clip_x1 = std::min(s.clip_x1, int(depth_stencil_->width));
    s.clip_y1 = std::min(s.clip_y1, int(depth_stencil_->height));
  }
  s.target_alpha_one = render_target_->alpha_is_one();
}

void Device::update_stage_state(DrawState& s) {
  const DWORD* rs = render_states_;
  // Everything the loop below may leave untouched is reset first, because it can stop at an early
  // stage and this state object persists from draw to draw.
  s.pixel_stage = &FixedPixelStage::instance();
  s.pixel_program = nullptr;
  s.may_discard = false;
  s.writes_depth = false;
  s.texcoords_needed = 0;
  for (int i = 0; i < kStages; ++i) {
    s.lod_needed[i] = false;
    s.tex_components[i] = 4;
    stage_texture_[i] = nullptr;
  }
  samples_target_ = false;
  // Stages left over from an earlier setup go back to their defaults.
  for (int i = 0; i < s.stage.filled(); ++i) s.stage[i] = StageSetup();
  s.stage_count = 0;

  // Texture stages up to the first disabled one, or the first reading a missing texture;
  // a pixel shader reads every stage.
  unpack_color(rs[D3DRS_TEXTUREFACTOR], s.texture_factor);
  bool shader_stages = pixel_shader_ != nullptr;
  for (int i = 0; i < kStages; ++i) {
    const DWORD* ts = stage_states_[i];
    if (!shader_stages &&
        (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > D3DTOP_LERP || ts[D3DTSS_COLOROP] == 0))
      break;
    Texture* tex = static_cast<Texture*>(textures_[i]);
    // A texture in system memory can't be sampled by the device, so it is treated as if none were
    // bound.
    if (tex && tex->pool == D3DPOOL_SYSTEMMEM) tex = nullptr;
    if (!shader_stages && !tex && (ts[D3DTSS_COLORARG1] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) break;
    StageSetup& g = s.stage[i];
    g.color_op = uint8_t(ts[D3DTSS_COLOROP]);
    // An operation outside the valid range is stored as D3DTOP_DISABLE. The same kind of value in
    // the colour operation ends the fixed-function stages altogether, further up.
    g.alpha_op =
        uint8_t(ts[D3DTSS_ALPHAOP] >= D3DTOP_DISABLE && ts[D3DTSS_ALPHAOP] <= D3DTOP_LERP ? ts[D3DTSS_ALPHAOP]
                                                                                          : DWORD(D3DTOP_DISABLE));
    g.color_arg[0] = uint8_t(ts[D3DTSS_COLORARG0]);
    g.color_arg[1] = uint8_t(ts[D3DTSS_COLORARG1]);
    g.color_arg[2] = uint8_t(ts[D3DTSS_COLORARG2]);
    g.alpha_arg[0] = uint8_t(ts[D3DTSS_ALPHAARG0]);
    g.alpha_arg[1] = uint8_t(ts[D3DTSS_ALPHAARG1]);
    g.alpha_arg[2] = uint8_t(ts[D3DTSS_ALPHAARG2]);
    g.result_temp = (ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
    DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    DWORD count = flags & 0xFF;
    // Without a count the divisor is the coordinate set's last one, which the vertex stage
    // moves to w.
    g.projected = (flags & D3DTTFF_PROJECTED) && (count == 0 || (count >= 2 && count <= 4));
    // Picks the coordinate that divides the others. A count of 3 gives component 2, so three
    // components have to be interpolated; a count of 0 gives component 3 and needs four.
    // tex_components is derived from this below.
    g.projected_component = uint8_t(g.projected && count != 0 ? count - 1 : 3);
    unpack_color(ts[D3DTSS_CONSTANT], g.constant);
    for (int k = 0; k < 4; ++k) g.bump[k] = as_float(ts[D3DTSS_BUMPENVMAT00 + k]);
    g.lum_scale = as_float(ts[D3DTSS_BUMPENVLSCALE]);
    g.lum_offset = as_float(ts[D3DTSS_BUMPENVLOFFSET]);
    if (tex) {
      // The texture's references, sublevels and any copy of the target are taken per
      // draw (capture_textures); the view holds the levels' storage.
      stage_texture_[i] = tex;
      g.has_texture = true;
      TextureView& v = g.texture;
      // At most 16 levels go into the view, so textures with more stored levels are sampled from
      // their first 16.
      v.levels = int(std::min(16u, tex->stored_levels()));
      v.alpha_one = tex->format == D3DFMT_X8R8G8B8;
      for (int l = 0; l < v.levels; ++l) {
        Surface* level = tex->level(unsigned(l));
        v.width[l] = level->width;
        v.height[l] = level->height;
        v.level[l] = level->color.data();
        // Remembered for draw_state, which must then flush and snapshot the target. Since the
        // comparison depends on the current render target, a target change alone also requires
        // this function to run again.
        if (level == render_target_) samples_target_ = true;
      }
      const DWORD* ss = sampler_states_[i];
      SamplerSetup& sm = g.sampler;
      // Address modes outside 1..5 fall back to 1, which is D3DTADDRESS_WRAP.
      sm.address_u = uint8_t(ss[D3DSAMP_ADDRESSU] >= 1 && ss[D3DSAMP_ADDRESSU] <= 5 ? ss[D3DSAMP_ADDRESSU] : 1);
      sm.address_v = uint8_t(ss[D3DSAMP_ADDRESSV] >= 1 && ss[D3DSAMP_ADDRESSV] <= 5 ? ss[D3DSAMP_ADDRESSV] : 1);
      sm.mag = uint8_t(std::min<DWORD>(ss[D3DSAMP_MAGFILTER], 255));
      sm.min = uint8_t(std::min<DWORD>(ss[D3DSAMP_MINFILTER], 255));
      sm.mip = uint8_t(std::min<DWORD>(ss[D3DSAMP_MIPFILTER], 255));
      // D3DTEXF_NONE has a meaning only for the mip filter, so for magnification and minification
      // it becomes point sampling.
      if (sm.mag == D3DTEXF_NONE) sm.mag = D3DTEXF_POINT;
      if (sm.min == D3DTEXF_NONE) sm.min = D3DTEXF_POINT;
      // Anisotropic and the other filters behave as linear.
      if (sm.mag > D3DTEXF_LINEAR) sm.mag = D3DTEXF_LINEAR;
      if (sm.min > D3DTEXF_LINEAR) sm.min = D3DTEXF_LINEAR;
      if (sm.mip > D3DTEXF_LINEAR) sm.mip = D3DTEXF_LINEAR;
      // With a single level there is nothing to choose between, so mipmapping is turned off. This
      // has to happen before max_level is computed, which depends on the final mip filter.
      if (v.levels < 2) sm.mip = D3DTEXF_NONE;
      // Without mipmapping only the top level is sampled, whatever the most detailed level.
      sm.max_level = sm.mip == D3DTEXF_NONE ? 0 : int(std::min<DWORD>(ss[D3DSAMP_MAXMIPLEVEL], 15));
      sm.lod_bias = as_float(ss[D3DSAMP_MIPMAPLODBIAS]);
      // The bias comes from arbitrary application bits; a NaN or infinity would spoil the level
      // calculation, so it is dropped.
      if (!std::isfinite(sm.lod_bias)) sm.lod_bias = 0.0f;
      unpack_color(ss[D3DSAMP_BORDERCOLOR], sm.border);
      sm.srgb = ss[D3DSAMP_SRGBTEXTURE] != 0;
      s.texcoords_needed |= uint8_t(1u << i);
      // The combiner reads u and v, and the divisor of projected coordinates.
      s.tex_components[i] = uint8_t(g.projected ? g.projected_component + 1 : 2);
      // Asked last, once the filters, level limit and bias of this sampler have their final
      // values.
      s.lod_needed[i] = sm.needs_lod();
    }
    // Stages in use are contiguous from 0, so the count is the last index plus one. With a pixel
    // shader the loop doesn't stop early and the count reaches kStages.
    s.stage_count = i + 1;
  }
  if (s.stage_count == 0 && !shader_stages) {
    // No stage runs (the first is disabled or reads a missing texture): the output is the
    // diffuse colour and alpha, which is what one stage selecting them computes. As such
    // a stage the draw takes the specialised drawers.
    StageSetup& g = s.stage[0];
    g.color_op = g.alpha_op = D3DTOP_SELECTARG1;
    g.color_arg[1] = g.alpha_arg[1] = D3DTA_DIFFUSE;
    g.color_arg[2] = g.alpha_arg[2] = D3DTA_DIFFUSE;
    s.stage_count = 1;
  }
  // Records how many stages were written, which is how many the next call resets to their
  // defaults.
  s.stage.set_filled(s.stage_count);
  s.specular_add = rs[D3DRS_SPECULARENABLE] != 0;
  // Specular has to be interpolated if it is added at the end or if a stage names it as an
  // argument. The arguments are checked without regard to whether the operation uses them, so this
  // can be true more often than strictly needed.
  s.specular_needed = s.specular_add;
  for (int i = 0; i < s.stage_count; ++i) {
    const StageSetup& g = s.stage[i];
    for (int k = 0; k < 3; ++k)
      if ((g.color_arg[k] & D3DTA_SELECTMASK) == D3DTA_SPECULAR ||
          (g.alpha_arg[k] & D3DTA_SELECTMASK) == D3DTA_SPECULAR)
        s.specular_needed = true;
  }
  // Wrapping follows the coordinate set a stage reads (its own index with a vertex shader).
  for (int i = 0; i < kStages; ++i) {
    // The low 16 bits are the coordinate set; the bits above select generated coordinates and must
    // not take part in the lookup.
    DWORD set = vertex_shader_ ? DWORD(i) : (stage_states_[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
    // The wrap states form two separate ranges of eight, so set 9 maps to D3DRS_WRAP8 + 1. Sets
    // from 16 up have no state and get no wrapping.
    DWORD state = set < 8 ? D3DRS_WRAP0 + set : set < 16 ? D3DRS_WRAP8 + (set - 8) : 0;
    s.wrap[i] = state ? uint8_t(rs[state] & 7) : 0;
  }
}

void Device::update_render_state(DrawState& s) const {
  const DWORD* rs = render_states_;
  s.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  s.last_pixel = rs[D3DRS_LASTPIXEL] != 0;

  s.fog = rs[D3DRS_FOGENABLE] != 0;
  DWORD table = rs[D3DRS_FOGTABLEMODE];
  // An unknown table mode counts as no table fog, which leaves vertex fog possible in
  // update_vertex_setup.
  s.fog_table = uint8_t(table <= D3DFOG_LINEAR ? table : DWORD(D3DFOG_NONE));
  const D3DMATRIX& p = projection_;
  // These four elements produce the output w. The column (0, 0, 0, 1) gives w = 1 for a point
  // whatever its depth, so w carries no distance and fog can't be based on it.
  s.fog_use_w = !(p._14 == 0.0f && p._24 == 0.0f && p._34 == 0.0f && p._44 == 1.0f);
  s.fog_start = as_float(rs[D3DRS_FOGSTART]);
  s.fog_end = as_float(rs[D3DRS_FOGEND]);
  s.fog_density = as_float(rs[D3DRS_FOGDENSITY]);
  float fc[4];
  unpack_color(rs[D3DRS_FOGCOLOR], fc);
  // Copies three floats, red, green and blue; the alpha of the fog colour is not used.
  std::memcpy(s.fog_color, fc, 12);
}

void Device::update_depth_state(DrawState& s) const {
  const DWORD* rs = render_states_;
  s.alpha_test = rs[D3DRS_ALPHATESTENABLE] != 0;
  // Clamped before narrowing so that an invalid function can't wrap around to a valid one. The
  // reference value is masked instead, as only its low eight bits count.
  s.alpha_func = uint8_t(std::min<DWORD>(rs[D3DRS_ALPHAFUNC], 255));
  s.alpha_ref = uint8_t(rs[D3DRS_ALPHAREF] & 0xFF);

  bool have_depth = depth_stencil_ != nullptr;
  // Without a depth surface both tests are off whatever the render states say. Any non-zero
  // ZENABLE value, including D3DZB_USEW, enables the depth test.
  s.depth_test = have_depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  s.depth_write = rs[D3DRS_ZWRITEENABLE] != 0;
  s.depth_func = uint8_t(std::min<DWORD>(rs[D3DRS_ZFUNC], 255));
  s.depth_bias = as_float(rs[D3DRS_DEPTHBIAS]);
  s.slope_bias = as_float(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  // The biases are reinterpreted bits too, and a non-finite one would turn the depth values it is
  // added to into NaN or infinity.
  if (!std::isfinite(s.depth_bias)) s.depth_bias = 0;
  if (!std::isfinite(s.slope_bias)) s.slope_bias = 0;
  // have_depth must come first in this condition, as has_stencil is called through the depth
  // surface pointer.
  s.stencil = have_depth && rs[D3DRS_STENCILENABLE] != 0 && depth_stencil_->has_stencil();
  s.two_sided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
  // Index 0 holds the ordinary stencil states and index 1 the D3DRS_CCW_ ones, which matter in
  // two-sided mode.
  s.stencil_func[0] = clamp_u8(rs[D3DRS_STENCILFUNC]);
  s.stencil_fail[0] = clamp_u8(rs[D3DRS_STENCILFAIL]);
  s.stencil_zfail[0] = clamp_u8(rs[D3DRS_STENCILZFAIL]);
  s.stencil_pass[0] = clamp_u8(rs[D3DRS_STENCILPASS]);
  s.stencil_func[1] = clamp_u8(rs[D3DRS_CCW_STENCILFUNC]);
  s.stencil_fail[1] = clamp_u8(rs[D3DRS_CCW_STENCILFAIL]);
  s.stencil_zfail[1] = clamp_u8(rs[D3DRS_CCW_STENCILZFAIL]);
  s.stencil_pass[1] = clamp_u8(rs[D3DRS_CCW_STENCILPASS]);
  s.stencil_ref = uint8_t(rs[D3DRS_STENCILREF] & 0xFF);
  s.stencil_mask = uint8_t(rs[D3DRS_STENCILMASK] & 0xFF);
  s.stencil_write_mask = uint8_t(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
}

void Device::update_blend_state(DrawState& s) const {
  const DWORD* rs = render_states_;
  s.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  s.separate_alpha = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
  s.src_blend = clamp_u8(rs[D3DRS_SRCBLEND]);
  s.dst_blend = clamp_u8(rs[D3DRS_DESTBLEND]);
  s.blend_op = clamp_u8(rs[D3DRS_BLENDOP]);
  s.src_blend_alpha = clamp_u8(rs[D3DRS_SRCBLENDALPHA]);
  s.dst_blend_alpha = clamp_u8(rs[D3DRS_DESTBLENDALPHA]);
  s.blend_op_alpha = clamp_u8(rs[D3DRS_BLENDOPALPHA]);
  unpack_color(rs[D3DRS_BLENDFACTOR], s.blend_factor);
  // Keeps the four channel bits of the colour write mask.
  s.write_mask = uint8_t(rs[D3DRS_COLORWRITEENABLE] & 0xF);
  s.multisample = rs[D3DRS_MULTISAMPLEANTIALIAS] != 0;
  s.srgb_write = rs[D3DRS_SRGBWRITEENABLE] != 0;
}

// Works on the copy of the state made for one draw, never on the tracked state: it redirects level
// pointers to snapshots, and those must not leak into later draws. Holding the textures keeps them
// alive until the renderer is done with them, as drawing may happen after this call returns.
void Device::capture_textures(DrawState& s) {
  for (int i = 0; i < s.stage_count; ++i) {
    Texture* tex = stage_texture_[i];
    if (!tex) continue;
    // Done before the levels are read below, so that the snapshot and the renderer see current
    // sublevels.
    tex->update_sublevels();
    tex->hold();
    renderer_.hold(tex);
    TextureView& v = s.stage[i].texture;
    for (int l = 0; l < v.levels; ++l) {
      Surface* level = tex->level(unsigned(l));
      if (level != render_target_) continue;
      // Reading the target being drawn: use its content as of this draw.
      std::vector<uint32_t>& copy = renderer_.new_copy();
      copy = level->color;
      v.level[l] = copy.data();
    }
  }
}

// Returns the state for the next draw. The previous copy is reused if no state group is dirty and
// the renderer is still on the same batch; otherwise the dirty groups are refreshed in tracked_
// and copied. Changed shader constants have no update function here, but they still force a new
// copy because finish_state reads them.
const DrawState* Device::draw_state() {
  constexpr uint32_t kStateGroups =
      kDirtyTargets | kDirtyStages | kDirtyRender | kDirtyDepth | kDirtyBlend | kDirtyConstants;
  if (rebuild_every_draw_) dirty_ |= kDirtyAll;
  if (cached_state_ && !(dirty_ & kStateGroups) && cached_batch_ == renderer_.batch_serial()) return cached_state_;
  DrawState& t = tracked_;
  if (dirty_ & kDirtyTargets) update_target_state(t);
  if (dirty_ & (kDirtyStages | kDirtyTargets)) update_stage_state(t);
  if (dirty_ & kDirtyRender) update_render_state(t);
  if (dirty_ & (kDirtyDepth | kDirtyTargets)) update_depth_state(t);
  if (dirty_ & kDirtyBlend) update_blend_state(t);
  dirty_ &= ~kStateGroups;
  // A texture that is also the target: finish drawing into it before reading it (and
  // before taking a state of the recording batch, which the flush recycles).
  if (samples_target_) renderer_.flush();

  DrawState& s = renderer_.new_state();
  s = t;
  capture_textures(s);
  finish_state(s);
  // A state holding a copy of the target's content is only good for its own draw.
  cached_state_ = samples_target_ ? nullptr : &s;
  cached_batch_ = renderer_.batch_serial();
  return &s;
}

// Completes the copied state in a fixed order: the pixel program setup and its overrides come
// first, and the pixel path is chosen last from the result. The overrides stay out of tracked_, so
// removing the pixel shader brings back the fixed-function component counts.
void Device::finish_state(DrawState& s) const {
  if (pixel_shader_) {
    configure_pixel_program(*pixel_shader_->program, ps_constants_, s);
    for (uint8_t& c : s.tex_components) c = 4;  // a pixel program may read all four
    // A pixel program reads v1 only when it says so.
    s.specular_needed = s.specular_add || (pixel_shader_->program->info().colors_read & 2) != 0;
  }
  s.one_simple_stage = !pixel_shader_ && one_simple_stage(s);
  s.pixel_path = pixel_shader_ ? select_shader_pixel_path(s) : select_pixel_path(s);
}

// Takes the dirty bits as they were before draw_state, because draw_state clears kDirtyStages,
// which is needed here as well. It must run after draw_state, since fog and texcoords_needed come
// from the refreshed state. A change to the fog states therefore has to mark kDirtyVertexStates
// too, not only kDirtyRender.
void Device::update_vertex_setup(const DrawState& s, uint32_t dirty) {
  FixedVertexStage::Setup& vs = vertex_setup_;
  if (rebuild_every_draw_) dirty = kDirtyAll;
  if (dirty & kDirtyTransforms) {
    // Order matters: world, then view, then projection. Only the first world matrix is used.
    vs.world_view = multiply(world_[0], view_);
    vs.world_view_projection = multiply(vs.world_view, projection_);
    for (int i = 0; i < kStages; ++i) vs.texture[i] = texture_transform_[i];
  }
  dirty_ &= ~kDirtyTransforms;
  // The rest follows render and stage states (fog and the stages in use through the
  // tracked state).
  if (!(dirty & (kDirtyVertexStates | kDirtyStages))) return;
  dirty_ &= ~kDirtyVertexStates;
  for (int i = 0; i < kStages; ++i) {
    vs.texcoord_index[i] = stage_states_[i][D3DTSS_TEXCOORDINDEX];
    vs.transform_flags[i] = stage_states_[i][D3DTSS_TEXTURETRANSFORMFLAGS];
  }
  const DWORD* rs = render_states_;
  vs.lighting = rs[D3DRS_LIGHTING] != 0;
  vs.color_vertex = rs[D3DRS_COLORVERTEX] != 0;
  vs.normalize_normals = rs[D3DRS_NORMALIZENORMALS] != 0;
  vs.local_viewer = rs[D3DRS_LOCALVIEWER] != 0;
  vs.diffuse_source = rs[D3DRS_DIFFUSEMATERIALSOURCE];
  vs.ambient_source = rs[D3DRS_AMBIENTMATERIALSOURCE];
  vs.emissive_source = rs[D3DRS_EMISSIVEMATERIALSOURCE];
  unpack_color(rs[D3DRS_AMBIENT], vs.ambient);
  vs.fog_mode = rs[D3DRS_FOGVERTEXMODE];
  // Table fog takes precedence over vertex fog. Vertex fog is computed only if fog is on, no table
  // mode is active and the vertex mode is one of the three formulas.
  vs.vertex_fog = s.fog && s.fog_table == D3DFOG_NONE && vs.fog_mode >= D3DFOG_EXP && vs.fog_mode <= D3DFOG_LINEAR;
  vs.range_fog = rs[D3DRS_RANGEFOGENABLE] != 0;
  vs.fog_start = s.fog_start;
  vs.fog_end = s.fog_end;
  vs.fog_density = s.fog_density;
  vs.stages_used = s.texcoords_needed;
}

HRESULT Device::draw(D3DPRIMITIVETYPE type, UINT count, const Source& source, const void* indices, bool index32,
                     INT base, UINT first_vertex, UINT vertex_range) {
  // Drawing is refused outside a scene. A count of zero is a successful no-op, but only after the
  // scene and the primitive type have been checked.
  if (!in_scene_) return D3DERR_INVALIDCALL;
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
  if (count == 0) return D3D_OK;
  UINT vertices_needed;
  switch (type) {
    case D3DPT_POINTLIST:
      vertices_needed = count;
      break;
    case D3DPT_LINELIST:
      vertices_needed = count * 2;
      break;
    case D3DPT_LINESTRIP:
      vertices_needed = count + 1;
      break;
    case D3DPT_TRIANGLELIST:
      vertices_needed = count * 3;
      break;
    default:
      vertices_needed = count + 2;
      break;
  }
  // With this limit the largest value above is 3 * 2^26 = 201326592, so neither the vertex count
  // nor the index arithmetic of the assembly below wraps in 32 bits.
  if (count > (1u << 26)) return D3DERR_INVALIDCALL;

  VertexInput& input = input_;
  if (!build_input(source, input)) return D3DERR_INVALIDCALL;
  set_targets_for_drawing();
  // Saved here because draw_state clears most of these bits before update_vertex_setup can look at
  // them.
  uint32_t dirty = dirty_;
  const DrawState& s = *draw_state();
  update_vertex_setup(s, dirty);
  std::optional<FixedVertexStage> fixed_stage;
  std::optional<ShaderVertexStage> shader_stage;
  if (vertex_shader_) {
    shader_stage.emplace(*vertex_shader_->program, vs_constants_);
    input.pretransformed = false;  // a vertex shader's oPos is always in clip space
  } else {
    fixed_stage.emplace(vertex_setup_);
  }
  const VertexStage& stage =
      shader_stage ? static_cast<const VertexStage&>(*shader_stage) : static_cast<const VertexStage&>(*fixed_stage);
  // Opened only after the state has been obtained, as draw_state may flush the renderer.
  DrawRecord& r = renderer_.begin_draw(&s);

  // Vertices: the range the draw reads, processed once each.
  uint32_t first = indices ? uint32_t(int64_t(base) + first_vertex) : first_vertex;
  uint32_t range = indices ? vertex_range : vertices_needed;
  // A negative start can't be represented in first. With base = -5 and first_vertex = 2 the start
  // would be -3, so the range is emptied and vertex_of then rejects the indices.
  if (indices && (int64_t(base) + first_vertex < 0)) range = 0;
  // From here r.clip[k] is vertex first + k of the stream. Clipping and flat shading may append
  // further vertices after these.
  r.clip.resize(range);
  if (range) stage.process(input, first, range, r.clip.data());

  // Vertex limit: indices beyond the bound streams skip their primitive.
  uint32_t available = UINT32_MAX;
  // The shortest stream decides for the whole vertex, and an element without data brings the limit
  // to 0.
  for (const StreamElement& e : input.elements) available = std::min(available, e.base ? e.vertex_count : 0u);
  if (input.elements.empty()) available = 0;

  // Turns position i of the draw into an index into r.clip, or returns false so that the caller
  // drops the whole primitive. With base = 100, first_vertex = 4 and an index of 6, first is 104,
  // the absolute vertex 106 and the result 2. An index outside the range announced by the caller
  // is rejected, since that vertex was never processed.
  auto vertex_of = [&](uint32_t i, uint32_t* out) -> bool {
    uint32_t v;
    if (indices) {
      uint32_t idx = index32 ? static_cast<const uint32_t*>(indices)[i] : static_cast<const uint16_t*>(indices)[i];
      int64_t absolute = int64_t(base) + idx;
      if (absolute < int64_t(first) || absolute >= int64_t(first) + range) return false;
      if (uint64_t(absolute) >= available) return false;
      v = uint32_t(absolute - first);
    } else {
      if (uint64_t(first) + i >= available) return false;
      v = i;
    }
    *out = v;
    return true;
  };

  DWORD cull = render_states_[D3DRS_CULLMODE];
  DWORD fill = render_states_[D3DRS_FILLMODE];
  bool pre = input.pretransformed;
  // The quick path for filled, smooth-shaded triangles. A single vertex of the range outside the
  // clip volume, even one no index refers to, sends the whole draw to the general path below.
  if (!s.flat && fill != D3DFILL_WIREFRAME && fill != D3DFILL_POINT && type >= D3DPT_TRIANGLELIST &&
      (pre || std::all_of(r.clip.begin(), r.clip.end(), [](const ClipVertex& c) { return outcode(c.pos) == 0; }))) {
    // Nothing to clip and no copies for flat shading: every vertex is projected once, in
    // order, and each triangle only needs its winding.
    size_t n = r.clip.size();
    std::vector<uint8_t>& ok = screen_ok_;
    // Screen vertex i corresponds to clip vertex i here. r.clip doesn't grow any more on this
    // path, so the pointers set by to_screen stay valid.
    r.screen.resize(n);
    ok.resize(n);
    for (size_t i = 0; i < n; ++i) {
      r.screen[i] = to_screen(r.clip[i], pre, viewport_);
      const float* p = r.clip[i].pos;
      // Pretransformed positions never went through clipping, so absurd or NaN coordinates are
      // caught here. Clipped positions are already bounded by the guard band.
      ok[i] = !pre || (std::fabs(p[0]) < 1.0e6f && std::fabs(p[1]) < 1.0e6f);
    }
    r.prims.reserve(count);
    for_each_triangle(type, count, [&](uint32_t i0, uint32_t i1, uint32_t i2) {
      uint32_t a, b, c;
      if (!vertex_of(i0, &a) || !vertex_of(i1, &b) || !vertex_of(i2, &c)) return;
      if (!ok[a] || !ok[b] || !ok[c]) return;
      bool ccw;
      if (!front_facing(r.screen[a], r.screen[b], r.screen[c], cull, &ccw)) return;
      // Swapping the last two vertices of a counterclockwise triangle gives stored triangles a
      // positive area; the ccw flag remembers the original winding.
      r.prims.push_back(Prim{{a, ccw ? c : b, ccw ? b : c}, PrimKind::Triangle, ccw, -1});
    });
    renderer_.end_draw(r);
    return D3D_OK;
  }

  std::vector<int32_t>& screen_of = screen_of_;
  // Maps a clip vertex to its screen vertex, -1 meaning not projected yet, so vertices shared
  // between triangles are projected once.
  screen_of.assign(r.clip.size(), -1);
  auto project = [&](uint32_t ci) -> int32_t {
    if (ci < screen_of.size() && screen_of[ci] >= 0) return screen_of[ci];
    ScreenVertex sv = to_screen(r.clip[ci], pre, viewport_);
    sv.v = nullptr;  // set once the vertex array is final
    int32_t idx = int32_t(r.screen.size());
    r.screen.push_back(sv);
    // Vertices added by clipping or flat shading lie beyond the size set at the start, so the map
    // grows on demand.
    if (ci >= screen_of.size()) screen_of.resize(ci + 1, -1);
    screen_of[ci] = idx;
    return idx;
  };
  // Screen vertices keep clip indices until the end, as r.clip may grow while clipping.
  std::vector<uint32_t>& clip_index_of_screen = clip_index_of_screen_;
  clip_index_of_screen.clear();
  auto project_keep = [&](uint32_t ci) {
    size_t before = r.screen.size();
    int32_t idx = project(ci);
    // One entry is added exactly when project created a new screen vertex, which keeps this list
    // parallel to r.screen for the final linking.
    if (r.screen.size() != before) clip_index_of_screen.push_back(ci);
    return uint32_t(idx);
  };

  bool pretransformed_ok = true;

  auto emit_triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    uint32_t sa = project_keep(a), sb = project_keep(b), sc = project_keep(c);
    bool ccw;
    if (!front_facing(r.screen[sa], r.screen[sb], r.screen[sc], cull, &ccw)) return;
    // Culling has already been applied, so wireframe and point fill also leave out culled
    // triangles. The edges run 0-1, 1-2 and 2-0.
    if (fill == D3DFILL_WIREFRAME) {
      uint32_t v[3] = {sa, sb, sc};
      for (int e = 0; e < 3; ++e)
        r.prims.push_back(Prim{{v[e], v[(e + 1) % 3], 0}, PrimKind::Line, false, int16_t(s.flat ? 0 : -1)});
      return;
    }
    if (fill == D3DFILL_POINT) {
      uint32_t v[3] = {sa, sb, sc};
      for (uint32_t e : v) r.prims.push_back(Prim{{e, 0, 0}, PrimKind::Point, false, -1});
      return;
    }
    // The first vertex stays in front when the other two are swapped, so index 0 still names the
    // flat colour's vertex.
    Prim p{{sa, ccw ? sc : sb, ccw ? sb : sc}, PrimKind::Triangle, ccw, int16_t(s.flat ? 0 : -1)};
    r.prims.push_back(p);
  };

  auto triangle = [&](uint32_t i0, uint32_t i1, uint32_t i2) {
    uint32_t v[3];
    if (!vertex_of(i0, &v[0]) || !vertex_of(i1, &v[1]) || !vertex_of(i2, &v[2])) return;
    if (s.flat) {
      // Flat colours come from the first vertex; clipping keeps them that way.
      for (int k = 1; k < 3; ++k) {
        if (v[k] == v[0]) continue;
        // A copy is coloured rather than the original, because other triangles sharing that vertex
        // need its own colour. Taking it into a local also avoids referring into r.clip while
        // push_back may move it.
        ClipVertex copy = r.clip[v[k]];
        std::memcpy(copy.diffuse, r.clip[v[0]].diffuse, 16);
        std::memcpy(copy.specular, r.clip[v[0]].specular, 16);
        r.clip.push_back(copy);
        v[k] = uint32_t(r.clip.size() - 1);
      }
    }
    if (pre) {
      for (uint32_t k : v) {
        const float* p = r.clip[k].pos;
        // Written as a negated comparison so that NaN fails as well.
        if (!(std::fabs(p[0]) < 1.0e6f && std::fabs(p[1]) < 1.0e6f)) pretransformed_ok = false;
      }
      if (!pretransformed_ok) {
        // The flag applies to one triangle, so it is set back before leaving; otherwise the
        // remaining triangles would be dropped too.
        pretransformed_ok = true;
        return;
      }
      emit_triangle(v[0], v[1], v[2]);
      return;
    }
    uint32_t c0 = outcode(r.clip[v[0]].pos), c1 = outcode(r.clip[v[1]].pos), c2 = outcode(r.clip[v[2]].pos);
    // A common bit means that the three vertices lie outside the same plane, so no part can be
    // visible. No bits at all means that the triangle needs no clipping.
    if (c0 & c1 & c2) return;
    if (!(c0 | c1 | c2)) {
      emit_triangle(v[0], v[1], v[2]);
      return;
    }
    // Sutherland-Hodgman against the planes the triangle crosses.
    uint32_t poly[16], next[16];
    int n = 3;
    poly[0] = v[0], poly[1] = v[1], poly[2] = v[2];
    uint32_t crossing = c0 | c1 | c2;
    for (int plane = 0; plane < kPlanes && n >= 3; ++plane) {
      // Planes that no original vertex is outside of are skipped: new vertices lie between
      // existing ones and can't cross them either.
      if (!(crossing & (1u << plane))) continue;
      int m = 0;
      for (int k = 0; k < n; ++k) {
        uint32_t a = poly[k], b = poly[(k + 1) % n];
        float da = plane_distance(r.clip[a].pos, plane), db = plane_distance(r.clip[b].pos, plane);
        // An inside vertex is kept, and an edge that changes sides adds its intersection after it,
        // so the corner order and with it the winding is preserved.
        if (da >= 0) next[m++] = a;
        if ((da >= 0) != (db >= 0)) {
          // The signs differ here, so the divisor is not zero. With da = 3 and db = -1, t is 0.75,
          // three quarters of the way from a to b.
          float t = da / (da - db);
          ClipVertex nv = lerp_vertex(r.clip[a], r.clip[b], t);
          r.clip.push_back(nv);
          next[m++] = uint32_t(r.clip.size() - 1);
        }
        if (m >= 15) break;
      }
      n = m;
      std::memcpy(poly, next, sizeof(uint32_t) * size_t(m));
    }
    // Splits the convex polygon into a fan around its first corner: five corners give three
    // triangles, and fewer than three give none.
    for (int k = 1; k + 1 < n; ++k) emit_triangle(poly[0], poly[k], poly[k + 1]);
  };

  auto line = [&](uint32_t i0, uint32_t i1) {
    uint32_t v[2];
    if (!vertex_of(i0, &v[0]) || !vertex_of(i1, &v[1])) return;
    if (!pre) {
      uint32_t c0 = outcode(r.clip[v[0]].pos), c1 = outcode(r.clip[v[1]].pos);
      if (c0 & c1) return;
      if (c0 | c1) {
        // The visible part of the line is the interval t0..t1. A plane with the start outside
        // raises t0, one with the end outside lowers t1: da = -1 and db = 3 move t0 to 0.25. An
        // empty interval means the line misses the volume.
        float t0 = 0, t1 = 1;
        for (int plane = 0; plane < kPlanes; ++plane) {
          float da = plane_distance(r.clip[v[0]].pos, plane), db = plane_distance(r.clip[v[1]].pos, plane);
          if (da < 0 && db < 0) return;
          if (da < 0)
            t0 = std::max(t0, da / (da - db));
          else if (db < 0)
            t1 = std::min(t1, da / (da - db));
        }
        if (t0 >= t1) return;
        // Both new ends are computed from the original vertices before v[0] is replaced, since t1
        // is measured along the unclipped line.
        ClipVertex a = lerp_vertex(r.clip[v[0]], r.clip[v[1]], t0);
        ClipVertex b = lerp_vertex(r.clip[v[0]], r.clip[v[1]], t1);
        // The new start is a blend of both ends, so under flat shading it gets the first vertex's
        // colours back.
        if (s.flat) {
          std::memcpy(a.diffuse, r.clip[v[0]].diffuse, 16);
          std::memcpy(a.specular, r.clip[v[0]].specular, 16);
        }
        r.clip.push_back(a);
        v[0] = uint32_t(r.clip.size() - 1);
        r.clip.push_back(b);
        v[1] = uint32_t(r.clip.size() - 1);
      }
    }
    uint32_t sa = project_keep(v[0]), sb = project_keep(v[1]);
    r.prims.push_back(Prim{{sa, sb, 0}, PrimKind::Line, false, int16_t(s.flat ? 0 : -1)});
  };

  auto point = [&](uint32_t i0) {
    uint32_t v;
    if (!vertex_of(i0, &v)) return;
    // A point can't be cut, so it is kept or dropped as a whole by its centre.
    if (!pre && outcode(r.clip[v].pos)) return;
    r.prims.push_back(Prim{{project_keep(v), 0, 0}, PrimKind::Point, false, -1});
  };

  switch (type) {
    case D3DPT_POINTLIST:
      for (UINT i = 0; i < count; ++i) point(i);
      break;
    case D3DPT_LINELIST:
      for (UINT i = 0; i < count; ++i) line(2 * i, 2 * i + 1);
      break;
    case D3DPT_LINESTRIP:
      for (UINT i = 0; i < count; ++i) line(i, i + 1);
      break;
    default:
      for_each_triangle(type, count, triangle);
      break;
  }
  // The clip vertices are final now: link the screen vertices to them.
  for (size_t i = 0; i < r.screen.size(); ++i) r.screen[i].v = &r.clip[clip_index_of_screen[i]];
  renderer_.end_draw(r);
  return D3D_OK;
}

Device::Source Device::stream_source() const {
  Source src;
  for (int i = 0; i < kStreams; ++i) {
    const Stream& st = streams_[i];
    // A skipped stream keeps the defaults of Source. The offset test also keeps the size
    // subtraction below from wrapping.
    if (!st.buffer || st.offset > st.buffer->data.size()) continue;
    src.data[i] = st.buffer->data.data() + st.offset;
    src.size[i] = st.buffer->data.size() - st.offset;
    src.stride[i] = st.stride;
  }
  return src;
}

// Without indices, start takes the place of the first vertex, and draw works out the vertex range
// from the primitive count.
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  return draw(type, count, stream_source(), nullptr, false, 0, start, 0);
}

// Checks that the index buffer covers the draw, then passes a pointer to the first index used, so
// draw counts indices from 0. min_index and vertices become the range of vertices that gets
// processed.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start_index,
                                     UINT count) {
  if (!indices_) return D3DERR_INVALIDCALL;
  bool index32 = indices_->format == D3DFMT_INDEX32;
  size_t index_size = index32 ? 4 : 2;
  UINT needed;
  switch (type) {
    case D3DPT_POINTLIST:
      needed = count;
      break;
    case D3DPT_LINELIST:
      needed = count * 2;
      break;
    case D3DPT_LINESTRIP:
      needed = count + 1;
      break;
    case D3DPT_TRIANGLELIST:
      needed = count * 3;
      break;
    default:
      needed = count + 2;
      break;
  }
  // Computed in 64 bits so that a large start can't wrap past the check. Two list triangles from
  // index 30 with 16-bit indices need (30 + 6) * 2 = 72 bytes.
  if ((uint64_t(start_index) + needed) * index_size > indices_->data.size()) return D3DERR_INVALIDCALL;
  return draw(type, count, stream_source(), indices_->data.data() + size_t(start_index) * index_size, index32, base,
              min_index, vertices);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  if (!data || stride == 0) return D3DERR_INVALIDCALL;
  UINT n;
  switch (type) {
    case D3DPT_POINTLIST:
      n = count;
      break;
    case D3DPT_LINELIST:
      n = count * 2;
      break;
    case D3DPT_LINESTRIP:
      n = count + 1;
      break;
    case D3DPT_TRIANGLELIST:
      n = count * 3;
      break;
    default:
      n = count + 2;
      break;
  }
  Source src;
  src.data[0] = static_cast<const uint8_t*>(data);
  // The caller gives no size, so it is taken as exactly the vertices this primitive count needs.
  // Only stream 0 has data; a layout that reads another stream draws nothing.
  src.size[0] = size_t(n) * stride;
  src.stride[0] = stride;
  HRESULT hr = draw(type, count, src, nullptr, false, 0, 0, 0);
  // Direct3D 9 leaves stream 0 unset after a successful call of this kind, and a failed call
  // leaves the binding alone.
  if (hr == D3D_OK) SetStreamSource(0, nullptr, 0, 0);
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertices, UINT count,
                                       const void* indices, D3DFORMAT index_format, const void* data, UINT stride) {
  if (!data || !indices || stride == 0) return D3DERR_INVALIDCALL;
  if (index_format != D3DFMT_INDEX16 && index_format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  Source src;
  src.data[0] = static_cast<const uint8_t*>(data);
  // Indices count from the start of data, not from min_index, so the size includes the vertices
  // before min_index even though they aren't processed.
  src.size[0] = size_t(min_index + vertices) * stride;
  src.stride[0] = stride;
  HRESULT hr = draw(type, count, src, indices, index_format == D3DFMT_INDEX32, 0, min_index, vertices);
  if (hr == D3D_OK) {
    SetStreamSource(0, nullptr, 0, 0);
    // The indexed variant also drops the bound index buffer, so a later DrawIndexedPrimitive fails
    // until one is set again.
    SetIndices(nullptr);
  }
  return hr;
}

}  // namespace platform::d3d9

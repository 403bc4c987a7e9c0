/*
 * Draws a benchmark scene through OpenGL ES into offscreen renderbuffers, with EGL supplying a
 * context that has no window. The context must be made first and outlive every scene, because the
 * scene's constructor, frame and destructor all issue GL calls against whatever context is
 * current. A scene builds its program, texture and framebuffers once and sets the fixed state; a
 * frame then only clears, points the attributes at the scene's own vertices, draws, resolves and
 * waits. Any failure during set-up ends the process with a message.
 */
#include "bench/peer/gl_scene.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

namespace {

// Being noreturn, it lets callers go on without an error path. exit does not unwind the stack, so
// local objects such as a half-built context are not destroyed.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "peer: %s (EGL error 0x%x, GL error 0x%x)\n", what, eglGetError(), glGetError());
  std::exit(1);
}

// Returns a compiled shader, which the caller has to delete. On an error the log is printed first,
// cut to 1,024 bytes if longer, and the process ends.
GLuint compile(GLenum kind, const char* text) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "%s\n", log);
    fail("shader compile");
  }
  return s;
}

// Screen positions with pixel centres at integers (the device's convention) to clip space.
const char* const kVertexShader = R"(#version 300 es
in vec4 position;
in vec4 colour;  // bytes b, g, r, a of 0xAARRGGBB
in vec2 coord;
uniform vec2 to_clip;
out vec4 v_colour;
out vec2 v_coord;
void main() {
  gl_Position = vec4((position.x + 0.5) * to_clip.x - 1.0, 1.0 - (position.y + 0.5) * to_clip.y,
                     position.z * 2.0 - 1.0, 1.0);
  v_colour = colour.zyxw;
  v_coord = coord;
}
)";

// The fragment programs of the three shadings.
const char* fragment_shader(Shading shading) {
  // Diffuse uses neither the texture nor v_coord, so the linker may drop the coord attribute.
  // Program leaves the switch and takes the return at the end, which also gives every path a
  // result.
  switch (shading) {
    case Shading::Diffuse:
      return R"(#version 300 es
precision highp float;
in vec4 v_colour;
in vec2 v_coord;
out vec4 colour;
void main() { colour = v_colour; }
)";
    case Shading::Textured:
      return R"(#version 300 es
precision highp float;
uniform sampler2D tex;
in vec4 v_colour;
in vec2 v_coord;
out vec4 colour;
void main() { colour = texture(tex, v_coord) * v_colour; }
)";
    case Shading::Program:
      break;
  }
  return R"(#version 300 es
precision highp float;
uniform sampler2D tex;
uniform vec4 c0;
in vec4 v_colour;
in vec2 v_coord;
out vec4 colour;
void main() {
  vec4 r = texture(tex, v_coord) * v_colour;
  colour = vec4(r.rgb * c0.rgb, r.a);
}
)";
}

// Leaves the new renderbuffer bound, and the caller attaches it to the framebuffer bound at the
// time. A count of 1 takes the plain storage call, so the result is an ordinary single-sample
// buffer.
GLuint renderbuffer(GLenum format, GLsizei samples, GLsizei w, GLsizei h) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  if (samples > 1)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
  return rb;
}

}  // namespace

GlContext::GlContext(unsigned threads) {
  // llvmpipe reads its thread count when the display is initialised; 0 draws on the caller.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // The last argument of 1 replaces values already in the environment, so the driver and thread
  // count do not depend on the caller's shell. A request for 1 thread is passed on as 0, one for 8
  // as 8.
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LP_NUM_THREADS", std::to_string(threads <= 1 ? 0 : threads).c_str(), 1);
  display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) fail("no surfaceless EGL display");
  if (!eglBindAPI(EGL_OPENGL_ES_API)) fail("no OpenGL ES");
  // Drawing goes to framebuffer objects only: the context needs no configuration.
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, context_attribs);
  if (context_ == EGL_NO_CONTEXT) fail("no ES 3 context");
  // A context is current on one thread only, so scenes have to be made, drawn and destroyed on the
  // thread that ran this constructor.
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) fail("context not current");
}

GlContext::~GlContext() {
  // Released first, because a context that is still current is only marked for deletion and lives
  // on until it is let go.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  eglTerminate(display_);
}

// Needs the context to be current, since glGetString has no string to give without one.
std::string GlContext::renderer() const { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }

// Keeps a reference to the scene, and frame reads draws and vertices straight from it, so the
// scene must outlive this object and its vectors must not be emptied.
GlScene::GlScene(const Scene& scene) : scene_(scene) {
  const GLsizei w = GLsizei(scene.width), h = GLsizei(scene.height), samples = GLsizei(scene.samples);
  program_ = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, fragment_shader(scene.shading));
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // Attached shaders are only flagged here; GL frees them when the program itself is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) fail("program link");
  // glUniform calls act on the program in use, so this must come before the uniforms set below.
  glUseProgram(program_);
  // Two over the size turns pixels into clip units. At width 640, x = 0 lands at 0.5 * 2 / 640 -
  // 1, the centre of the leftmost pixel, and x = 639 at the same distance from the right edge.
  glUniform2f(glGetUniformLocation(program_, "to_clip"), 2.0f / float(w), 2.0f / float(h));
  position_ = glGetAttribLocation(program_, "position");
  colour_ = glGetAttribLocation(program_, "colour");
  // May be -1 when the shading does not use coordinates, which is why its uses are guarded.
  coord_ = glGetAttribLocation(program_, "coord");

  if (scene.shading != Shading::Diffuse) {
    const GLsizei n = GLsizei(scene.texture_size);
    std::vector<uint8_t> rgba(size_t(n) * n * 4);
    for (size_t i = 0; i < size_t(n) * n; ++i) {
      uint32_t t = scene.texels[i];
      // Texels are split by shifts into the r, g, b, a byte order GL expects: 0x80FF4020 becomes
      // FF, 40, 20, 80. Row order is kept, so the first row uploaded is the one at v = 0.
      rgba[i * 4 + 0] = uint8_t(t >> 16);
      rgba[i * 4 + 1] = uint8_t(t >> 8);
      rgba[i * 4 + 2] = uint8_t(t);
      rgba[i * 4 + 3] = uint8_t(t >> 24);
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const GLint filter = scene.linear ? GL_LINEAR : GL_NEAREST;
    // Must be set, since GL's default minifying filter wants mipmaps and only level 0 is uploaded;
    // the texture would otherwise be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glUniform1i(glGetUniformLocation(program_, "tex"), 0);
  }
  // The constant is 1 and leaves the colour as it is, but as a uniform the multiplication stays in
  // the shader.
  if (scene.shading == Shading::Program) glUniform4f(glGetUniformLocation(program_, "c0"), 1, 1, 1, 1);

  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  color_ = renderbuffer(GL_RGBA8, samples, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  depth_ = renderbuffer(GL_DEPTH24_STENCIL8, samples, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) fail("framebuffer incomplete");
  // A multisampled image needs a second, single-sample target to resolve into. The drawing
  // framebuffer is bound again afterwards.
  if (samples > 1) {
    glGenFramebuffers(1, &resolve_framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolve_framebuffer_);
    resolve_color_ = renderbuffer(GL_RGBA8, 1, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolve_color_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }
  glViewport(0, 0, w, h);
  glDisable(GL_CULL_FACE);
  if (scene.depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  if (scene.blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glClearColor(0, 0, 0, 1);
  glClearDepthf(1);
  // With no buffer bound, attribute pointers are read as addresses in client memory, which is how
  // frame passes the vertices.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(GLuint(position_));
  glEnableVertexAttribArray(GLuint(colour_));
  if (coord_ >= 0) glEnableVertexAttribArray(GLuint(coord_));
  // GL errors stay recorded until read, so this one check covers the calls above that were not
  // tested themselves.
  if (glGetError() != GL_NO_ERROR) fail("scene set-up");
}

GlScene::~GlScene() {
  // These calls need the context still current. The optional objects are tested because they exist
  // only for multisampled or textured scenes.
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteRenderbuffers(1, &color_);
  glDeleteRenderbuffers(1, &depth_);
  if (resolve_framebuffer_) glDeleteFramebuffers(1, &resolve_framebuffer_);
  if (resolve_color_) glDeleteRenderbuffers(1, &resolve_color_);
  if (texture_) glDeleteTextures(1, &texture_);
  glDeleteProgram(program_);
}

void GlScene::frame() {
  // Needed on every frame: the resolve below leaves the draw target on the other framebuffer, and
  // this call sets both read and draw targets back.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (scene_.clear) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  for (size_t i = 0; i < scene_.draws.size(); ++i) {
    const SceneDraw& draw = scene_.draws[i];
    // Even draws pass whatever the stored depth is, odd ones must be nearer or equal. The state
    // changes before each draw, and draw 0 sets it anew, so nothing carries over from the last
    // frame.
    if (scene_.toggle_depth_func) glDepthFunc((i & 1) ? GL_LEQUAL : GL_ALWAYS);
    const Vertex* v = &scene_.vertices[draw.first];
    // Four floats cover x, y, z and rhw, though the shader reads only the first three and outputs
    // w = 1.
    glVertexAttribPointer(GLuint(position_), 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->x);
    // Normalised, so bytes 0..255 arrive as 0..1. They lie in memory as b, g, r, a, and the
    // shader's zyxw swizzle puts them right.
    glVertexAttribPointer(GLuint(colour_), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), &v->color);
    if (coord_ >= 0) glVertexAttribPointer(GLuint(coord_), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->u);
    // A strip shares vertices between neighbours: 2 triangles take 4 vertices as a strip and 6 as
    // a list. Drawing starts at 0 because the pointers already begin at draw.first.
    const GLsizei count = GLsizei(draw.strip ? draw.triangles + 2 : draw.triangles * 3);
    glDrawArrays(draw.strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, 0, count);
  }
  if (resolve_framebuffer_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_framebuffer_);
    const GLint w = GLint(scene_.width), h = GLint(scene_.height);
    // A multisample resolve requires equal source and destination rectangles and matching formats;
    // both colour buffers are GL_RGBA8.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Waits until the rendering is done, so that a caller's clock measures the drawing and not
  // merely the queueing of commands.
  glFinish();
}

}  // namespace bench

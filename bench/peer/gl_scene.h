// The device benchmark's scenes drawn through OpenGL ES 3 on Mesa's llvmpipe, with EGL and
// no display: the peer the device is measured against.
#pragma once

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <string>

#include "bench/d3d9/scenes.h"

namespace bench {

// One EGL display and context on llvmpipe with `threads` rasteriser threads (1: everything
// on the calling thread, as the device draws with one thread).
class GlContext {
 public:
  explicit GlContext(unsigned threads);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  std::string renderer() const;

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

// A scene's frame through GL: the same vertices as client arrays, draw by draw, into a
// framebuffer of the scene's size and samples, resolved to one sample when multisampled,
// and finished.
class GlScene {
 public:
  explicit GlScene(const Scene& scene);
  ~GlScene();
  GlScene(const GlScene&) = delete;
  GlScene& operator=(const GlScene&) = delete;
  void frame();

 private:
  const Scene& scene_;
  GLuint program_ = 0, texture_ = 0;
  GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
  GLuint resolve_framebuffer_ = 0, resolve_color_ = 0;
  GLint position_ = -1, colour_ = -1, coord_ = -1;
};

}  // namespace bench

// What a top-level window shows: an SDL window (none without a display) and the client
// pixels that controls paint into, or the frames the device presents.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform::win32 {

struct Window;

struct TopLevelSurface {
  ~TopLevelSurface();

  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_width = 0;
  int texture_height = 0;
  bool renderer_vsync = false;
  bool fullscreen = false;
  bool letterbox = false;  // desktop fullscreen: the picture centred at its size on black
  double next_refresh = 0.0;  // pacing where the renderer cannot wait for the refresh itself

  int width = 0;  // client size
  int height = 0;
  std::vector<uint32_t> pixels;  // the painted client area, 0x00RRGGBB rows
  bool dirty = false;             // painted since last shown
};

void create_surface(Window* window);
void destroy_surface(Window* window);
Window* window_for_sdl_id(uint32_t id);

// The painted client area with open drop-down lists on top.
std::vector<uint32_t> compose_client(Window* top);
// Shows every painted client area that changed.
void flush_surfaces();
void mark_surface_dirty(Window* top);

// Scales a frame into the client area (or the fullscreen mode) and shows it.
void show_frame(Window* top, const uint32_t* pixels, uint32_t width, uint32_t height, bool wait_for_vblank);
bool set_surface_fullscreen(Window* top, bool fullscreen, uint32_t width, uint32_t height);

}  // namespace platform::win32

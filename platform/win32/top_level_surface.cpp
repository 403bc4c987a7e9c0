/*
 * Puts a top-level window's client pixels, or a frame handed in by a caller, on the screen through
 * SDL. Painted pixels wait behind the dirty flag until flush_surfaces composes them with the open
 * overlays; show_frame takes the other path and sends its frame straight on. Both paths meet in
 * show_pixels, which makes the renderer and texture on first use and keeps them in the surface for
 * later frames. Without a display the surface has pixels but no SDL window, so painting and
 * composing still work and showing does nothing.
 */
#include "platform/win32/top_level_surface.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/present_target.h"
#include "platform/win32/canvas.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Walks the window tree parent first, so the overlay of a later child lies over those drawn before
// it. Child handles that no longer resolve are skipped.
void draw_overlays(Window* window, uint32_t* pixels, int width, int height) {
  if (window->control && window->control->has_overlay()) {
    Canvas canvas = overlay_canvas(window, pixels, width, height);
    window->control->draw_overlay(window, canvas);
  }
  for (HWND child : window->children) {
    if (Window* c = find_window(child)) draw_overlays(c, pixels, width, height);
  }
}

// An existing renderer is kept and only asked to change its vsync. If SDL refuses, renderer_vsync
// keeps its old value, and show_pixels reads that to decide whether it must pace the frames
// itself.
bool ensure_renderer(TopLevelSurface& s, bool vsync) {
  if (!s.sdl) return false;
  if (s.renderer && s.renderer_vsync != vsync) {
    if (SDL_RenderSetVSync(s.renderer, vsync ? 1 : 0) == 0) s.renderer_vsync = vsync;
  }
  if (s.renderer) return true;
  // Immediate frames through SDL's software renderer; frames that wait for the refresh
  // through an accelerated one that can, where there is one.
  if (vsync) {
    s.renderer = SDL_CreateRenderer(s.sdl, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    s.renderer_vsync = s.renderer != nullptr;
  }
  if (!s.renderer) s.renderer = SDL_CreateRenderer(s.sdl, -1, SDL_RENDERER_SOFTWARE);
  // Last resort: with no flags, SDL may pick whichever driver works.
  if (!s.renderer) s.renderer = SDL_CreateRenderer(s.sdl, -1, 0);
  return s.renderer != nullptr;
}

// The texture is replaced only when the frame size changes. After a failed creation the pointer is
// null, so the next frame tries again.
bool ensure_texture(TopLevelSurface& s, int width, int height) {
  if (s.texture && s.texture_width == width && s.texture_height == height) return true;
  if (s.texture) SDL_DestroyTexture(s.texture);
  s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!s.texture) return false;
  // The pixels are 0x00RRGGBB: with blending on, their zero top byte would count as fully
  // transparent and nothing would show.
  SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
  s.texture_width = width;
  s.texture_height = height;
  return true;
}

// Fullscreen on a display that kept its mode: the picture at its own size in the middle of
// the black screen, shrunk (aspect kept) only where the screen is smaller.
SDL_Rect centred_rect(TopLevelSurface& s, int width, int height) {
  // The frame's own size stands in if the output size cannot be read. A 800x600 picture on
  // 1920x1080 keeps its size and lands at (560, 240); 1600x1200 on 1024x600 takes the smaller
  // ratio, 0.5, and becomes 800x600 at (112, 0).
  int out_w = width, out_h = height;
  SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h);
  int w = width, h = height;
  if (w > out_w || h > out_h) {
    const double scale = std::min(double(out_w) / w, double(out_h) / h);
    w = std::max(1, int(w * scale));
    h = std::max(1, int(h * scale));
  }
  return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

void show_pixels(TopLevelSurface& s, const uint32_t* pixels, int width, int height, bool vsync) {
  if (width <= 0 || height <= 0 || !ensure_renderer(s, vsync) || !ensure_texture(s, width, height)) return;
  // The pitch of width * 4 means the rows must follow each other without padding.
  SDL_UpdateTexture(s.texture, nullptr, pixels, width * 4);
  // The clear paints the bars around a letterboxed picture; otherwise the copy covers the whole
  // output.
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  if (s.letterbox) {
    const SDL_Rect centred = centred_rect(s, width, height);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, &centred);
  } else {
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
  }
  SDL_RenderPresent(s.renderer);
  if (vsync && !s.renderer_vsync) {
    // No renderer that waits for the refresh: keep to the display's rate instead.
    SDL_DisplayMode mode{};
    int hz = SDL_GetWindowDisplayMode(s.sdl, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    double period = 1.0 / hz, now = now_seconds();
    // More than one period behind (as on the first frame, when next_refresh is 0), the schedule
    // restarts from now instead of rushing frames to catch up. At 60 Hz, a next_refresh 5 ms in
    // the past moves to about 11.7 ms ahead and the thread sleeps that long; one 100 ms in the
    // past gives a full 16.7 ms sleep.
    if (s.next_refresh < now - period) s.next_refresh = now;
    s.next_refresh += period;
    if (s.next_refresh > now) std::this_thread::sleep_for(std::chrono::duration<double>(s.next_refresh - now));
  }
}

}  // namespace

TopLevelSurface::~TopLevelSurface() {
  // Shutting down SDL's video subsystem destroys its windows, so after that these pointers must
  // not be passed to SDL again.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (sdl) SDL_DestroyWindow(sdl);
}

void create_surface(Window* window) {
  auto s = std::make_unique<TopLevelSurface>();
  s->width = client_width(window);
  s->height = client_height(window);
  s->pixels.assign(static_cast<size_t>(s->width) * s->height, 0);
  if (!is_headless()) {
    Uint32 flags = (window->style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Both must be set for a title bar, so a
    // window with only WS_BORDER is borderless here.
    if ((window->style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (window->ex_style & TOPMOST_EX_STYLE) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // An empty client area still gets a 1x1 SDL window, while width and height keep the true size.
    // If creation fails, sdl stays null and the surface behaves as it does without a display.
    s->sdl = SDL_CreateWindow(window->title.c_str(), window->rect.left, window->rect.top, std::max(s->width, 1),
                              std::max(s->height, 1), flags);
  }
  window->surface = std::move(s);
}

void destroy_surface(Window* window) { window->surface.reset(); }

Window* window_for_sdl_id(uint32_t id) {
  for (Window* top : top_level_windows()) {
    if (top->surface && top->surface->sdl && SDL_GetWindowID(top->surface->sdl) == id) return top;
  }
  return nullptr;
}

std::vector<uint32_t> compose_client(Window* top) {
  if (!top || !top->surface) return {};
  TopLevelSurface& s = *top->surface;
  // Overlays go onto a copy, so the painted pixels never contain them and closing a list uncovers
  // what was beneath.
  std::vector<uint32_t> composed = s.pixels;
  draw_overlays(top, composed.data(), s.width, s.height);
  return composed;
}

void mark_surface_dirty(Window* top) {
  if (top && top->surface) top->surface->dirty = true;
}

void flush_surfaces() {
  for (Window* top : top_level_windows()) {
    if (!top->surface || !top->surface->dirty) continue;
    TopLevelSurface& s = *top->surface;
    // Cleared even when there is no SDL window to show, so the flag does not stay set without a
    // display.
    s.dirty = false;
    if (!s.sdl) continue;
    std::vector<uint32_t> composed = compose_client(top);
    show_pixels(s, composed.data(), s.width, s.height, false);
  }
}

// The frame touches neither the painted pixels nor the overlays. If the client area is marked
// dirty later, the next flush_surfaces covers the frame.
void show_frame(Window* top, const uint32_t* pixels, uint32_t width, uint32_t height, bool wait_for_vblank) {
  if (!top || !top->surface || !top->surface->sdl || !pixels) return;
  show_pixels(*top->surface, pixels, static_cast<int>(width), static_cast<int>(height), wait_for_vblank);
}

// Tries a real mode switch first, then a borderless window over the whole desktop with the picture
// letterboxed.
bool set_surface_fullscreen(Window* top, bool fullscreen, uint32_t width, uint32_t height) {
  if (!top || !top->surface) return false;
  TopLevelSurface& s = *top->surface;
  if (!s.sdl) {  // no display: nothing to switch
    s.fullscreen = fullscreen;
    return true;
  }
  if (!fullscreen) {
    s.letterbox = false;
    if (SDL_SetWindowFullscreen(s.sdl, 0) != 0) return false;
    s.fullscreen = false;
    return true;
  }
  const int display = std::max(SDL_GetWindowDisplayIndex(s.sdl), 0);
  SDL_DisplayMode wanted{};
  wanted.w = static_cast<int>(width);
  wanted.h = static_cast<int>(height);
  SDL_DisplayMode closest{};
  // SDL may answer with a larger mode than the one asked for, so only an exact width and height
  // count. The window's display mode is set before going fullscreen because SDL_WINDOW_FULLSCREEN
  // switches to that mode.
  if (SDL_GetClosestDisplayMode(display, &wanted, &closest) && closest.w == wanted.w && closest.h == wanted.h &&
      SDL_SetWindowDisplayMode(s.sdl, &closest) == 0 && SDL_SetWindowFullscreen(s.sdl, SDL_WINDOW_FULLSCREEN) == 0) {
    s.letterbox = false;
    s.fullscreen = true;
    return true;
  }
  // The display cannot switch to that mode: cover the whole screen, black around the
  // picture. Without a window manager to do it, the window takes the screen's bounds itself.
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(display, &bounds) == 0) {
    SDL_SetWindowBordered(s.sdl, SDL_FALSE);
    SDL_SetWindowPosition(s.sdl, bounds.x, bounds.y);
    SDL_SetWindowSize(s.sdl, bounds.w, bounds.h);
  }
  if (SDL_SetWindowFullscreen(s.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  SDL_RaiseWindow(s.sdl);
  s.letterbox = true;
  s.fullscreen = true;
  return true;
}

}  // namespace platform::win32

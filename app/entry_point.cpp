/*
 * Brings the program's services up in dependency order, runs the message loop until it returns,
 * then takes them down and ends the process. A failed memory or window set-up ends it with exit
 * code 1.
 */
#include "app/entry_point.h"

#include <cstdlib>

#include "app/main_loop.h"
#include "services/memory_handler.h"
#include "app/music.h"
#include "app/window_handler.h"
#include "math/constant_vectors.h"
#include "pack/project.h"

namespace {

constexpr uint32_t INITIAL_WIDTH = 640;
constexpr uint32_t INITIAL_HEIGHT = 480;

}  // namespace

void load_and_start() {
  load_project(&g_project, g_pack_sizes);
  music_play();
}

void win_main(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_vec_zero = Vector3(0.0f, 0.0f, 0.0f);
  g_axis_x = Vector3(1.0f, 0.0f, 0.0f);
  g_axis_y = Vector3(0.0f, 1.0f, 0.0f);
  g_axis_z = Vector3(0.0f, 0.0f, 1.0f);

  if (!g_memory_handler.init()) {
    MessageBoxA(nullptr, "error", "failed to init memory handler", MB_OK);
    std::exit(1);
  }
  if (!g_window_handler.init(INITIAL_WIDTH, INITIAL_HEIGHT, instance)) {
    MessageBoxA(nullptr, "error", "failed to init window handler and directx9. check d3d version.", MB_OK);
    std::exit(1);
  }
  // The sound library gets the main window, so this follows the window handler; it precedes
  // loading because opening the music stream needs an initialised library.
  music_init(g_main_window);
  load_and_start();

  run_message_loop();

  music_stop();
  music_shutdown();
  g_window_handler.shutdown();
  g_memory_handler.release();
  ExitProcess(0);
}

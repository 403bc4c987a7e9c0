/*
 * Formats a fault into one line and ends the load through the handler, if one is set, or else
 * through a message box and exit.
 */
#include "pack/pack_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <windows.h>

static PackFailureHandler g_failure_handler = nullptr;

void set_pack_failure_handler(PackFailureHandler handler) { g_failure_handler = handler; }

void pack_fail(uint32_t stream, const char* format, ...) {
  char detail[512];
  va_list args;
  va_start(args, format);
  // Cuts the detail at 511 characters; text has 640 bytes, so the prefix still fits.
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  char text[640];
  if (stream == PACK_NO_STREAM) {
    std::snprintf(text, sizeof text, "Data pack is damaged: %s", detail);
  } else {
    std::snprintf(text, sizeof text, "Data pack is damaged: stream %u: %s", stream, detail);
  }
  if (g_failure_handler) {
    g_failure_handler(text);
    std::abort();  // a handler that returns has broken its contract
  }
  MessageBoxA(nullptr, text, "Error", MB_OK);
  ExitProcess(1);
}

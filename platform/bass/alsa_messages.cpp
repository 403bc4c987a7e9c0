#include "platform/bass/alsa_messages.h"

#include <dlfcn.h>

namespace platform::bass {

namespace {

// snd_lib_error_handler_t: file, line, function, error number, printf format and arguments.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void ignore(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silence_alsa_messages() {
  // The library SDL loads itself: it is looked up, never required.
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return false;
    auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(ignore);
    return true;  // stays loaded, so the handler stays in place
  }();
  (void)done;
}

}  // namespace platform::bass

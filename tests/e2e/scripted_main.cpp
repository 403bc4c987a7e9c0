// A test entry for the program: installs an input script, a clock and faults through the
// platform's test hooks from its command line, then runs the program as the player does.
//
//   --click CLASS X Y FRAME    --key-down VK FRAME    --key-up VK FRAME    --close CLASS FRAME
//   --virtual-clock SECONDS    --headless             --limit-memory       --register-class NAME
//   --refuse-display-mode      --refuse-fullscreen
#include <windows.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing.h"

namespace {

using platform::testing::InputEvent;

[[noreturn]] void usage(const char* what) {
  std::fprintf(stderr, "qv_scripted: bad arguments near %s\n", what);
  std::exit(2);
}

// Leaves the process a little room above what it uses now, far less than the arena needs.
void limit_address_space() {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (8u << 20);
  rlimit r{limit, limit};
  setrlimit(RLIMIT_AS, &r);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<InputEvent> script;
  bool has_script = false, limit_memory = false;
  std::vector<std::string> classes;
  auto need = [&](int i, int n) {
    if (i + n >= argc) usage(argv[i]);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--click") {
      need(i, 4);
      script.push_back({InputEvent::Kind::Click, static_cast<uint32_t>(std::atoi(argv[i + 4])), 0, argv[i + 1],
                        std::atoi(argv[i + 2]), std::atoi(argv[i + 3])});
      i += 4;
      has_script = true;
    } else if (a == "--key-down" || a == "--key-up") {
      need(i, 2);
      script.push_back({a == "--key-down" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp,
                        static_cast<uint32_t>(std::atoi(argv[i + 2])), std::atoi(argv[i + 1]), "", 0, 0});
      i += 2;
      has_script = true;
    } else if (a == "--close") {
      need(i, 2);
      script.push_back({InputEvent::Kind::Close, static_cast<uint32_t>(std::atoi(argv[i + 2])), 0, argv[i + 1], 0, 0});
      i += 2;
      has_script = true;
    } else if (a == "--virtual-clock") {
      need(i, 1);
      platform::testing::use_virtual_clock(std::atof(argv[++i]));
    } else if (a == "--headless") {
      platform::testing::force_headless(true);
    } else if (a == "--limit-memory") {
      limit_memory = true;
    } else if (a == "--register-class") {
      need(i, 1);
      classes.push_back(argv[++i]);
    } else if (a == "--refuse-display-mode") {
      platform::testing::refuse_display_mode(true);
    } else if (a == "--refuse-fullscreen") {
      platform::testing::refuse_fullscreen(true);
    } else {
      usage(argv[i]);
    }
  }
  if (has_script) platform::testing::set_input_script(script);

  platform::start();
  for (const std::string& name : classes) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = platform::module_instance();
    wc.lpszClassName = name.c_str();
    RegisterClassExA(&wc);
  }
  if (limit_memory) limit_address_space();
  return WinMain(platform::module_instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT);
}

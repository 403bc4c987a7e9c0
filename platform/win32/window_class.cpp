/*
 * Keeps the window classes in two lists, one registered by the program and one of built-in
 * controls. Lookup searches the program's list first, so a class registered under a control's name
 * hides the control. Windows point straight at these records, so a class must outlast its windows:
 * unregistering is refused while any are alive.
 */
#include <windows.h>

#include <strings.h>

#include <list>

#include "platform/win32/controls/controls.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

// The class record size of the 32-bit platform the program was written for, next to ours.
constexpr UINT WNDCLASSEXA_SIZE_32 = 48;

struct Classes {
  // Not rewound by reset_classes, so numbering continues after a reset.
  ATOM next_atom = 0xC000;
  std::list<WindowClass> application;  // stable addresses: windows point at their class
  std::list<WindowClass> built_in;
};

// Fills the control list on first use. reset_classes leaves that list alone, so the controls stay
// available.
Classes& classes() {
  static Classes c;
  if (c.built_in.empty()) {
    for (const BuiltInClass& b : built_in_control_classes()) {
      WindowClass cls;
      cls.name = b.name;
      cls.proc = b.proc;
      cls.built_in = true;
      c.built_in.push_back(cls);
    }
  }
  return c;
}

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

WindowClass* find_class(const char* name) {
  if (!name) return nullptr;
  Classes& c = classes();
  for (WindowClass& cls : c.application) {
    if (same_name(cls.name, name)) return &cls;
  }
  for (WindowClass& cls : c.built_in) {
    if (same_name(cls.name, name)) return &cls;
  }
  return nullptr;
}

// Call only once the windows are gone, as their class pointers would dangle.
void reset_classes() { classes().application.clear(); }

}  // namespace platform::win32

using namespace platform::win32;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wcx) {
  // Programs may pass the 32-bit size, 48, or the size of the structure as built here; fields are
  // read through the current layout in both cases.
  if (!wcx || (wcx->cbSize != WNDCLASSEXA_SIZE_32 && wcx->cbSize != sizeof(WNDCLASSEXA))) return 0;
  if (!wcx->lpszClassName || !wcx->lpszClassName[0] || !wcx->lpfnWndProc) return 0;
  Classes& c = classes();
  for (const WindowClass& cls : c.application) {
    // Only the program's own classes count as duplicates.
    if (same_name(cls.name, wcx->lpszClassName)) return 0;
  }
  WindowClass cls;
  cls.name = wcx->lpszClassName;
  cls.style = wcx->style;
  cls.proc = wcx->lpfnWndProc;
  cls.instance = wcx->hInstance;
  cls.background = wcx->hbrBackground;
  c.application.push_back(cls);
  return c.next_atom++;
}

BOOL WINAPI UnregisterClassA(LPCSTR class_name, HINSTANCE instance) {
  if (!class_name) return FALSE;
  Classes& c = classes();
  for (auto it = c.application.begin(); it != c.application.end(); ++it) {
    // Name and instance must both match.
    if (!same_name(it->name, class_name) || it->instance != instance) continue;
    if (it->live_windows > 0) return FALSE;
    c.application.erase(it);
    return TRUE;
  }
  return FALSE;
}

// The built-in control classes of the setup window: "Button" (push button and automatic
// check box), "Static" and "ComboBox" (drop-down list), in the classic flat look.
#pragma once

#include <windows.h>

#include <vector>

namespace platform::win32 {

struct BuiltInClass {
  const char* name;
  WNDPROC proc;
};
const std::vector<BuiltInClass>& built_in_control_classes();

LRESULT CALLBACK button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK combo_box_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace platform::win32

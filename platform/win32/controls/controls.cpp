/*
 * Pairs the built-in class names with their window procedures in one list, built on the first call
 * and shared afterwards.
 */
#include "platform/win32/controls/controls.h"

#include "platform/win32/message_box_window.h"

namespace platform::win32 {

const std::vector<BuiltInClass>& built_in_control_classes() {
  static const std::vector<BuiltInClass> classes = {
      {"Button", button_proc}, {"Static", static_proc}, {"ComboBox", combo_box_proc}, {MESSAGE_BOX_CLASS, message_box_proc}};
  return classes;
}

}  // namespace platform::win32

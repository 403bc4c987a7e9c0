// The process entry: starts the platform layer and hands over to the program's WinMain.
#include <windows.h>

#include "platform/process.h"

int main() {
  platform::start();
  return WinMain(platform::module_instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT);
}

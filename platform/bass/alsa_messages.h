// ALSA's library writes its own error lines to standard error when SDL asks it for a device
// that is not there; the player reports a missing sound device with its one message box.
#pragma once

namespace platform::bass {

// Routes the messages of ALSA's library (when it is installed) to nowhere.
void silence_alsa_messages();

}  // namespace platform::bass

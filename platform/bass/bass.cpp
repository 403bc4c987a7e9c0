// The BASS calls over SDL2 audio. Streams are decoded whole at creation; the SDL audio
// thread mixes the playing ones. Without an output device the streams still exist and
// their position follows platform::clock_seconds() from the moment they start playing.
#include <bass.h>

#include <SDL.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include <platform/present_target.h>
#include <platform/process.h>

#include "platform/bass/alsa_messages.h"
#include "platform/bass/pcm_decoder.h"
#include "platform/bass/stream_state.h"

namespace platform::bass {
namespace {

constexpr uint16_t OUTPUT_BUFFER_FRAMES = 1024;

struct Library {
  std::mutex lock;  // guards everything below against the audio thread
  std::map<DWORD, std::unique_ptr<StreamState>> streams;
  DWORD next_handle = 1;
  bool initialised = false;         // BASS_Init succeeded and BASS_Free has not run
  SDL_AudioDeviceID device = 0;     // 0: no output, positions follow the clock
  uint64_t latency_frames = 0;      // output frames between mixing and hearing
  bool exit_hook_installed = false;
};

Library& library() {
  static Library* lib = new Library;  // never destroyed: the audio thread may outlive statics
  return *lib;
}

double output_now() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Position of a stream in frames; the library lock is held.
uint64_t position_frames(Library& lib, StreamState& stream) {
  if (lib.device) return stream.heard_frames(output_now(), lib.latency_frames);
  return stream.clock_frames(platform::clock_seconds());
}

void SDLCALL mix_callback(void* user, Uint8* bytes, int length) {
  auto* lib = static_cast<Library*>(user);
  SDL_memset(bytes, 0, static_cast<size_t>(length));
  auto* out = reinterpret_cast<int16_t*>(bytes);
  uint32_t frames = static_cast<uint32_t>(length) / 4;
  std::lock_guard<std::mutex> guard(lib->lock);
  double now = output_now();
  for (auto& entry : lib->streams) entry.second->mix(out, frames, now);
}

void close_output(Library& lib) {
  SDL_AudioDeviceID device;
  {
    std::lock_guard<std::mutex> guard(lib.lock);
    device = lib.device;
    lib.device = 0;
  }
  if (device) {
    SDL_CloseAudioDevice(device);  // joins the audio thread
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void close_output_at_exit() { close_output(library()); }

StreamState* find(Library& lib, DWORD handle) {
  auto it = lib.streams.find(handle);
  return it == lib.streams.end() ? nullptr : it->second.get();
}

}  // namespace
}  // namespace platform::bass

using namespace platform::bass;

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
  Library& lib = library();
  if (lib.initialised || device < -1 || freq == 0) return FALSE;
  if (!lib.exit_hook_installed) {
    platform::add_exit_hook(close_output_at_exit);
    lib.exit_hook_installed = true;
  }
  // The documented "no sound" device, and tests on the virtual clock: streams run on the
  // clock and nothing is output.
  if (device == 0 || platform::clock_is_virtual()) {
    lib.initialised = true;
    return TRUE;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  platform::bass::silence_alsa_messages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(OUTPUT_RATE);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = OUTPUT_BUFFER_FRAMES;
  want.callback = mix_callback;
  want.userdata = &lib;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(lib.lock);
  lib.device = id;
  lib.latency_frames = have.samples ? have.samples : OUTPUT_BUFFER_FRAMES;
  lib.initialised = true;
  return TRUE;
}

BOOL BASS_Start(void) {
  Library& lib = library();
  if (!lib.initialised) return FALSE;
  if (lib.device) SDL_PauseAudioDevice(lib.device, 0);
  return TRUE;
}

BOOL BASS_Free(void) {
  Library& lib = library();
  bool was_initialised = lib.initialised;
  close_output(lib);
  std::lock_guard<std::mutex> guard(lib.lock);
  lib.streams.clear();
  lib.initialised = false;
  return was_initialised ? TRUE : FALSE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD) {
  // Only memory files: the program reads no files.
  if (!mem || !file || length == 0) return 0;
  DecodedPcm pcm;
  if (!decode_ogg_vorbis(static_cast<const uint8_t*>(file) + offset, static_cast<size_t>(length), &pcm))
    return 0;
  auto stream = std::make_unique<StreamState>(std::move(pcm));
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  DWORD handle = lib.next_handle++;
  if (lib.next_handle == 0) lib.next_handle = 1;
  lib.streams[handle] = std::move(stream);
  return handle;
}

BOOL BASS_StreamFree(HSTREAM handle) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  return lib.streams.erase(handle) ? TRUE : FALSE;
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  StreamState* stream = find(lib, handle);
  if (!stream) return FALSE;
  stream->play(flush != FALSE, lib.device ? output_now() : platform::clock_seconds());
  return TRUE;
}

BOOL BASS_ChannelStop(DWORD handle) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  StreamState* stream = find(lib, handle);
  if (!stream) return FALSE;
  stream->stop(position_frames(lib, *stream));
  return TRUE;
}

QWORD BASS_ChannelGetPosition(DWORD handle) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  StreamState* stream = find(lib, handle);
  if (!stream) return static_cast<QWORD>(-1);
  return position_frames(lib, *stream) * stream->pcm().bytes_per_frame();
}

QWORD BASS_StreamGetLength(HSTREAM handle) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  StreamState* stream = find(lib, handle);
  if (!stream) return static_cast<QWORD>(-1);
  return stream->length_frames() * stream->pcm().bytes_per_frame();
}

float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  StreamState* stream = find(lib, handle);
  if (!stream) return -1.0f;
  double bytes_per_second = static_cast<double>(stream->pcm().rate) * stream->pcm().bytes_per_frame();
  return static_cast<float>(static_cast<double>(pos) / bytes_per_second);
}

/*
 * Decodes an Ogg Vorbis file in memory through vorbisfile, whose callbacks read, seek and tell on
 * a MemoryFile cursor. decode_ogg_vorbis takes the rate and channel count at opening, then appends
 * each decoded chunk to a local buffer. The result moves to the caller only on success, so a
 * failure leaves the output empty.
 */
#include "platform/bass/pcm_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace platform::bass {
namespace {

struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t memory_read(void* dest, size_t size, size_t count, void* source) {
  auto* file = static_cast<MemoryFile*>(source);
  if (size == 0) return 0;
  size_t left = file->size - file->pos;
  // Only whole items are copied; at the end of the data this gives 0, which vorbisfile takes as
  // end of file.
  size_t items = std::min(count, left / size);
  std::memcpy(dest, file->data + file->pos, items * size);
  file->pos += items * size;
  return items;
}

int memory_seek(void* source, ogg_int64_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(file->pos);
  else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(file->size);
  else if (whence != SEEK_SET) return -1;
  ogg_int64_t target = base + offset;
  // The end itself is a valid target: seeking there and then calling memory_tell gives the file's
  // size.
  if (target < 0 || target > static_cast<ogg_int64_t>(file->size)) return -1;
  file->pos = static_cast<size_t>(target);
  return 0;
}

long memory_tell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

}  // namespace

bool decode_ogg_vorbis(const uint8_t* data, size_t size, DecodedPcm* out) {
  *out = DecodedPcm{};
  if (!data || size == 0) return false;
  MemoryFile file{data, size, 0};
  // There is no close callback, because the caller owns the bytes.
  ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return false;

  bool ok = true;
  vorbis_info* info = ov_info(&vf, -1);
  if (!info || info->channels <= 0 || info->rate <= 0) ok = false;
  DecodedPcm pcm;
  if (ok) {
    pcm.rate = static_cast<uint32_t>(info->rate);
    pcm.channels = static_cast<uint32_t>(info->channels);
    // The total only sizes the reservation; on an error it is negative, and the vector grows in
    // the loop instead.
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (total > 0) pcm.samples.reserve(static_cast<size_t>(total) * pcm.channels);
  }
  char buffer[16384];
  int section = -1;
  while (ok) {
    long got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: decoding resumes after it
    if (got < 0) {
      ok = false;
      break;
    }
    vorbis_info* now = ov_info(&vf, section);
    if (!now || static_cast<uint32_t>(now->rate) != pcm.rate ||
        static_cast<uint32_t>(now->channels) != pcm.channels) {
      ok = false;
      break;
    }
    // got counts bytes over all channels: 4096 bytes of stereo are 2048 samples, or 1024 frames.
    size_t count = static_cast<size_t>(got) / 2;
    size_t start = pcm.samples.size();
    pcm.samples.resize(start + count);
    std::memcpy(pcm.samples.data() + start, buffer, count * 2);
  }
  ov_clear(&vf);
  if (!ok) return false;
  // ov_read hands out whole frames; keep the invariant even for a truncated last packet.
  pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % pcm.channels);
  *out = std::move(pcm);
  return true;
}

}  // namespace platform::bass

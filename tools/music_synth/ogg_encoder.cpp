/*
 * Encodes interleaved float samples into an Ogg Vorbis stream held in memory. Samples pass through
 * libvorbis as blocks, become packets, and are gathered by libogg into pages that are appended to
 * the output. The header packets must go in first, and a write of zero frames must end the input
 * so that the encoder releases its last blocks. All codec state is local to the call.
 */
#include "tools/music_synth/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace music_synth {
namespace {

constexpr int STREAM_SERIAL = 0x71760001;
// This is only how many frames are handed over at a time; libvorbis picks its own block sizes.
constexpr long BLOCK_FRAMES = 1024;

// The page points into memory owned by the stream, which later calls may reuse, so its bytes are
// copied at once.
void append_page(const ogg_page& page, std::vector<uint8_t>* out) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

bool encode_ogg_vorbis(const std::vector<float>& samples, const EncodeSettings& settings,
                       std::vector<uint8_t>* out) {
  out->clear();
  // Zero channels is refused early because the count is a divisor below.
  if (settings.channels == 0) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, static_cast<long>(settings.channels), static_cast<long>(settings.rate),
                             settings.quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, STREAM_SERIAL);

  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  // The headers go on pages of their own, ahead of the audio, as decoders expect.
  while (ogg_stream_flush(&stream, &page) != 0) append_page(page, out);

  const size_t channels = settings.channels;
  // Samples that do not fill a whole frame are dropped: 5 samples in 2 channels make 2 frames.
  const size_t frames = samples.size() / channels;
  size_t done = 0;
  bool end_of_stream = false;
  // 2500 frames are written as 1024, 1024 and 452, then a final pass with 0. Empty input goes
  // straight to that final pass.
  while (!end_of_stream) {
    long count = static_cast<long>(std::min<size_t>(BLOCK_FRAMES, frames - done));
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // marks the end of the input
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, count);
      for (long i = 0; i < count; ++i)
        for (size_t c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c];
      vorbis_analysis_wrote(&dsp, count);
      done += static_cast<size_t>(count);
    }
    // One write may complete no block or several, so everything ready is drained before more input
    // is given.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        // Before the end of the stream this normally yields only pages that are full enough; the
        // rest waits for later packets or the final flush.
        while (ogg_stream_pageout(&stream, &page) != 0) {
          append_page(page, out);
          if (ogg_page_eos(&page)) end_of_stream = true;
        }
      }
    }
    if (count == 0) {
      while (ogg_stream_flush(&stream, &page) != 0) append_page(page, out);
      end_of_stream = true;
    }
  }

  // The state is released in reverse order of setup, with info last because the encoder state
  // refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}

}  // namespace music_synth

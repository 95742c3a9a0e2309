// Ogg Vorbis encoding of the title tune through libvorbisenc.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include <vorbis/vorbisenc.h>

#include "sounds/sounds.h"

namespace assetgen::snd {

namespace {

// The header and body are two separate buffers that must land back to back. A failed header write
// skips the body, and a short write counts as failure.
bool WritePage(FILE* f, const ogg_page& page)
{
    return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) == static_cast<size_t>(page.body_len);
}

} // namespace

// `channels` must not be zero, since it divides the sample count. Samples are taken to run at
// `Rate`. A write that fails part way removes the file, so a false return after the encoding has
// begun leaves no truncated tune behind.
bool WriteOggVorbis(const std::string& path, const std::vector<float>& interleaved, int channels, float quality,
                    std::string& error)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, Rate, quality) != 0) {
        vorbis_info_clear(&info);
        error = "the Vorbis encoder refused its settings";
        return false;
    }
    // Opened only once the encoder has accepted the settings, because "wb" empties a file that is
    // already there.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        vorbis_info_clear(&info);
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }

    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "Quonbrel Vesk title tune");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x51564B31); // a fixed serial number keeps the file identical per build

    bool ok = true;
    ogg_packet header, headerComment, headerCode;
    // A Vorbis stream must begin with these three packets in this order: identification, comment,
    // setup.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing, rather than waiting for full pages, ends the headers on a page of their own, so
    // that audio starts on a fresh page as the format demands.
    ogg_page page;
    while (ok && ogg_stream_flush(&stream, &page) != 0) ok = WritePage(f, page);

    // Whole frames only: 10001 floats in stereo give 5000 frames and the odd one is dropped.
    const long frames = static_cast<long>(interleaved.size() / static_cast<size_t>(channels));
    const long chunk = 4096;
    bool eos = false;
    for (long pos = 0; ok && !eos;) {
        // 10000 frames go in as 4096, 4096 and 1808. The fourth pass gets n = 0 and sends the end
        // marker, as does the first pass for empty input.
        const long n = std::min(chunk, frames - pos);
        if (n > 0) {
            // The encoder lends one array per channel, so the interleaved samples are split here.
            // Nothing counts as input until vorbis_analysis_wrote says how many were filled in.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[static_cast<size_t>((pos + i) * channels + c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            pos += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0); // end of stream: the last page records the exact length
        }
        // One chunk may complete no block or several, so this drains all that are ready before
        // more input is given.
        while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ok && ogg_stream_pageout(&stream, &page) != 0) {
                    ok = WritePage(f, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n <= 0 && !eos) {
            // Flush whatever the encoder still holds after the end marker.
            while (ok && ogg_stream_flush(&stream, &page) != 0) {
                ok = WritePage(f, page);
                if (ogg_page_eos(&page)) eos = true;
            }
            // Ends the outer loop even if no page carried the end flag.
            eos = true;
        }
    }

    // The block refers to the dsp state and that to `info`, so they are cleared in this order,
    // with `info` last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // Buffered data may reach the disk only here, so a full disk can show up as a failed close.
    // The file is closed even after an earlier error.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        error = "cannot write " + path;
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace assetgen::snd

/*
 * Builds known sounds and measures what comes back from the mixer. Sine samples are wrapped as WAV
 * bytes or encoded as Ogg Vorbis, written to disk for the code under test to open, and the mixed
 * output is then checked by level and by counting waves. TDataFolder prepares the working folder
 * first and must outlive whatever opens files by relative path, since the current directory it
 * changes belongs to the whole process.
 */
#include "audio_fixture.h"

#include "platform/sound_device.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace audiotest {

// Order matters: the position counted from 0 is the effect's id, so wiatr1.wav has to stay at
// index 23.
const char* const EffectFiles[34] = {
    "hopgl.wav",  "hop.wav",    "splash.wav", "mlask1.wav", "mlask2.wav",     "mlask3.wav",     "gulp1.wav",
    "burp1.wav",  "burp2.wav",  "ptak1.wav",  "ptak2.wav",  "ptak3.wav",      "ptak4.wav",      "ptak5.wav",
    "ptak6.wav",  "ptak7.wav",  "ptak8.wav",  "ptak9.wav",  "ptak10.wav",     "ptak11.wav",     "ptak12.wav",
    "swierszcz1.wav", "swierszcz2.wav", "wiatr1.wav", "wrona1.wav", "wrona2.wav", "wrona3.wav", "zaby1.wav",
    "zaby2.wav",  "zaby3.wav",  "zaby4.wav",  "muchy1.wav", "muchy2.wav",     "deszcz.wav",
};

std::vector<int16_t> Sine(double hz, double seconds, double amplitude, int rate)
{
    std::vector<int16_t> out(static_cast<size_t>(seconds * rate));
    // Amplitude must stay within 0..1, as anything larger would not fit 16 bits at the crests.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return out;
}

std::vector<float> SineFloat(double hz, double seconds, double amplitude, int rate)
{
    // A fractional length is cut down: 0.305 s at 44100 Hz is 13450.5, giving 13450 samples.
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return out;
}

namespace {
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    // Lowest byte first whatever the host's byte order: 44100 (0xAC44) becomes 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}
} // namespace

std::vector<uint8_t> WavBytes(const std::vector<uint8_t>& sampleBytes, int rate, int channels, int bits, int formatTag)
{
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    // Counts what follows this field: 4 for WAVE, 24 for the fmt chunk and 8 for the data header,
    // then the samples.
    Put32(b, static_cast<uint32_t>(36 + sampleBytes.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, static_cast<uint16_t>(formatTag));
    Put16(b, static_cast<uint16_t>(channels));
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(b, static_cast<uint16_t>(channels * bits / 8));
    Put16(b, static_cast<uint16_t>(bits));
    PutTag(b, "data");
    Put32(b, static_cast<uint32_t>(sampleBytes.size()));
    b.insert(b.end(), sampleBytes.begin(), sampleBytes.end());
    return b;
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int rate)
{
    std::vector<uint8_t> bytes;
    // The cast keeps the bit pattern of negative samples: -2 goes out as FE FF.
    for (int16_t s : samples)
        Put16(bytes, static_cast<uint16_t>(s));
    return WavBytes(bytes, rate, 1, 16);
}

std::vector<uint8_t> EncodeOgg(const std::vector<float>& samples, int channels, int rate)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.5f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    std::vector<uint8_t> out;
    ogg_page og;
    ogg_packet op;
    // A page only points into the stream's own buffers, so its bytes are copied before the next
    // libogg call can reuse them.
    auto emit = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing ends the header pages here, so sound starts on a fresh page. FirstAudioPage relies
    // on this to cut a file down to its headers.
    while (ogg_stream_flush(&os, &og))
        emit(og);

    const size_t frames = samples.size() / channels;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // One second of mono at 44100 Hz gives 43 chunks of 1024 frames, one of 68, then 0. The
        // zero chunk tells the encoder the input has ended; empty input goes straight to it.
        const size_t chunk = std::min<size_t>(1024, frames - pos);
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            // The encoder takes one array per channel, so interleaved input is split: in stereo,
            // frame 1024 of the right channel comes from samples[2049].
            for (size_t i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(pos + i) * channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
            pos += chunk;
        }
        // A chunk may complete no block or several, so the encoder is drained before more input is
        // given.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og)) {
                    emit(og);
                    eos = ogg_page_eos(&og) != 0;
                }
            }
        }
        if (chunk == 0)
            break;
    }
    while (ogg_stream_flush(&os, &og))
        emit(og);
    // The block and encoder state refer to vi, so it is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream bad, so this one check covers it. The assertion leaves
    // only this function; the caller carries on.
    ASSERT_TRUE(out.good()) << path;
}

double TStereo::Rms(int channel, size_t from, size_t to) const
{
    to = std::min(to, Count());
    if (from >= to)
        return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        // Channel -1 passes both tests, so the sum holds two values per frame and the divisor
        // doubles. A sine of amplitude 0.5 in both channels thus still gives about 0.354.
        if (channel != 1)
            sum += double(L(i)) * L(i);
        if (channel != 0)
            sum += double(R(i)) * R(i);
    }
    return std::sqrt(sum / double((to - from) * (channel < 0 ? 2 : 1)));
}

double TStereo::Peak(size_t from, size_t to) const
{
    to = std::min(to, Count());
    double peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max({peak, double(std::fabs(L(i))), double(std::fabs(R(i)))});
    return peak;
}

int TStereo::Crossings(size_t from, size_t to) const
{
    to = std::min(to, Count());
    int count = 0;
    // Each sample is compared with the one before, so a wave counts once, where it rises to zero
    // or above. 440 Hz over 0.3 s gives about 132.
    for (size_t i = from + 1; i < to; ++i) {
        if (L(i - 1) < 0 && L(i) >= 0)
            ++count;
    }
    return count;
}

TStereo Render(int frames)
{
    TStereo out;
    out.frames.assign(static_cast<size_t>(frames) * 2, 0.0f);
    SoundRenderLoopback(out.frames.data(), frames);
    return out;
}

TDataFolder::TDataFolder()
{
    // mkdtemp fills in the X's in place, so this must be a writable array. On failure dir_ stays
    // empty, which tells the destructor there is nothing to undo.
    char tmpl[] = "/tmp/qb-audio-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    dir_ = made;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::create_directories(dir_ + "/data");
    const auto second = WavBytes(Sine(441, 1.0, 0.5));
    const auto long3 = WavBytes(Sine(441, 3.0, 0.5));
    for (const char* name : EffectFiles)
        WriteFile(Data(name), std::strcmp(name, "wiatr1.wav") == 0 ? long3 : second);
    std::filesystem::current_path(dir_);
}

TDataFolder::~TDataFolder()
{
    if (dir_.empty())
        return;
    // Step out of the folder before deleting it. The error code overload reports a failed removal
    // without throwing from the destructor.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

} // namespace audiotest

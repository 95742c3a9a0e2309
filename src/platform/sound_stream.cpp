/*
 * Decodes Ogg Vorbis into a queue of OpenAL buffers and works out from frame counts what is being
 * heard. Open queues the first buffers, Start plays them, and Pump must then be called regularly
 * to take back spent buffers and hand them to Fill. When a file ends, Fill goes on with the
 * follow-on in the same buffer. Segment starts, decodedFrames_ and unqueuedFrames_ all count
 * frames from the beginning of the stream, so positions stay comparable across passes. The source
 * and buffers belong to the device's context, so the stream should be destroyed before
 * SoundCloseDevice.
 */
#include "platform/sound_stream.h"

#include "platform/sound_device.h"

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <vector>

// Owns one open file; replacing or dropping the decoder closes it.
struct TMusicStream::TDecoder {
    OggVorbis_File file{};
    bool open = false;
    int rate = 0;
    int channels = 0;
    int64_t length = -1;

    ~TDecoder()
    {
        if (open)
            ov_clear(&file);
    }

    bool Open(const std::string& path, std::string& error)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            error = "File not found or not readable: " + path;
            return false;
        }
        // A failed open leaves the FILE to us to close.
        int code = ov_open_callbacks(f, &file, nullptr, 0, OV_CALLBACKS_DEFAULT);
        if (code < 0) {
            std::fclose(f);
            error = "Not a readable Ogg Vorbis file: " + path;
            return false;
        }
        // From here vorbisfile owns the FILE and ov_clear closes it, so the failure return below
        // leaves the cleanup to the destructor.
        open = true;
        vorbis_info* info = ov_info(&file, -1);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
            error = "Unsupported Ogg Vorbis layout: " + path;
            return false;
        }
        rate = static_cast<int>(info->rate);
        channels = info->channels;
        // Negative when the length can't be told, as for an input that can't seek; stored as -1.
        ogg_int64_t total = ov_pcm_total(&file, -1);
        length = total >= 0 ? static_cast<int64_t>(total) : -1;
        return true;
    }
};

namespace {
// A run of holes this long means the data is garbage, not a lost page or two.
constexpr int MaxHoles = 64;
} // namespace

// Defined here and not in the header because unique_ptr needs the complete TDecoder to destroy it.
TMusicStream::TMusicStream() = default;

TMusicStream::~TMusicStream()
{
    if (source_) {
        alSourceStop(source_);
        // Detaches the queue, since OpenAL does not delete buffers that a source still holds.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    if (buffers_[0])
        alDeleteBuffers(BufferCount, buffers_);
}

bool TMusicStream::Open(const std::string& path, std::string& error)
{
    if (!SoundDeviceIsOpen()) {
        error = "No sound device is open";
        return false;
    }
    if (source_) {
        error = "The stream is open already";
        return false;
    }
    auto decoder = std::make_unique<TDecoder>();
    if (!decoder->Open(path, error)) {
        fileAtFault_ = true;
        return false;
    }
    rate_ = decoder->rate;
    channels_ = decoder->channels;
    decoder_ = std::move(decoder);
    segments_.push_back({0, decoder_->length, path});

    alGetError();
    alGenSources(1, &source_);
    alGenBuffers(BufferCount, buffers_);
    if (alGetError() != AL_NO_ERROR) {
        error = "Cannot create the music source";
        return false;
    }
    // Music is heard at the listener, never placed or faded by distance.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0);
    // A file shorter than the full queue stops this early, and the buffers left over stay unused.
    for (uint32_t buffer : buffers_) {
        if (!Fill(buffer))
            break;
    }
    if (decodedFrames_ == 0) {
        error = "No sound could be decoded from " + path;
        failed_ = true;
        fileAtFault_ = true;
        return false;
    }
    return true;
}

void TMusicStream::Start()
{
    if (!source_)
        return;
    // Also lets Pump restart the source; before Start it only refills.
    started_ = true;
    alSourcePlay(source_);
}

void TMusicStream::SetGain(float gain)
{
    if (source_)
        alSourcef(source_, AL_GAIN, gain < 0 ? 0 : gain);
}

// The name is read when the decoder runs out, up to about a second before that end is heard. Once
// finished_ is set a new name changes nothing; until then the same name serves every further pass.
void TMusicStream::SetFollowOn(const std::string& path) { followOn_ = path; }

bool TMusicStream::OpenFollowOn(int64_t pendingFrames)
{
    if (followOn_.empty())
        return false;
    // A pass that gave nothing would make the decoder chase its own tail.
    if (segmentDecoded_ == 0)
        return false;
    auto next = std::make_unique<TDecoder>();
    std::string error;
    // Buffers in one queue must share a format, so a follow-on with another rate or channel count
    // is turned down and the stream ends after this pass.
    if (!next->Open(followOn_, error) || next->rate != rate_ || next->channels != channels_)
        return false;
    decoder_ = std::move(next);
    // With 44100 frames queued and 1000 already in the buffer being filled, the new pass starts at
    // frame 45100.
    segments_.push_back({decodedFrames_ + pendingFrames, decoder_->length, followOn_});
    segmentDecoded_ = 0;
    return true;
}

bool TMusicStream::Fill(uint32_t buffer)
{
    if (finished_ || !decoder_)
        return false;
    // A quarter second: at 44100 Hz that is 11025 frames, or 44100 bytes in stereo.
    const int64_t want = rate_ / 4;
    const size_t frameBytes = static_cast<size_t>(channels_) * 2;
    std::vector<char> pcm(static_cast<size_t>(want) * frameBytes);
    size_t filled = 0;
    int holes = 0;
    while (filled < pcm.size()) {
        int bitstream = 0;
        long got = ov_read(&decoder_->file, pcm.data() + filled, static_cast<int>(pcm.size() - filled), 0, 2, 1,
                           &bitstream);
        // A hole is a gap in the data, and decoding can go on after it. The 64th in a row falls
        // through to Fail, as any other negative code does at once.
        if (got == OV_HOLE && ++holes < MaxHoles)
            continue;
        if (got < 0) {
            Fail();
            break;
        }
        if (got == 0) {
            if (segmentDecoded_ == 0)
                Fail(); // a file with headers and no sound
            // The frames already in this buffer are not in decodedFrames_ yet, so they are passed
            // along to place the new pass.
            if (!OpenFollowOn(static_cast<int64_t>(filled / frameBytes))) {
                finished_ = true;
                break;
            }
            // The next file fills the rest of this same buffer, which is what leaves no gap
            // between passes.
            continue;
        }
        holes = 0;
        vorbis_info* info = ov_info(&decoder_->file, -1);
        if (!info || info->channels != channels_ || info->rate != rate_) {
            // A chained file that changes its layout midway: keep what came before.
            Fail();
            break;
        }
        filled += static_cast<size_t>(got);
        segmentDecoded_ += got / static_cast<long>(frameBytes);
    }
    // The last buffer may be partly full and is queued at its real size, without padding.
    int64_t frames = static_cast<int64_t>(filled / frameBytes);
    if (frames == 0)
        return false;
    alBufferData(buffer, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(frames * static_cast<int64_t>(frameBytes)), rate_);
    alSourceQueueBuffers(source_, 1, &buffer);
    queued_.emplace_back(buffer, frames);
    decodedFrames_ += frames;
    return true;
}

// The decoder is always on the newest segment, so that one's path is blamed, even while an earlier
// pass is still being heard.
void TMusicStream::Fail()
{
    failed_ = true;
    finished_ = true;
    if (!segments_.empty())
        failedPath_ = segments_.back().path;
}

void TMusicStream::Pump()
{
    if (!source_)
        return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !queued_.empty(); --processed) {
        ALuint buffer = queued_.front().first;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        // Counted before the entry is popped, so PlayedFrames doesn't jump back when the buffer
        // leaves the queue.
        unqueuedFrames_ += queued_.front().second;
        queued_.pop_front();
        Fill(buffer);
    }
    if (!started_)
        return;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !queued_.empty())
        alSourcePlay(source_); // ran dry after a long frame: go on from the refilled queue
}

int64_t TMusicStream::PlayedFrames() const
{
    if (!source_)
        return 0;
    ALint offset = 0;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A stopped source reports offset 0 while its spent buffers are still queued.
    if (state == AL_STOPPED) {
        int64_t spent = 0;
        for (const auto& q : queued_)
            spent += q.second;
        return started_ ? unqueuedFrames_ + spent : unqueuedFrames_;
    }
    // The offset counts from the oldest buffer still queued: with 22050 frames taken back and an
    // offset of 500, frame 22550 is playing.
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    return unqueuedFrames_ + offset;
}

int64_t TMusicStream::TimeMs() const
{
    if (segments_.empty() || rate_ <= 0)
        return 0;
    int64_t frames = PlayedFrames() - segments_.front().start;
    // Holds the time at the end of the pass until Advance drops it, even though the next pass is
    // already sounding.
    if (segments_.size() > 1 && frames > segments_[1].start - segments_.front().start)
        frames = segments_[1].start - segments_.front().start;
    return frames * 1000 / rate_;
}

int64_t TMusicStream::LengthMs() const
{
    if (segments_.empty() || rate_ <= 0 || segments_.front().length < 0)
        return INT64_MAX;
    return segments_.front().length * 1000 / rate_;
}

bool TMusicStream::PassEnded() const
{
    if (segments_.empty())
        return true;
    // Once the next pass is queued only the exact frame count decides, so the rounding of
    // milliseconds can't end a pass a few samples early and break the seamless repeat.
    if (segments_.size() > 1)
        return PlayedFrames() >= segments_[1].start;
    return Drained() || TimeMs() >= LengthMs();
}

bool TMusicStream::Advance(const std::string& path)
{
    if (segments_.size() < 2 || segments_[1].path != path || PlayedFrames() < segments_[1].start)
        return false;
    // Starts are absolute frame numbers, so dropping the old pass needs no other counter changed;
    // TimeMs now counts from the new front.
    segments_.pop_front();
    return true;
}

bool TMusicStream::Drained() const
{
    if (!source_)
        return true;
    if (!finished_)
        return false;
    if (queued_.empty())
        return true;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Spent buffers stay queued until Pump takes them back, so a stopped source counts as drained
    // too. Before Start, a filled queue does not.
    return started_ && state == AL_STOPPED;
}

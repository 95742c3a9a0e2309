// A streamed Ogg Vorbis track on its own OpenAL source: libvorbisfile decodes into a small
// ring of queued buffers that Pump refills from the process tick. It needs the device of
// sound_device.h to be open.
//
// Gapless repeat: SetFollowOn names the file to play after this one; when the decoder reaches
// the end it goes straight on with that file in the same queue, so the next pass starts on the
// very next sample. The stream keeps each pass ("segment") with its start in the queue, so the
// position and length of the pass that is heard can still be asked; Advance makes the next
// pass the current one once it is heard.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class TMusicStream {
public:
    // ~0.25 s per buffer, four buffers: a full second queued, so a slow frame or two never
    // lets the source run dry at 60 refills per second.
    static constexpr int BufferCount = 4;

    TMusicStream();
    ~TMusicStream();
    TMusicStream(const TMusicStream&) = delete;
    TMusicStream& operator=(const TMusicStream&) = delete;

    // Opens the file and fills the queue; false (and `error`) when the file can't be opened,
    // isn't Ogg Vorbis, has more than two channels or decodes to nothing, and also when
    // OpenAL has no source or buffers to give (FileAtFault tells the two apart).
    bool Open(const std::string& path, std::string& error);
    // The last Open failed because of the file itself, not for want of a device or of OpenAL
    // objects: trying the same file again would fail again.
    bool FileAtFault() const { return fileAtFault_; }
    void Start();
    void SetGain(float gain);
    // Unqueues played buffers, refills them and restarts the source after an underrun.
    void Pump();
    // The file to go on with at the end; "" ends the stream there.
    void SetFollowOn(const std::string& path);

    // Position and length of the current pass, milliseconds.
    int64_t TimeMs() const;
    int64_t LengthMs() const;
    // The current pass has been heard to its end: its position reached its length, the next
    // pass has begun, or the stream ran out (a track shorter than its header says).
    bool PassEnded() const;
    // When the current pass has ended and the next one, from `path`, is playing: makes it
    // the current pass and returns true.
    bool Advance(const std::string& path);
    // Decoding stopped on an error (or a pass gave no sound at all); what was queued still plays.
    bool Failed() const { return failed_; }
    // The file whose decoding failed ("" when none): the current pass's or a follow-on's.
    const std::string& FailedPath() const { return failedPath_; }
    // Nothing left to decode and nothing left queued.
    bool Drained() const;

private:
    struct TDecoder;
    struct TSegment {
        int64_t start = 0;  // first frame of the pass, counted over everything queued
        int64_t length = 0; // frames; -1 when the file doesn't say
        std::string path;
    };

    bool Fill(uint32_t buffer);
    void Fail();
    // pendingFrames: decoded into the buffer being filled, not yet counted in decodedFrames_.
    bool OpenFollowOn(int64_t pendingFrames);
    int64_t PlayedFrames() const;

    std::unique_ptr<TDecoder> decoder_;
    std::deque<TSegment> segments_;
    std::deque<std::pair<uint32_t, int64_t>> queued_; // buffer, frames, oldest first
    std::string followOn_;
    std::string failedPath_;
    uint32_t source_ = 0;
    uint32_t buffers_[BufferCount] = {};
    int rate_ = 0;
    int channels_ = 0;
    int64_t decodedFrames_ = 0;   // everything decoded into the queue so far
    int64_t unqueuedFrames_ = 0;  // frames of the buffers already played and taken back
    int64_t segmentDecoded_ = 0;  // frames decoded of the newest pass
    bool finished_ = false;       // the decoder has nothing more to give
    bool failed_ = false;
    bool fileAtFault_ = false;
    bool started_ = false;
};

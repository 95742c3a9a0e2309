#include "audio/oggplayer.h"

#include "audio/sounds.h"
#include "platform/sound_device.h"
#include "platform/sound_stream.h"

TOggPlayer* OggPlayer = nullptr;

TOggPlayer::TOggPlayer() = default;

TOggPlayer::~TOggPlayer() = default;

void TOggPlayer::Add(const std::string& fileName) { Playlist.push_back(std::make_unique<TPlaylistElem>(fileName)); }

void TOggPlayer::Clear()
{
    Stop();
    Playlist.clear();
}

std::string TOggPlayer::CurrentFile()
{
    if (Current < 0 || Current > static_cast<int32_t>(Playlist.size()) - 1)
        Current = 0;
    return Playlist.empty() ? std::string() : Playlist[Current]->FileName;
}

bool TOggPlayer::OpenCurrent()
{
    TPlaylistElem* track = Playlist[Current].get();
    if (track->Bad)
        return false;
    auto stream = std::make_unique<TMusicStream>();
    // Known before the first buffers are filled, so even a track shorter than the queue
    // repeats without a gap.
    stream->SetFollowOn(FollowingFile());
    std::string error;
    if (!stream->Open(LocalDataPath(track->FileName), error)) {
        // Only the file's own fault sticks; a playback failure is tried again at the next Play.
        if (stream->FileAtFault())
            track->Bad = true;
        return false;
    }
    stream_ = std::move(stream);
    return true;
}

void TOggPlayer::Play()
{
    if (Playing)
        Stop();
    CurrentFile(); // repairs Current
    if (!SoundDeviceIsOpen()) {
        // Without a sound device the player only keeps its books, like every sound call.
        Playing = !Playlist.empty();
        return;
    }
    const int32_t count = static_cast<int32_t>(Playlist.size());
    const int32_t first = Current;
    for (int32_t tried = 0; tried < count; ++tried) {
        if (OpenCurrent()) {
            Stream = Channel = nextHandle_++;
            if (nextHandle_ <= 0)
                nextHandle_ = 1;
            SetVolume(Volume);
            stream_->Start();
            Playing = true;
            return;
        }
        Current = Current + 1 > count - 1 ? 0 : Current + 1;
    }
    // Nothing playable (or an empty playlist): stay stopped rather than retry every tick.
    Current = first;
    Playing = false;
}

void TOggPlayer::Stop()
{
    stream_.reset();
    Stream = 0;
    Channel = 0;
    Playing = false;
}

void TOggPlayer::Next()
{
    const bool wasPlaying = Playing;
    const int32_t count = static_cast<int32_t>(Playlist.size());
    if (wasPlaying && stream_ && count > 0) {
        CurrentFile();
        const int32_t next = Current + 1 > count - 1 ? 0 : Current + 1;
        // The next track already follows in the stream's queue: hand over without a gap.
        if (stream_->PassEnded() && stream_->Advance(LocalDataPath(Playlist[next]->FileName))) {
            Current = next;
            stream_->SetFollowOn(FollowingFile());
            return;
        }
    }
    Stop();
    Current += 1;
    if (Current > count - 1)
        Current = 0;
    if (wasPlaying)
        Play();
}

void TOggPlayer::SetVolume(int32_t v)
{
    if (stream_)
        stream_->SetGain(static_cast<float>(v) / 255.0f);
    Volume = v;
}

std::string TOggPlayer::FollowingFile() const
{
    const int32_t count = static_cast<int32_t>(Playlist.size());
    if (count == 0 || Current < 0 || Current >= count)
        return {};
    const TPlaylistElem* next = Playlist[Current + 1 > count - 1 ? 0 : Current + 1].get();
    return next->Bad ? std::string() : LocalDataPath(next->FileName);
}

void TOggPlayer::Tick()
{
    if (!Playing || !stream_)
        return;
    stream_->SetFollowOn(FollowingFile());
    stream_->Pump();
    if (stream_->Failed()) {
        for (auto& track : Playlist) {
            if (LocalDataPath(track->FileName) == stream_->FailedPath())
                track->Bad = true;
        }
    }
    // The end test, once per tick.
    if (stream_->PassEnded())
        Next();
}

int64_t TOggPlayer::TimeMs() const { return stream_ ? stream_->TimeMs() : 0; }

int64_t TOggPlayer::LengthMs() const { return stream_ ? stream_->LengthMs() : 0; }

// The music player: a playlist of Ogg Vorbis files streamed one after the other, wrapping to
// the first after the last. The process tick calls Tick every tick.
//
// A track that can't be opened or decoded is marked Bad: Play skips it (trying the following
// tracks once each) and Tick moves on from it, so a broken file is not reopened every tick.
// With every track bad the player stays stopped until the playlist is filled anew. When OpenAL
// has no source or buffers to give, no track is blamed: the next Play tries again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMusicStream;

class TPlaylistElem {
public:
    explicit TPlaylistElem(std::string fileName) : FileName(std::move(fileName)) {}
    virtual ~TPlaylistElem() = default;
    std::string FileName;
    bool Bad = false; // could not be opened or decoded
};

class TOggPlayer {
public:
    TOggPlayer();
    virtual ~TOggPlayer();

    std::vector<std::unique_ptr<TPlaylistElem>> Playlist;
    int32_t Current = 0;
    int32_t Stream = 0;    // our handle of the open stream, 0 when none
    int32_t Volume = 255;  // 0..255
    bool Playing = false;
    int32_t Channel = 0;

    void Add(const std::string& fileName);
    void Clear();
    std::string CurrentFile();
    void Play();
    void Stop();
    void Next();
    void SetVolume(int32_t v);
    void Tick();

    // Position and length of the track heard now, milliseconds (0 when nothing streams).
    int64_t TimeMs() const;
    int64_t LengthMs() const;

private:
    bool OpenCurrent();
    std::string FollowingFile() const;

    std::unique_ptr<TMusicStream> stream_;
    int32_t nextHandle_ = 1;
};

extern TOggPlayer* OggPlayer;

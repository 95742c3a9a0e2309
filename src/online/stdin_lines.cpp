/*
 * A detached thread cuts standard input into bounded lines and queues them; the owner collects the
 * queue with Take(), which does not wait for input. The queue and its mutex are all that the two
 * sides share.
 */
#include "online/stdin_lines.h"

#include <deque>
#include <mutex>
#include <thread>

#include "online/tell.h"

// Shared with the reading thread, which may outlive the reader.
struct TStdinLines::TShared {
    std::mutex Mutex;
    std::deque<std::string> Lines;
};

bool ReadBoundedLines(std::FILE* in, const std::function<void(std::string line)>& take)
{
    std::string line;
    line.reserve(TStdinLines::MaxLineBytes);
    size_t run = 0; // bytes of this line, kept or not
    for (int c; (c = std::getc(in)) != EOF;) {
        if (c == '\n') {
            take(line);
            line.clear();
            run = 0;
            continue;
        }
        // Dropped bytes count too: the 65536th byte without a line break ends the reading, though
        // only 256 were kept.
        if (++run >= TStdinLines::MaxRunBytes)
            return false;
        if (line.size() < TStdinLines::MaxLineBytes)
            line += static_cast<char>(c);
    }
    if (run > 0)
        take(line);
    return true;
}

TStdinLines::TStdinLines() : shared_(std::make_shared<TShared>())
{
    // The thread holds its own shared_ptr, not `this`, so the queue stays valid after the reader
    // is destroyed.
    std::thread([shared = shared_] {
        const bool lines = ReadBoundedLines(stdin, [&shared](std::string line) {
            std::lock_guard lock(shared->Mutex);
            // While 16 lines wait, a new one is dropped and the older ones stay.
            if (shared->Lines.size() < MaxWaiting)
                shared->Lines.push_back(std::move(line));
        });
        if (!lines)
            Tell("standard input holds no lines of text: answer codes are no longer read from it");
    }).detach();
}

std::vector<std::string> TStdinLines::Take()
{
    std::lock_guard lock(shared_->Mutex);
    std::vector<std::string> out(shared_->Lines.begin(), shared_->Lines.end());
    shared_->Lines.clear();
    return out;
}

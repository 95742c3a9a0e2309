#include "online/stdin_lines.h"

#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

namespace {
// Lines waiting to be taken; more are dropped until some are.
constexpr size_t MaxWaiting = 16;
} // namespace

// Shared with the reading thread, which may outlive the reader.
struct TStdinLines::TShared {
    std::mutex Mutex;
    std::deque<std::string> Lines;
};

TStdinLines::TStdinLines() : shared_(std::make_shared<TShared>())
{
    std::thread([shared = shared_] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::lock_guard lock(shared->Mutex);
            if (shared->Lines.size() < MaxWaiting)
                shared->Lines.push_back(line);
        }
    }).detach();
}

std::vector<std::string> TStdinLines::Take()
{
    std::lock_guard lock(shared_->Mutex);
    std::vector<std::string> out(shared_->Lines.begin(), shared_->Lines.end());
    shared_->Lines.clear();
    return out;
}

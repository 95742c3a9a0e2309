// Reads a qbgame command line as the program does, keeping what it says on standard error.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/options.h"

struct TReadOptions {
    std::optional<int> Code;
    TGameOptions Options;
    std::string Err;
};

inline TReadOptions ReadOptions(std::vector<const char*> args)
{
    args.insert(args.begin(), "qbgame");
    TReadOptions r;
    testing::internal::CaptureStderr();
    r.Code = ReadGameOptions(static_cast<int>(args.size()), args.data(), r.Options);
    r.Err = testing::internal::GetCapturedStderr();
    return r;
}

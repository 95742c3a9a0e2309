/*
 * Writes one prefixed line to standard error and flushes it at once.
 */
#include "online/tell.h"

#include <cstdio>

void Tell(const std::string& text)
{
    std::fprintf(stderr, "qbgame: %s\n", text.c_str());
    std::fflush(stderr);
}

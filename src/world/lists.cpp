// The frogs and the flies live in one file so that their order of destruction at exit is
// fixed: objects of one file die in reverse order, so the flies go first, while the frogs
// whose references their destructors clear still exist.
#include "world/flies.h"
#include "world/frogs.h"

std::vector<std::unique_ptr<TZaba>> Zaby;
std::vector<std::unique_ptr<TMucha>> Muchy;

#include "shell/options.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    if (const auto code = ReadGameOptions(argc, argv, GameOptions))
        return *code;
    return RunQbgame();
}

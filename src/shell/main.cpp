/*
 * Ends at once when the options yield an exit code, otherwise runs the game with the online object
 * main owns.
 */
#include "online/online_game.h"
#include "platform/console.h"
#include "shell/options.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    UseStartingConsole();
    if (const auto code = ReadGameOptions(argc, argv, GameOptions))
        return *code;
    TOnlineGame online;
    return RunQbgame(online);
}

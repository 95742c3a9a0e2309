// Where the programs' messages go. On Linux standard output and error are the terminal or
// whatever the caller made of them. A Windows program with a window has no console of its own:
// it writes to the console it was started from, if any, and shows an error that would reach
// no one in a message box.
#pragma once

#include <string>

// Called first thing in main(): on Windows, standard output and error that lead nowhere are
// pointed at the console of the program that started this one, when there is one.
void UseStartingConsole();
// True when what is written to standard error can be seen (always, on Linux).
bool ErrorsAreSeen();
// Writes `text` (whole lines) to standard error; when no one would see it there, shows it in an
// error box titled `caption` as well.
void ReportError(const std::string& caption, const std::string& text);

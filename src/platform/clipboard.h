// The system's clipboard, for the codes and addresses players paste.
#pragma once

#include <string>

// The clipboard's text as UTF-8, at most `maxBytes` of it; empty when it holds no text, cannot
// be read or video is not started. On X11 the owner of the clipboard is asked for it: a
// program that does not answer holds the caller for about a second at most.
std::string ClipboardText(size_t maxBytes = 4096);

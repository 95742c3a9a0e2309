// The few calls on files and folders that differ between Linux and Windows. Everything above
// them (the settings file's save, the recordings' reader and writer) is one code for both.
#pragma once

#include <fcntl.h>

#include <string>

// Windows opens files as text unless told otherwise, and knows no close-on-exec or
// non-blocking opens; elsewhere the binary flag is nothing.
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

// Paths are the system's own narrow strings: on Windows the programs declare UTF-8 as their
// code page, so the narrow calls take the same UTF-8 names as on Linux.

// Gives an open file the permission bits of the file it replaces, where files have them.
bool KeepMode(int fd, unsigned mode);
// Flushes what was written to `fd` to the disk.
bool SyncFile(int fd);
// Puts `from` in the place of `to`, replacing a file that is there in one step.
bool MoveOver(const std::string& from, const std::string& to);
// Makes the last step of a MoveOver into `folder` durable where the system needs a call for it.
void SyncFolder(const std::string& folder);
// The file a path finally names, symbolic links followed; "" when a link cannot be read.
std::string ResolveLinks(std::string path);
// Makes one folder; false when it cannot be made.
bool MakeFolder(const std::string& path);
// The folder where a user's programs keep their settings ("" when there is none), and the one
// they share with every user, without a closing separator.
std::string UserSettingsRoot();
std::string SharedSettingsRoot();
// This process's number, for names of temporary files.
long ProcessNumber();
// The program's own file, as a full path; "" when the system does not tell.
std::string ProgramFile();

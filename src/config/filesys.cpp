/*
 * Supplies the file system calls that differ between Windows and POSIX, one body of each picked at
 * compile time. ReplaceFile uses them in a fixed order: links are resolved, the temporary file
 * takes the old mode and is flushed, then it is moved over the old file and the folder is synced.
 * Failures come back as false or an empty string, and the save takes their reason from errno.
 */
#include "config/filesys.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <shlobj.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32

bool KeepMode(int, unsigned) { return true; } // a file's read-only flag was checked before

bool SyncFile(int fd) { return _commit(fd) == 0; }

bool MoveOver(const std::string& from, const std::string& to)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // A file another program holds open (a virus scanner, say) refuses the move.
    const DWORD error = GetLastError();
    // MoveFileExA reports through GetLastError, but ReplaceFile reads errno; untranslated, Save
    // would describe some earlier error.
    if (error == ERROR_ACCESS_DENIED)
        errno = EACCES;
    else if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        errno = EBUSY;
    else
        errno = EIO;
    return false;
}

void SyncFolder(const std::string&) {} // MOVEFILE_WRITE_THROUGH waited for the move

std::string ResolveLinks(std::string path) { return path; }

bool MakeFolder(const std::string& path) { return _mkdir(path.c_str()) == 0; }

namespace {
// A set, non-empty environment variable wins over the folder the shell reports.
std::string KnownFolder(const char* variable, int id)
{
    if (const char* value = std::getenv(variable); value && *value)
        return value;
    char folder[MAX_PATH];
    if (SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return folder;
    return {};
}
} // namespace

std::string UserSettingsRoot() { return KnownFolder("APPDATA", CSIDL_APPDATA); }

std::string SharedSettingsRoot() { return KnownFolder("PROGRAMDATA", CSIDL_COMMON_APPDATA); }

long ProcessNumber() { return static_cast<long>(_getpid()); }

std::string ProgramFile()
{
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A cut-off path fills the whole buffer, so only a smaller count proves it complete;
        // otherwise 260 bytes become 520 and so on.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

#else

// The mask drops the file type bits: 0100644 becomes 0644. Setting the mode on the open file also
// undoes what the umask removed at creation.
bool KeepMode(int fd, unsigned mode) { return fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0; }

bool SyncFile(int fd) { return fsync(fd) == 0; }

bool MoveOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

void SyncFolder(const std::string& folder)
{
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

// Each relative link is followed from the folder that holds it. A chain too long or a link that
// cannot be read gives "".
std::string ResolveLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        // A path that does not exist yet is returned too, so a first save can create it, even at
        // the end of a dangling link.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        // The spare byte exposes truncation: a 12-byte target gets 13, and a full buffer is
        // refused below. A reported size of 0 gives 256.
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t got = readlink(path.c_str(), target.data(), target.size());
        if (got < 0 || static_cast<size_t>(got) >= target.size())
            return {};
        target.resize(static_cast<size_t>(got));
        if (target.empty())
            return {};
        // /a/b.cfg pointing to ../c.cfg becomes /a/../c.cfg.
        if (target[0] != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                target = path.substr(0, slash + 1) + target;
        }
        path = std::move(target);
    }
    // Links that form a circle end here; ReplaceFile would otherwise report ENOENT.
    errno = ELOOP;
    return {};
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

namespace {
std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
} // namespace

std::string UserSettingsRoot()
{
    std::string folder = EnvOrEmpty("XDG_CONFIG_HOME");
    if (!folder.empty())
        return folder;
    const std::string home = EnvOrEmpty("HOME");
    if (home.empty())
        return {};
    return home + (home.back() == '/' ? "" : "/") + ".config";
}

std::string SharedSettingsRoot()
{
    const std::string dirs = EnvOrEmpty("XDG_CONFIG_DIRS");
    // "/a:/b" gives "/a"; without a colon the whole text is taken.
    const std::string first = dirs.substr(0, dirs.find(':'));
    return first.empty() ? "/etc/xdg" : first;
}

long ProcessNumber() { return static_cast<long>(getpid()); }

std::string ProgramFile()
{
#ifdef __EMSCRIPTEN__
    // In a page the program has no file: data/ is preloaded beside where it would be.
    return "/qbgame/qbgame";
#endif
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return {};
        // readlink truncates silently, so a full buffer is retried at double size.
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

#endif

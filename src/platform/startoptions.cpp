/*
 * Turns the parsed command line into checked start-up choices and then into the settings store
 * built from them. ReadStartOptions rejects conflicting display switches and passes a --config
 * value through CheckConfigFile, which stores a full path only once it has passed.
 * NewSettingsStore later relies on that string alone: empty selects the usual file, anything else
 * is split into name and folder.
 */
#include "platform/startoptions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/config.h"

namespace fs = std::filesystem;

TCommandOption ConfigOption()
{
    return {"config", "FILE", "use the settings in FILE instead of the usual file"};
}

std::vector<TCommandOption> DisplayOptions()
{
    return {{"window", "", "play in a window this time (the settings keep their choice)"},
            {"fullscreen", "", "play full screen this time (the settings keep their choice)"}};
}

namespace {
bool CheckConfigFile(const std::string& given, const std::string& currentFolder, std::string& absolute,
                     std::string& error)
{
    fs::path path(given);
    if (path.is_relative())
        path = fs::path(currentFolder) / path;
    // Purely textual, without following links: "../a.cfg" from "/home/u" becomes "/home/a.cfg". An
    // empty value, "." or "conf/.." ends in a separator here, so the next test catches it as a
    // folder.
    path = path.lexically_normal();
    const std::string shown = "settings file '" + given + "'";
    if (!path.has_filename()) {
        error = shown + ": is a folder";
        return false;
    }
    struct stat st {};
    if (stat(path.string().c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = shown + ": is a folder";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = shown + ": not a regular file";
            return false;
        }
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            error = shown + ": cannot be read: " + std::strerror(errno);
            return false;
        }
        char byte = 0;
        // Opening may succeed where reading fails, so one byte is tried. An empty file sets only
        // the eof and fail bits, not bad, and is accepted.
        probe.read(&byte, 1);
        if (probe.bad()) {
            error = shown + ": cannot be read: " + std::strerror(errno);
            return false;
        }
    } else if (errno != ENOENT) {
        // ENOENT alone goes on to the folder check, since it may mean a missing file or a missing
        // folder.
        error = shown + ": " + std::strerror(errno);
        return false;
    } else {
        // A new file is fine (the program writes it on closing), but only in a folder that exists.
        struct stat parent {};
        const fs::path folder = path.parent_path();
        if (stat(folder.string().c_str(), &parent) != 0) {
            error = shown + ": folder '" + folder.string() + "': " + std::strerror(errno);
            return false;
        }
        if (!S_ISDIR(parent.st_mode)) {
            error = shown + ": '" + folder.string() + "' is not a folder";
            return false;
        }
    }
    absolute = path.string();
    return true;
}
} // namespace

bool ReadStartOptions(const TCommandLine& line, const std::string& currentFolder, TStartOptions& options,
                      std::string& error)
{
    if (line.Has("window") && line.Has("fullscreen")) {
        error = "options '--window' and '--fullscreen' exclude each other";
        return false;
    }
    if (line.Has("window"))
        options.Fullscreen = 0;
    if (line.Has("fullscreen"))
        options.Fullscreen = 1;
    // On failure ConfigFile keeps its earlier value, but Fullscreen may already have been set
    // above.
    if (line.Has("config") && !CheckConfigFile(line.Value("config"), currentFolder, options.ConfigFile, error))
        return false;
    return true;
}

std::string SettingsFolder(const std::string& base) { return ExpandFolderMacro(base, "Harrowmil\\QuonbrelVesk"); }

// The store comes from a plain new and is not kept here, so the caller must own it.
TConfig* NewSettingsStore(const TStartOptions& options, const std::string& base)
{
    if (options.ConfigFile.empty())
        return new TConfig("Quonbrel.cfg", SettingsFolder(base));
    const fs::path path(options.ConfigFile);
    return new TConfig(path.filename().string(), path.parent_path().string());
}

std::string StartFolder()
{
    // With an error code, current_path reports failure here instead of throwing.
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? std::string() : here.string();
}

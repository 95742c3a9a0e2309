// The settings store of both programs: named groups of typed options, kept in one
// XML-like text file ("Quonbrel.cfg"). Texts are byte strings (Windows-1250 bytes).
// Nothing is declared in advance: every read names its default; only writes create.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TOption {
public:
    explicit TOption(std::string name) : Name(std::move(name)) {}
    virtual ~TOption() = default;
    std::string Name;
};

class TOptionString : public TOption {
public:
    TOptionString(std::string name, std::string value) : TOption(std::move(name)), Value(std::move(value)) {}
    std::string Value;
};

class TOptionInteger : public TOption {
public:
    TOptionInteger(std::string name, int32_t value) : TOption(std::move(name)), Value(value) {}
    int32_t Value;
};

class TOptionInt64 : public TOption {
public:
    TOptionInt64(std::string name, int64_t value) : TOption(std::move(name)), Value(value) {}
    int64_t Value;
};

class TOptionBoolean : public TOption {
public:
    TOptionBoolean(std::string name, uint8_t value) : TOption(std::move(name)), Value(value) {}
    uint8_t Value; // 0 is false, anything else true
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TOptionForm : public TOption {
public:
    TOptionForm(std::string name, const TRect& rect, uint8_t state)
        : TOption(std::move(name)), Left(rect.Left), Top(rect.Top), Right(rect.Right), Bottom(rect.Bottom), State(state) {}
    int32_t Left, Top, Right, Bottom;
    uint8_t State;
};

class TGroup {
public:
    explicit TGroup(std::string name) : Name(std::move(name)) {}
    std::string Name;
    std::vector<std::unique_ptr<TOption>> Options;

    void Clear();
    TOption* FindOption(const std::string& name) const;
    void DeleteOption(const std::string& name);
    TOptionString* AddString(const std::string& name, const std::string& value);
    TOptionInteger* AddInteger(const std::string& name, int32_t value);
    TOptionInt64* AddInt64(const std::string& name, int64_t value);
    TOptionBoolean* AddBoolean(const std::string& name, bool value);
    TOptionForm* AddForm(const std::string& name, const TRect& rect, uint8_t state);
    TOption* EnsureString(const std::string& name, const std::string& value);
    TOption* EnsureInteger(const std::string& name, int32_t value);
    TOption* EnsureInt64(const std::string& name, int64_t value);
    TOption* EnsureBoolean(const std::string& name, bool value);
    TOptionString* SetString(const std::string& name, const std::string& value);
    TOptionInteger* SetInteger(const std::string& name, int32_t value);
    TOptionBoolean* SetBoolean(const std::string& name, bool value);
    TOptionForm* SetForm(const std::string& name, const TRect& rect, uint8_t state);
};

class TConfig;

// The recent-files list that a store can carry (neither program attaches one).
struct TRecentFile {
    std::string FileName;
    std::string MenuItem; // the caption of its menu item; empty when none
};

class TRecentFileList {
public:
    TRecentFileList(TConfig* store, std::string groupName, int32_t maxCount);
    void SaveToConfig();
    void LoadFromConfig();
    void RebuildMenu();
    static std::string ShortenPath(const std::string& path, int maxLength);

    int32_t MaxCount;
    TConfig* Store;
    std::string GroupName;
    std::vector<TRecentFile> Items;
};

class TConfig {
public:
    TConfig(const std::string& fileName, const std::string& folder);
    ~TConfig();

    bool Load();
    bool Save();
    // Why the last Save failed, in the system's words ("" after a save that worked).
    const std::string& SaveError() const { return saveError_; }
    // The reader and writer on an in-memory text (Load and Save use them on the file).
    bool LoadFromText(const std::string& text);
    std::string SaveToText() const;

    const std::string& FileName() const { return fileName_; }
    const std::string& Folder() const { return folder_; }
    void SetFolder(const std::string& folder);
    std::string Path() const { return folder_ + fileName_; }

    void Clear();
    TGroup* AddGroup(const std::string& group);
    TGroup* FindGroup(const std::string& group) const;
    TGroup* GetGroup(const std::string& group);
    TOption* FindOption(const std::string& group, const std::string& key) const;
    bool OptionExists(const std::string& group, const std::string& key) const;
    void DeleteOption(const std::string& group, const std::string& key);

    void EnsureString(const std::string& group, const std::string& key, const std::string& value);
    void EnsureInteger(const std::string& group, const std::string& key, int32_t value);
    void EnsureInt64(const std::string& group, const std::string& key, int64_t value);
    void EnsureBoolean(const std::string& group, const std::string& key, bool value);
    void SetString(const std::string& group, const std::string& key, const std::string& value);
    void SetInteger(const std::string& group, const std::string& key, int32_t value);
    void SetBoolean(const std::string& group, const std::string& key, bool value);
    void SetForm(const std::string& group, const std::string& key, const TRect& rect, uint8_t state);

    std::string GetString(const std::string& group, const std::string& key, const std::string& def) const;
    int32_t GetInteger(const std::string& group, const std::string& key, int32_t def) const;
    bool GetBoolean(const std::string& group, const std::string& key, bool def) const;

    std::vector<std::unique_ptr<TGroup>> Groups;
    TRecentFileList* RecentFiles = nullptr; // not owned

private:
    std::string fileName_;
    std::string folder_;
    std::string saveError_;
};

// Saves, and while the save fails tries again four times over about three quarters of a
// second: on Windows another program (a virus scanner, an indexer) may hold the file for a
// moment. `wait` sleeps the milliseconds it is given (empty: the real sleep).
bool SaveRetrying(TConfig& config, const std::function<void(int milliseconds)>& wait = {});

// "$User" / "$AllUsers" (exact case) expand to the per-user / all-users settings folder;
// any other base is a folder. The result ends with the path separator.
std::string ExpandFolderMacro(const std::string& base, const std::string& subFolder);
// 26: the user's settings folder, 35: the all-users one; ends with the separator, or "".
std::string SpecialFolder(int id);
void ForceFolders(const std::string& path);

// Test hook: when >= 0, a save's write fails after this many bytes, as on a full disk.
extern int64_t ConfigSaveFailAfterBytes;

// The store of the running program ("Quonbrel.cfg"), created at start-up.
extern TConfig* Config;

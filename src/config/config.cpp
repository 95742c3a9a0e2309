// The in-memory store: groups of typed options, the folders it lives in, and the
// recent-files list that a store can carry.
#include "config/config.h"

#include <sys/stat.h>

#include <algorithm>

#include "config/filesys.h"

// Can be null: ApplyVolumes tests it and falls back to its own defaults.
TConfig* Config = nullptr;

namespace {

#ifdef _WIN32
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

// Every operation that takes a group name trims it; a blank name means "Default".
std::string GroupName(const std::string& group)
{
    // The unsigned cast keeps bytes from 128 up, as in UTF-8 names, from comparing as negative and
    // being trimmed like blanks. Only the ends are trimmed, so inner spaces count as part of the
    // name.
    size_t b = 0, e = group.size();
    while (b < e && static_cast<unsigned char>(group[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(group[e - 1]) <= 32)
        --e;
    if (b == e)
        return "Default";
    return group.substr(b, e - b);
}

// An empty path stays empty; adding a separator would turn "no folder" into the root. A path that
// already ends in one is unchanged, so repeated calls do no harm.
std::string WithSeparator(std::string path)
{
    if (!path.empty() && path.back() != PathSeparator)
        path += PathSeparator;
    return path;
}

} // namespace

// ---- TGroup ---------------------------------------------------------------------------

void TGroup::Clear() { Options.clear(); }

// Option names are compared as given, without the trimming that group names get. The first match
// wins, and the group keeps ownership: the pointer dies when the option is deleted or replaced, or
// the group is cleared.
TOption* TGroup::FindOption(const std::string& name) const
{
    for (const auto& option : Options)
        if (option->Name == name)
            return option.get();
    return nullptr;
}

void TGroup::DeleteOption(const std::string& name)
{
    auto it = std::find_if(Options.begin(), Options.end(), [&](const auto& o) { return o->Name == name; });
    if (it != Options.end())
        Options.erase(it);
}

// Appends without looking for the same name, and a second option of that name would stay hidden
// behind the first in FindOption. Use the Ensure and Set methods where the name may already exist.
// The same holds for the other Add methods.
TOptionString* TGroup::AddString(const std::string& name, const std::string& value)
{
    auto* option = new TOptionString(name, value);
    Options.emplace_back(option);
    return option;
}

TOptionInteger* TGroup::AddInteger(const std::string& name, int32_t value)
{
    auto* option = new TOptionInteger(name, value);
    Options.emplace_back(option);
    return option;
}

TOptionInt64* TGroup::AddInt64(const std::string& name, int64_t value)
{
    auto* option = new TOptionInt64(name, value);
    Options.emplace_back(option);
    return option;
}

TOptionBoolean* TGroup::AddBoolean(const std::string& name, bool value)
{
    auto* option = new TOptionBoolean(name, value ? 1 : 0);
    Options.emplace_back(option);
    return option;
}

TOptionForm* TGroup::AddForm(const std::string& name, const TRect& rect, uint8_t state)
{
    auto* option = new TOptionForm(name, rect, state);
    Options.emplace_back(option);
    return option;
}

// An existing option is returned untouched whatever its class, which is why the result is a plain
// TOption. If the name already holds an integer, the integer comes back and the given string is
// not stored.
TOption* TGroup::EnsureString(const std::string& name, const std::string& value)
{
    if (TOption* existing = FindOption(name))
        return existing;
    return AddString(name, value);
}

TOption* TGroup::EnsureInteger(const std::string& name, int32_t value)
{
    if (TOption* existing = FindOption(name))
        return existing;
    return AddInteger(name, value);
}

TOption* TGroup::EnsureInt64(const std::string& name, int64_t value)
{
    if (TOption* existing = FindOption(name))
        return existing;
    return AddInt64(name, value);
}

TOption* TGroup::EnsureBoolean(const std::string& name, bool value)
{
    if (TOption* existing = FindOption(name))
        return existing;
    return AddBoolean(name, value);
}

namespace {

// Changes the value in place when the option already has the right class; an option of
// another class is dropped and a new one appended at the end.
template <class T, class V, class Add>
T* SetValue(TGroup& group, const std::string& name, const V& value, Add add)
{
    auto it = std::find_if(group.Options.begin(), group.Options.end(),
                           [&](const auto& o) { return o->Name == name; });
    if (it != group.Options.end()) {
        // Assigning in place keeps the option's position in the group and the pointers callers
        // hold to it.
        if (auto* same = dynamic_cast<T*>(it->get())) {
            same->Value = value;
            return same;
        }
        // The old option has to go before the new one is appended, or lookups would keep finding
        // the old one first.
        group.Options.erase(it);
    }
    return add();
}

} // namespace

TOptionString* TGroup::SetString(const std::string& name, const std::string& value)
{
    return SetValue<TOptionString>(*this, name, value, [&] { return AddString(name, value); });
}

TOptionInteger* TGroup::SetInteger(const std::string& name, int32_t value)
{
    return SetValue<TOptionInteger>(*this, name, value, [&] { return AddInteger(name, value); });
}

TOptionBoolean* TGroup::SetBoolean(const std::string& name, bool value)
{
    return SetValue<TOptionBoolean>(*this, name, static_cast<uint8_t>(value ? 1 : 0),
                                    [&] { return AddBoolean(name, value); });
}

// A form is always replaced, never changed in place: it moves to the end of the group, and a
// pointer to the earlier option is no longer valid.
TOptionForm* TGroup::SetForm(const std::string& name, const TRect& rect, uint8_t state)
{
    DeleteOption(name);
    return AddForm(name, rect, state);
}

// ---- TConfig --------------------------------------------------------------------------

TConfig::TConfig(const std::string& fileName, const std::string& folder)
    : fileName_(fileName), folder_(WithSeparator(folder))
{
}

TConfig::~TConfig() { Clear(); }

// Changes only the remembered path; the groups in memory stay as they are.
void TConfig::SetFolder(const std::string& folder) { folder_ = WithSeparator(folder); }

void TConfig::Clear() { Groups.clear(); }

// Does not check for a group of the same name; GetGroup does. Groups are held by unique_ptr, so
// the returned pointer survives later additions and lasts until Clear.
TGroup* TConfig::AddGroup(const std::string& group)
{
    Groups.push_back(std::make_unique<TGroup>(GroupName(group)));
    return Groups.back().get();
}

// Trims the name just as AddGroup does, so " Sound " finds "Sound" and an empty name finds
// "Default".
TGroup* TConfig::FindGroup(const std::string& group) const
{
    const std::string name = GroupName(group);
    for (const auto& g : Groups)
        if (g->Name == name)
            return g.get();
    return nullptr;
}

// The setters and Ensure methods come through here, so writing to an unknown group creates it. The
// getters use FindOption instead and leave the store unchanged.
TGroup* TConfig::GetGroup(const std::string& group)
{
    if (TGroup* found = FindGroup(group))
        return found;
    return AddGroup(group);
}

TOption* TConfig::FindOption(const std::string& group, const std::string& key) const
{
    const TGroup* g = FindGroup(group);
    return g ? g->FindOption(key) : nullptr;
}

bool TConfig::OptionExists(const std::string& group, const std::string& key) const
{
    return FindOption(group, key) != nullptr;
}

// Goes through GetGroup, so deleting from an unknown group leaves an empty group behind.
void TConfig::DeleteOption(const std::string& group, const std::string& key) { GetGroup(group)->DeleteOption(key); }

void TConfig::EnsureString(const std::string& group, const std::string& key, const std::string& value)
{
    GetGroup(group)->EnsureString(key, value);
}

void TConfig::EnsureInteger(const std::string& group, const std::string& key, int32_t value)
{
    GetGroup(group)->EnsureInteger(key, value);
}

void TConfig::EnsureInt64(const std::string& group, const std::string& key, int64_t value)
{
    GetGroup(group)->EnsureInt64(key, value);
}

void TConfig::EnsureBoolean(const std::string& group, const std::string& key, bool value)
{
    GetGroup(group)->EnsureBoolean(key, value);
}

void TConfig::SetString(const std::string& group, const std::string& key, const std::string& value)
{
    GetGroup(group)->SetString(key, value);
}

void TConfig::SetInteger(const std::string& group, const std::string& key, int32_t value)
{
    GetGroup(group)->SetInteger(key, value);
}

void TConfig::SetBoolean(const std::string& group, const std::string& key, bool value)
{
    GetGroup(group)->SetBoolean(key, value);
}

void TConfig::SetForm(const std::string& group, const std::string& key, const TRect& rect, uint8_t state)
{
    GetGroup(group)->SetForm(key, rect, state);
}

// A missing option and one of another class both end in the default, since dynamic_cast gives null
// for either. Nothing is converted: an integer option is not returned as text.
std::string TConfig::GetString(const std::string& group, const std::string& key, const std::string& def) const
{
    if (auto* option = dynamic_cast<TOptionString*>(FindOption(group, key)))
        return option->Value;
    return def;
}

int32_t TConfig::GetInteger(const std::string& group, const std::string& key, int32_t def) const
{
    TOption* option = FindOption(group, key);
    if (auto* integer = dynamic_cast<TOptionInteger*>(option))
        return integer->Value;
    // A 64-bit option is also accepted, but only its low 32 bits are kept: 4294967297 reads as 1
    // and 4294967295 as -1.
    if (auto* wide = dynamic_cast<TOptionInt64*>(option))
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide->Value)));
    return def;
}

bool TConfig::GetBoolean(const std::string& group, const std::string& key, bool def) const
{
    if (auto* option = dynamic_cast<TOptionBoolean*>(FindOption(group, key)))
        return option->Value != 0;
    return def;
}

// ---- Folders --------------------------------------------------------------------------

std::string SpecialFolder(int id)
{
    constexpr int UserAppData = 26, CommonAppData = 35;
    std::string folder;
    if (id == UserAppData)
        folder = UserSettingsRoot();
    else if (id == CommonAppData)
        folder = SharedSettingsRoot();
    // An unknown id, or a root that comes back empty, gives an empty string rather than a lone
    // separator.
    return folder.empty() ? folder : WithSeparator(folder);
}

// The macros count only as the whole base; "$User/x" is taken literally. With base "/srv" and
// subfolder "Qb\Saves", a build using '/' gives "/srv/Qb/Saves/". The result ends in a separator
// unless both parts are empty.
std::string ExpandFolderMacro(const std::string& base, const std::string& subFolder)
{
    std::string folder = base;
    if (base == "$AllUsers")
        folder = SpecialFolder(35);
    else if (base == "$User")
        folder = SpecialFolder(26);
    std::string sub = subFolder;
    std::replace(sub.begin(), sub.end(), '\\', PathSeparator);
    return WithSeparator(WithSeparator(folder) + sub);
}

// Makes each missing level from the top down, since a folder needs its parent first. "/home/u/qb/"
// is tried as "/home", "/home/u" and "/home/u/qb"; the piece before the first separator is empty
// and skipped.
void ForceFolders(const std::string& path)
{
    std::string accumulated;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find(PathSeparator, start);
        // The separator stays with its segment, so start always moves forward and the accumulated
        // path keeps its original form.
        end = (end == std::string::npos) ? path.size() : end + 1;
        const std::string segment = path.substr(start, end - start);
        accumulated += segment;
        start = end;
#ifdef _WIN32
        if (segment.size() >= 2 && segment[1] == ':')
            continue; // a drive
#endif
        std::string folder = accumulated;
        if (!folder.empty() && folder.back() == PathSeparator)
            folder.pop_back();
        if (folder.empty())
            continue;
        struct stat st;
        if (stat(folder.c_str(), &st) != 0)
            MakeFolder(folder); // a folder that cannot be made makes the save fail later
    }
}

// ---- Recent files ---------------------------------------------------------------------

TRecentFileList::TRecentFileList(TConfig* store, std::string groupName, int32_t maxCount)
    : MaxCount(maxCount), Store(store), GroupName(std::move(groupName))
{
}

void TRecentFileList::SaveToConfig()
{
    if (!Store)
        return;
    const int32_t n = static_cast<int32_t>(Items.size());
    // Removes the slots past the end of the list, because LoadFromConfig reads until the first
    // missing number and would bring dropped files back. With 3 items and MaxCount 5, File3 and
    // File4 go and File0 to File2 are written. Only the store in memory changes here.
    for (int32_t i = n; i < MaxCount; ++i)
        Store->DeleteOption(GroupName, "File" + std::to_string(i));
    for (int32_t i = 0; i < n; ++i)
        Store->SetString(GroupName, "File" + std::to_string(i), Items[i].FileName);
}

void TRecentFileList::LoadFromConfig()
{
    if (!Store)
        return;
    Items.clear();
    // Stops at the first gap: with File0, File1 and File3 stored, two files are loaded. MaxCount
    // is not applied here.
    for (int32_t i = 0;; ++i) {
        const std::string key = "File" + std::to_string(i);
        if (!Store->OptionExists(GroupName, key))
            break;
        Items.push_back({Store->GetString(GroupName, key, ""), ""});
    }
    RebuildMenu();
}

void TRecentFileList::RebuildMenu()
{
    for (auto& item : Items)
        item.MenuItem.clear();
    // Captions count from 1 while the keys count from 0, so File0 is shown as 1. Only the caption
    // is shortened; FileName keeps the full path.
    for (size_t j = 0; j < Items.size(); ++j)
        Items[j].MenuItem = "&" + std::to_string(j + 1) + ". " + ShortenPath(Items[j].FileName, 6);
}

// Shortens the folder and never the file name. With maxLength 6, "/home/user/qb/a.cfg" has a
// 13-character folder, which becomes its first 2 characters, "..." and its last 4:
// "/h...r/qb/a.cfg". A path with no separator, or only a leading one, is returned as is.
std::string TRecentFileList::ShortenPath(const std::string& path, int maxLength)
{
    const size_t cut = path.rfind(PathSeparator);
    if (cut == std::string::npos || cut == 0)
        return path;
    std::string folder = path.substr(0, cut);
    // Compared as signed, because a negative maxLength would turn into a huge unsigned number and
    // nothing would be shortened.
    if (static_cast<int64_t>(folder.size()) > maxLength) {
        const size_t tail = std::min(folder.size(), static_cast<size_t>(std::max(0, maxLength - 2)));
        folder = folder.substr(0, 2) + "..." + folder.substr(folder.size() - tail);
    }
    return folder + PathSeparator + path.substr(cut + 1);
}

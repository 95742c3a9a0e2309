// The settings file: the writer's exact text, the tolerant reader, and a save that never
// leaves a half-written file behind.
#include "config/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include "config/filesys.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>
#include <unordered_map>

int64_t ConfigSaveFailAfterBytes = -1;

namespace {

constexpr std::string_view LineEnd = "\r\n";

bool IsWhite(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == 0 || u == 7 || u == 10 || u == 13 || u == 32;
}

std::string_view Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

// One left-to-right pass; none of the replacements can form a new match.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const size_t hit = s.find(from, i);
        if (hit == std::string_view::npos)
            break;
        out.append(s.substr(i, hit - i));
        out.append(to);
        i = hit + from.size();
    }
    out.append(s.substr(i));
    return out;
}

std::string UnescapeName(std::string_view name) { return ReplaceAll(name, "%20", " "); }

std::string UnescapeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value.substr(i, 4) == "&lt;") {
            out += '<';
            i += 3;
        } else if (value.substr(i, 4) == "&gt;") {
            out += '>';
            i += 3;
        } else {
            out += value[i];
        }
    }
    return out;
}

// A signed decimal number ("-" or "+", then digits) within [min, max]; anything else,
// including a number out of range, is not valid. Overflow is checked, never performed.
bool ParseDecimal(std::string_view s, int64_t min, int64_t max, int64_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size())
        return false;
    const uint64_t limit = negative ? uint64_t(0) - static_cast<uint64_t>(min) : static_cast<uint64_t>(max);
    uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        const auto digit = static_cast<uint64_t>(s[i] - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    out = negative ? static_cast<int64_t>(uint64_t(0) - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

int32_t ToInt32(std::string_view s, bool& valid)
{
    int64_t value = 0;
    valid = ParseDecimal(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value);
    return valid ? static_cast<int32_t>(value) : 0;
}

int32_t ToInt32(std::string_view s)
{
    bool valid;
    return ToInt32(s, valid);
}

int64_t ToInt64(std::string_view s)
{
    int64_t value = 0;
    if (!ParseDecimal(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value))
        return 0;
    return value;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// The first place where the upper-case needle stands in the text, letter case ignored.
size_t FindIgnoringCase(std::string_view text, std::string_view upperNeedle)
{
    if (upperNeedle.size() > text.size())
        return std::string_view::npos;
    for (size_t i = 0; i + upperNeedle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < upperNeedle.size() && Upper(text[i + k]) == upperNeedle[k])
            ++k;
        if (k == upperNeedle.size())
            return i;
    }
    return std::string_view::npos;
}

// The text of a close tag ("</name>", trimmed) gives its name; anything else gives "".
std::string_view ClosingName(std::string_view text)
{
    text = Trim(text);
    if (text.size() < 4 || text[1] != '/')
        return {};
    return Trim(text.substr(2, text.size() - 3));
}

// Reads a whole text into a store. Options are staged per target group with a name index,
// so duplicates and window replacements cost the same whatever the size of the group.
class TReader {
public:
    TReader(TConfig& config, std::string_view text) : config_(config), text_(text) {}

    bool Run()
    {
        bool result;
        for (;;) {
            SkipWhite();
            if (p_ >= text_.size()) {
                result = true;
                break;
            }
            if (!ReadGroup()) {
                result = false;
                break;
            }
        }
        Commit();
        return result;
    }

private:
    struct TStage {
        TGroup* Group;
        std::vector<std::unique_ptr<TOption>> Options; // null where a window option was replaced
        std::unordered_map<std::string_view, size_t> Index; // keys view the options' names
    };

    void SkipWhite()
    {
        while (p_ < text_.size() && IsWhite(text_[p_]))
            ++p_;
    }

    // The next "<...>" at or after p; p moves past it. False (p unchanged) when there is none.
    bool ReadTag(size_t& start, std::string_view& tag)
    {
        const size_t open = text_.find('<', p_);
        if (open == std::string_view::npos)
            return false;
        const size_t close = text_.find('>', open + 1);
        if (close == std::string_view::npos)
            return false;
        start = open;
        tag = text_.substr(open, close - open + 1);
        p_ = close + 1;
        return true;
    }

    // The text from p up to and including the next ">"; p moves past it. Without a ">"
    // the text is empty and p goes to the end.
    std::string_view TakeThroughGreater()
    {
        const size_t close = text_.find('>', p_);
        if (close == std::string_view::npos) {
            p_ = text_.size();
            return {};
        }
        std::string_view taken = text_.substr(p_, close - p_ + 1);
        p_ = close + 1;
        return taken;
    }

    TStage& StageFor(TGroup* group)
    {
        auto [it, added] = firstGroups_.try_emplace(std::string_view(group->Name), nullptr);
        if (added) {
            stages_.push_back(std::make_unique<TStage>());
            stages_.back()->Group = group;
            it->second = stages_.back().get();
        }
        return *it->second;
    }

    bool ReadGroup()
    {
        SkipWhite();
        size_t start;
        std::string_view tag;
        if (!ReadTag(start, tag))
            return false;
        tag = Trim(tag);
        const std::string_view inner = tag.substr(1);
        const size_t blank = inner.find(' ');
        const std::string_view rawName =
            Trim(blank == std::string_view::npos ? inner.substr(0, inner.size() - 1) : inner.substr(0, blank));
        if (rawName.empty())
            return false;
        const std::string name = UnescapeName(rawName);
        // A repeated group is appended all the same; its options go into the first one.
        TStage& stage = StageFor(config_.AddGroup(name));
        while (ReadOption(stage)) {
        }
        const std::string closing = UnescapeName(ClosingName(TakeThroughGreater()));
        return closing == name;
    }

    // False at the end of the group's options.
    bool ReadOption(TStage& stage)
    {
        SkipWhite();
        size_t start;
        std::string_view tag;
        if (!ReadTag(start, tag))
            return false;
        tag = Trim(tag);
        if (tag.size() >= 4 && tag[1] == '/') {
            p_ = start; // the group's close tag: the group reads it
            return false;
        }
        const size_t blank = tag.find(' ');
        if (blank == std::string_view::npos)
            return false;
        const std::string_view rawName = Trim(tag.substr(1, blank - 1));
        const std::string_view type = Attribute(tag, "TYPE");

        std::string_view value;
        const size_t next = text_.find('<', p_);
        if (next != std::string_view::npos) {
            value = Trim(text_.substr(p_, next - p_));
            p_ = next;
        }
        if (ClosingName(TakeThroughGreater()) != rawName)
            return false;
        if (rawName.empty() || type.empty())
            return true;

        std::string name = UnescapeName(rawName);
        if (SameTextAscii(type, "String")) {
            Ensure(stage, std::make_unique<TOptionString>(std::move(name), UnescapeValue(value)));
        } else if (SameTextAscii(type, "Integer")) {
            if (!value.empty())
                Ensure(stage, std::make_unique<TOptionInteger>(std::move(name), ToInt32(value)));
        } else if (SameTextAscii(type, "Int64")) {
            if (!value.empty())
                Ensure(stage, std::make_unique<TOptionInt64>(std::move(name), ToInt64(value)));
        } else if (SameTextAscii(type, "Boolean")) {
            if (!value.empty()) {
                bool valid;
                const int32_t number = ToInt32(value, valid);
                const auto byte = valid ? static_cast<uint8_t>(static_cast<uint32_t>(number) & 0xFF) : uint8_t(1);
                Ensure(stage, std::make_unique<TOptionBoolean>(std::move(name), byte));
            }
        } else if (SameTextAscii(type, "Window")) {
            TRect rect;
            rect.Left = ToInt32(Attribute(tag, "LEFT"));
            rect.Top = ToInt32(Attribute(tag, "TOP"));
            rect.Right = ToInt32(Attribute(tag, "RIGHT"));
            rect.Bottom = ToInt32(Attribute(tag, "BOTTOM"));
            const auto state = static_cast<uint8_t>(static_cast<uint32_t>(ToInt32(Attribute(tag, "STATE"))) & 0xFF);
            Replace(stage, std::make_unique<TOptionForm>(std::move(name), rect, state));
        }
        return true;
    }

    // Only the first occurrence of the attribute's name is tried, even inside the element name.
    static std::string_view Attribute(std::string_view tag, std::string_view upperName)
    {
        size_t i = FindIgnoringCase(tag, upperName);
        if (i == std::string_view::npos)
            return {};
        i += upperName.size();
        while (i < tag.size() && IsWhite(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            return {};
        ++i;
        while (i < tag.size() && IsWhite(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '"')
            return {};
        ++i;
        const size_t quote = tag.find('"', i);
        if (quote == std::string_view::npos)
            return {};
        return Trim(tag.substr(i, quote - i));
    }

    // Added only when the group has no option of that name, of whatever class.
    static void Ensure(TStage& stage, std::unique_ptr<TOption> option)
    {
        if (stage.Index.contains(option->Name))
            return;
        stage.Index.emplace(std::string_view(option->Name), stage.Options.size());
        stage.Options.push_back(std::move(option));
    }

    // Any option of that name goes, and the new one is appended at the end.
    static void Replace(TStage& stage, std::unique_ptr<TOption> option)
    {
        auto it = stage.Index.find(option->Name);
        if (it != stage.Index.end()) {
            const size_t old = it->second;
            stage.Index.erase(it); // before the name it views is freed
            stage.Options[old].reset();
        }
        stage.Index.emplace(std::string_view(option->Name), stage.Options.size());
        stage.Options.push_back(std::move(option));
    }

    void Commit()
    {
        for (auto& stage : stages_)
            for (auto& option : stage->Options)
                if (option)
                    stage->Group->Options.push_back(std::move(option));
    }

    TConfig& config_;
    std::string_view text_;
    size_t p_ = 0;
    std::vector<std::unique_ptr<TStage>> stages_;
    std::unordered_map<std::string_view, TStage*> firstGroups_; // keys view the groups' names
};

void AppendEscapedName(std::string& out, std::string_view name)
{
    for (char c : name) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
}

void AppendEscapedValue(std::string& out, std::string_view value)
{
    size_t from = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '<' && value[i] != '>')
            continue;
        out.append(value.substr(from, i - from));
        out += value[i] == '<' ? "&lt;" : "&gt;";
        from = i + 1;
    }
    out.append(value.substr(from));
}

void AppendAttribute(std::string& out, std::string_view name, int64_t value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += std::to_string(value);
    out += '"';
}

void AppendOption(std::string& out, const TOption& option)
{
    const char* type = "";
    std::string value;
    const auto* form = dynamic_cast<const TOptionForm*>(&option);
    const auto* text = dynamic_cast<const TOptionString*>(&option);
    if (text) {
        type = "String";
    } else if (auto* i = dynamic_cast<const TOptionInteger*>(&option)) {
        type = "Integer";
        value = std::to_string(i->Value);
    } else if (auto* w = dynamic_cast<const TOptionInt64*>(&option)) {
        type = "Int64";
        value = std::to_string(w->Value);
    } else if (auto* b = dynamic_cast<const TOptionBoolean*>(&option)) {
        type = "Boolean";
        value = std::to_string(b->Value);
    } else if (form) {
        type = "Window";
    }
    out += " <";
    AppendEscapedName(out, option.Name);
    out += " type=\"";
    out += type;
    out += '"';
    if (form) {
        AppendAttribute(out, "Left", form->Left);
        AppendAttribute(out, "Top", form->Top);
        AppendAttribute(out, "Right", form->Right);
        AppendAttribute(out, "Bottom", form->Bottom);
        AppendAttribute(out, "State", form->State);
    }
    out += '>';
    out += LineEnd;
    if (!form) { // window options have no value line
        out += "  ";
        if (text)
            AppendEscapedValue(out, text->Value);
        else
            out += value;
        out += LineEnd;
    }
    out += " </";
    AppendEscapedName(out, option.Name);
    out += '>';
    out += LineEnd;
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        text.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, std::string_view data)
{
    int64_t budget = ConfigSaveFailAfterBytes;
    while (!data.empty()) {
        size_t chunk = data.size();
        if (budget >= 0) {
            if (budget == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, static_cast<size_t>(budget));
        }
        const ssize_t put = write(fd, data.data(), chunk);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(put));
        if (budget >= 0)
            budget -= put;
    }
    return true;
}

// Writes a sibling temporary file, flushes it to disk and renames it over the old file, so
// a failed save leaves the old file as it was. A file the user may not write, or one with no
// write bit for anyone (a settings file made read-only to keep it, even when run as root), is
// refused, not replaced. A failure leaves its reason in errno.
bool ReplaceFile(const std::string& linkPath, std::string_view data)
{
    const auto fail = [](int error) {
        errno = error;
        return false;
    };
    // A settings file kept in another folder through a symbolic link is replaced there, and the
    // link stays.
    errno = 0;
    const std::string path = ResolveLinks(linkPath);
    if (path.empty())
        return fail(errno ? errno : ENOENT);
    struct stat old;
    const bool exists = stat(path.c_str(), &old) == 0;
    if (exists && access(path.c_str(), W_OK) != 0)
        return false;
    // Root may write any file: a file with no write bit for anyone was made read-only on purpose.
    if (exists && S_ISREG(old.st_mode) && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return fail(EACCES);
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(ProcessNumber()) + "-" + std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = true;
    if (exists && S_ISREG(old.st_mode))
        ok = KeepMode(fd, old.st_mode); // keep the permissions the file had
    ok = ok && WriteAll(fd, data) && SyncFile(fd);
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !MoveOver(temp, path)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return fail(error ? error : EIO);
    }
    // Make the rename itself durable; the new file is in place whatever this gives.
    const size_t slash = path.find_last_of("/\\");
    SyncFolder(slash == std::string::npos ? "." : (slash == 0 ? path.substr(0, 1) : path.substr(0, slash)));
    return true;
}

} // namespace

bool TConfig::LoadFromText(const std::string& text)
{
    Clear();
    return TReader(*this, text).Run();
}

std::string TConfig::SaveToText() const
{
    std::string out;
    for (const auto& group : Groups) {
        out += '<';
        AppendEscapedName(out, group->Name);
        out += '>';
        out += LineEnd;
        for (const auto& option : group->Options)
            AppendOption(out, *option);
        out += "</";
        AppendEscapedName(out, group->Name);
        out += '>';
        out += LineEnd;
    }
    return out;
}

bool TConfig::Load()
{
    Clear();
    std::string text;
    if (!ReadWholeFile(Path(), text))
        return false;
    const bool result = LoadFromText(text);
    if (RecentFiles)
        RecentFiles->LoadFromConfig();
    return result;
}

bool TConfig::Save()
{
    ForceFolders(Folder());
    if (RecentFiles)
        RecentFiles->SaveToConfig();
    saveError_.clear();
    if (ReplaceFile(Path(), SaveToText()))
        return true;
    saveError_ = std::strerror(errno ? errno : EIO);
    return false;
}

bool SaveRetrying(TConfig& config, const std::function<void(int milliseconds)>& wait)
{
    // Four waits that double: about three quarters of a second in all before giving up.
    int pause = 50;
    for (int attempt = 0;; ++attempt) {
        if (config.Save())
            return true;
        if (attempt == 4)
            return false;
        if (wait)
            wait(pause);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        pause *= 2;
    }
}

#include "platform/IniFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Translation.h"

namespace platform {

namespace {

struct Line {
    std::string text;
    std::string end;  // "\r\n", "\n" or "" for a last line without one
};

std::string Trim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A line break inside a name or value would split the entry into two lines.
std::string OneLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

constexpr std::uint64_t MaxIniFileSize = 16u << 20;

// Only a regular file: a FIFO in its place would block the reader.
bool ReadFile(const std::string& path, std::string& data) { return ReadRegularFile(path, data, MaxIniFileSize) == 0; }

// Section and key names as both reading and writing take them: one line, trimmed of blanks.
std::string Name(const std::string& text) { return Trim(OneLine(Trim(text))); }

std::vector<Line> SplitLines(const std::string& data)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < data.size()) {
        const size_t lf = data.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back({data.substr(start), ""});
            break;
        }
        const bool crlf = lf > start && data[lf - 1] == '\r';
        const size_t textEnd = crlf ? lf - 1 : lf;
        lines.push_back({data.substr(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = lf + 1;
    }
    return lines;
}

// The section name of a "[name]" line.
bool SectionName(const std::string& text, std::string& name)
{
    std::string trimmed = Trim(text);
    // A byte order mark before the first section belongs to the file, not to the name.
    if (trimmed.rfind("\xEF\xBB\xBF", 0) == 0)
        trimmed = Trim(trimmed.substr(3));
    if (trimmed.empty() || trimmed[0] != '[')
        return false;
    const size_t close = trimmed.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(trimmed.substr(1, close - 1));
    return true;
}

// The key and value of a "key=value" line; comments (";") and other lines have none.
bool KeyValue(const std::string& text, std::string& key, std::string& value)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty() || trimmed[0] == ';')
        return false;
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(trimmed.substr(0, eq));
    value = Trim(trimmed.substr(eq + 1));
    return true;
}

// Index of the section's header line, or -1.
int FindSection(const std::vector<Line>& lines, const std::string& section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionName(lines[i].text, name) && SameName(name, section))
            return static_cast<int>(i);
    }
    return -1;
}

bool IsSection(const Line& line)
{
    std::string name;
    return SectionName(line.text, name);
}

// The class library's message, translated like its other resource strings.
std::string WriteError(const std::string& path)
{
    const std::string pattern = "Unable to write to %s";
    std::string message = Translate(pattern);
    size_t at = message.find("%s");
    if (at == std::string::npos) {
        message = pattern;  // a translation that lost its placeholder
        at = message.find("%s");
    }
    return message.replace(at, 2, path);
}

}  // namespace

IniFile::IniFile(std::string path)
    : path_(std::move(path))
{}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    std::string data;
    if (!ReadFile(path_, data))
        return defaultValue;
    const std::vector<Line> lines = SplitLines(data);
    const std::string sectionName = Name(section);
    const std::string keyName = Name(key);
    const int header = FindSection(lines, sectionName);
    if (header < 0)
        return defaultValue;
    for (size_t i = static_cast<size_t>(header) + 1; i < lines.size() && !IsSection(lines[i]); ++i) {
        std::string name, value;
        if (KeyValue(lines[i].text, name, value) && SameName(name, keyName))
            return value;
    }
    return defaultValue;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string sectionName = Name(section);
    const std::string keyName = Name(key);
    const std::string newValue = OneLine(value);

    // The file as it is; a name taken by anything else than a regular file is left alone.
    struct stat info {};
    const bool exists = stat(path_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode))
        throw EFileError(WriteError(path_));

    std::string data;
    // A missing file starts empty; one that exists but cannot be read would lose its other keys.
    if (!ReadFile(path_, data) && exists)
        throw EFileError(WriteError(path_));
    std::vector<Line> lines = SplitLines(data);
    const std::string eol = !lines.empty() && !lines.front().end.empty() ? lines.front().end : "\r\n";

    const int header = FindSection(lines, sectionName);
    if (header < 0) {
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = eol;
        lines.push_back({"[" + sectionName + "]", eol});
        lines.push_back({keyName + "=" + newValue, eol});
    } else {
        size_t end = static_cast<size_t>(header) + 1;
        bool changed = false;
        size_t lastFilled = static_cast<size_t>(header);
        for (; end < lines.size() && !IsSection(lines[end]); ++end) {
            std::string name, old;
            if (KeyValue(lines[end].text, name, old) && SameName(name, keyName)) {
                lines[end].text = name + "=" + newValue;
                changed = true;
                break;
            }
            if (!Trim(lines[end].text).empty())
                lastFilled = end;
        }
        if (!changed) {
            // After the section's last non-blank line, so blank lines before the next section stay.
            if (lines[lastFilled].end.empty())
                lines[lastFilled].end = eol;
            lines.insert(lines.begin() + static_cast<long>(lastFilled) + 1, Line{keyName + "=" + newValue, eol});
        }
    }

    std::string out;
    for (const Line& line : lines)
        out += line.text + line.end;

    // Written beside the file and renamed over it, so a failed write leaves the old file whole; a
    // link keeps naming the rewritten file, which keeps its permissions.
    if (ReplaceFile(path_, out.data(), out.size()) != 0)
        throw EFileError(WriteError(path_));
}

}  // namespace platform

/*
 * Keeps registry-style keys and values in one text file. ReadFile parses the whole file into Key
 * records, using NormalizeKey, ParseValue and ParseQuoted on each line, and WriteFile prints them
 * back with Quote so that what it writes reads back the same. A Registry opens one key by
 * rereading the file into keys_ and remembering that key's path as stored there; every read then
 * searches this snapshot through Find. Each write rereads the file, changes one value, rewrites
 * the whole file and replaces the snapshot, so OpenKey must succeed before any write.
 */
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "platform/Files.h"

namespace platform {

namespace {

// Folds ASCII letters only; other bytes, including those of UTF-8 sequences, stay as they are, so
// case-blind matching covers ASCII letters alone.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Strips spaces, tabs, CR and LF at both ends; an all-blank text becomes empty, which ReadFile
// then skips.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Any root other than CurrentUser maps to HKEY_LOCAL_MACHINE.
const char* RootName(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// "Software\\\\X\\" and "Software\\X" name the same key.
std::string NormalizeKey(const std::string& key)
{
    // Drops each backslash that would start the key or follow another, then strips trailing ones,
    // so a doubled separator in the middle keeps a single one.
    std::string result;
    for (char c : key) {
        if (c == '\\' && (result.empty() || result.back() == '\\'))
            continue;
        result += c;
    }
    while (!result.empty() && result.back() == '\\')
        result.pop_back();
    return result;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends behind the closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string& out)
{
    // Without an opening quote at pos nothing is read, and out is left as it was.
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // Only a doubled backslash and a backslash-quote are escapes; a backslash before any other
        // character is kept as a literal backslash.
        if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '\\' || line[pos + 1] == '"'))
            ++pos;
        out += line[pos];
    }
    return false;  // no closing quote
}

std::string Quote(const std::string& text)
{
    // The inverse of ParseQuoted: each backslash and double quote gets a backslash before it.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Needs a trimmed, non-empty line that is not a key header; false makes ReadFile ignore the line.
// The name is quoted, or bare up to the first '=' with @ meaning the default value. The data is a
// quoted string that must end the line, or dword: with one to eight hex digits, e.g.
// dword:0000002a gives 42.
bool ParseValue(const std::string& line, Registry::Value& value)
{
    size_t pos = 0;
    if (line[0] == '"') {
        if (!ParseQuoted(line, pos, value.name))
            return false;
        // Blanks may stand between the closing quote and '='.
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            return false;
    } else {
        pos = line.find('=');
        if (pos == std::string::npos)
            return false;
        value.name = Trim(line.substr(0, pos));
        if (value.name == "@")
            value.name.clear();  // the key's default value
    }
    // pos points at the '=' on both paths, so data is everything after it, trimmed.
    const std::string data = Trim(line.substr(pos + 1));
    if (!data.empty() && data[0] == '"') {
        size_t at = 0;
        // at != data.size() rejects any text after the closing quote.
        if (!ParseQuoted(data, at, value.text) || at != data.size())
            return false;
        value.type = RegistryDataType::String;
        return true;
    }
    // The prefix is matched without case; at most eight hex digits means strtoul's result always
    // fits the uint32_t.
    if (Lower(data.substr(0, 6)) == "dword:") {
        const std::string digits = data.substr(6);
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        value.number = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
        value.type = RegistryDataType::Integer;
        return true;
    }
    return false;
}

// Passed to ReadRegularFile as the size limit.
constexpr std::uint64_t MaxRegistryFileSize = 64u << 20;

// One pass over the file: keys and value names are looked up in hash maps, so the time grows with
// the file's length, not with its square.
std::vector<Registry::Key> ReadFile(const std::string& path, bool& exists)
{
    std::vector<Registry::Key> keys;
    std::string data;
    // Any nonzero result counts as no file, and an empty key list is returned.
    exists = ReadRegularFile(path, data, MaxRegistryFileSize) == 0;
    if (!exists)
        return keys;
    std::unordered_map<std::string, size_t> keyIndex;                 // lowercased path -> keys
    std::vector<std::unordered_map<std::string, size_t>> valueIndex;  // per key: lowercased name -> values
    size_t current = 0;  // the key the value lines belong to; none while it equals keys.size()
    // Splits on LF; Trim also removes a CR, so CR LF files read the same.
    for (size_t start = 0; start < data.size();) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        const std::string line = Trim(data.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // A header without a closing bracket is skipped and current keeps pointing at the
            // previous key, so the lines that follow join that key.
            if (line.back() != ']')
                continue;
            // A key named again, in any letter case, goes on with the values it has, as on import.
            const std::string name = NormalizeKey(line.substr(1, line.size() - 2));
            // The first spelling seen becomes the stored path: [SOFTWARE\X] after [Software\x]
            // adds to the key stored as Software\x.
            const auto [at, added] = keyIndex.emplace(Lower(name), keys.size());
            if (added) {
                keys.push_back({name, {}});
                valueIndex.emplace_back();
            }
            current = at->second;
            continue;
        }
        Registry::Value value;
        // Value lines before any header, and lines that do not parse, are dropped rather than
        // failing the read.
        if (current == keys.size() || !ParseValue(line, value))
            continue;
        auto& values = keys[current].values;
        // valueIndex[current] is kept in step with keys[current].values and maps each lowercased
        // name to its position.
        const auto [at, added] = valueIndex[current].emplace(Lower(value.name), values.size());
        if (added)
            values.push_back(value);
        else
            values[at->second] = value;  // a later line wins, as on import
    }
    return keys;
}

void WriteFile(const std::string& path, const std::vector<Registry::Key>& keys)
{
    std::ostringstream out;
    for (const auto& key : keys) {
        out << '[' << key.path << "]\n";
        for (const auto& value : key.values) {
            // An empty name becomes @, which ReadFile turns back into the default value; other
            // names are always quoted, so '=' or blanks in them survive.
            out << (value.name.empty() ? std::string("@") : Quote(value.name)) << '=';
            if (value.type == RegistryDataType::Integer) {
                char digits[9];
                // Always eight zero-padded lowercase hex digits, e.g. 42 is written as
                // dword:0000002a; the ninth byte holds the terminator.
                std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value.number));
                out << "dword:" << digits << '\n';
            } else {
                out << Quote(value.text) << '\n';
            }
        }
        out << '\n';
    }
    // Folder creation errors are not reported here; only ReplaceFile's result decides whether the
    // write throws.
    std::error_code ignored;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
    // Written beside and renamed, so a failed write leaves the old file whole.
    const std::string text = out.str();
    if (ReplaceFile(path, text.data(), text.size()) != 0)
        throw EFileError("Unable to write to " + path);
}

}  // namespace

std::string RegistryFilePath()
{
    // The variable wins whenever it is non-empty; an empty configuration folder yields an empty
    // path rather than a relative one.
    if (const char* file = std::getenv("KWOX_REGISTRY_FILE"); file != nullptr && *file != '\0')
        return file;
    const std::string config = UserConfigFolder();
    return config.empty() ? std::string() : config + "/ebook-tools/registry";
}

Registry::Registry(RegistryRoot root)
    : root_(root)
{}

// The file is reread on each open, so values written since by another Registry are seen. On
// failure keys_ is emptied and the object stays closed, with writable_ false from CloseKey.
bool Registry::OpenKeyReadOnly(const std::string& key)
{
    CloseKey();
    bool exists = false;
    keys_ = ReadFile(RegistryFilePath(), exists);
    // The full path is the root name, a backslash and the normalized key, compared case-blind;
    // keyPath_ takes the stored spelling so that Find can compare exactly.
    const std::string path = std::string(RootName(root_)) + "\\" + NormalizeKey(key);
    for (const auto& k : keys_)
        if (SameName(k.path, path)) {
            keyPath_ = k.path;
            open_ = true;
            return true;
        }
    keys_.clear();
    return false;
}

bool Registry::OpenKey(const std::string& key, bool canCreate)
{
    CloseKey();
    bool exists = false;
    keys_ = ReadFile(RegistryFilePath(), exists);
    const std::string path = std::string(RootName(root_)) + "\\" + NormalizeKey(key);
    keyPath_.clear();
    for (const auto& k : keys_)
        if (SameName(k.path, path))
            keyPath_ = k.path;
    if (keyPath_.empty()) {
        if (!canCreate) {
            keys_.clear();
            return false;
        }
        // A new key exists only in keys_ until Store writes it; closing or reopening without a
        // write leaves the file unchanged.
        keys_.push_back({path, {}});
        keyPath_ = path;
    }
    open_ = true;
    writable_ = true;
    return true;
}

// Both open functions call this first, so a failed open also leaves the object closed.
void Registry::CloseKey()
{
    open_ = false;
    writable_ = false;
    keyPath_.clear();
    keys_.clear();
}

// Null when no key is open. The key is matched by exact path because keyPath_ was copied from a
// stored path; value names are matched case-blind and the first match wins.
const Registry::Value* Registry::Find(const std::string& name) const
{
    if (!open_)
        return nullptr;
    for (const auto& key : keys_)
        if (key.path == keyPath_)
            for (const auto& value : key.values)
                if (SameName(value.name, name))
                    return &value;
    return nullptr;
}

bool Registry::ValueExists(const std::string& name) const { return Find(name) != nullptr; }

RegistryDataType Registry::GetDataType(const std::string& name) const
{
    const Value* value = Find(name);
    return value == nullptr ? RegistryDataType::Unknown : value->type;
}

// A missing value reads as empty; only a value of the wrong type throws.
std::string Registry::ReadString(const std::string& name) const
{
    const Value* value = Find(name);
    if (value == nullptr)
        return {};
    if (value->type != RegistryDataType::String)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return value->text;
}

std::uint32_t Registry::ReadInteger(const std::string& name) const
{
    const Value* value = Find(name);
    if (value == nullptr || value->type != RegistryDataType::Integer)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return value->number;
}

// The key is found again case-blind and recreated if the file has lost it, and each value matching
// the name is overwritten. WriteFile throws before keys_ is replaced, so a failed write leaves the
// snapshot as it was.
void Registry::Store(const Value& value)
{
    if (!open_ || !writable_)
        throw ERegistryException("Failed to set data for '" + value.name + "'");
    // Start again from the file as it is now, so that changes made since the key was opened stay.
    bool exists = false;
    std::vector<Key> keys = ReadFile(RegistryFilePath(), exists);
    Key* target = nullptr;
    for (auto& key : keys)
        if (SameName(key.path, keyPath_))
            target = &key;
    if (target == nullptr) {
        keys.push_back({keyPath_, {}});
        target = &keys.back();
    }
    bool replaced = false;
    for (auto& existing : target->values)
        if (SameName(existing.name, value.name)) {
            existing = value;
            replaced = true;
        }
    if (!replaced)
        target->values.push_back(value);
    WriteFile(RegistryFilePath(), keys);
    keys_ = std::move(keys);
}

void Registry::WriteString(const std::string& name, const std::string& value)
{
    // The braces follow Value's field order: name, type, text, number.
    Store({name, RegistryDataType::String, value, 0});
}

void Registry::WriteInteger(const std::string& name, std::uint32_t value)
{
    Store({name, RegistryDataType::Integer, {}, value});
}

}  // namespace platform

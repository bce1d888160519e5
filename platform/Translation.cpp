#include "platform/Translation.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <locale>
#include <memory>
#include <mutex>
#include <optional>

#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>

#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace platform {

namespace {

namespace fs = std::filesystem;
using Catalogue = boost::locale::message_format<char>;

const char* const Domains[] = {"default", "languages"};

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return text;
}

// The language the process starts with, the way gettext picks it from the environment.
std::string LanguageFromEnvironment()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        const std::string text = value;
        if (text == "C" || text.rfind("C.", 0) == 0 || text == "POSIX")
            return "en";
        if (text.size() < 2 || !std::isalpha(static_cast<unsigned char>(text[0])) ||
            !std::isalpha(static_cast<unsigned char>(text[1])))
            return "en";
        return Lowercase(text.substr(0, 2));
    }
    return "en";
}

constexpr std::uintmax_t MaxCatalogueSize = 64u << 20;

// Reads a .mo file for the catalogue loader, only when it is a regular file and passes the checks
// of CheckedCatalogue; a file that fails them reads as missing, so its texts stay untranslated.
std::vector<char> ReadCatalogue(const std::string& fileName, const std::string& /*encoding*/)
{
    std::string bytes;
    if (ReadRegularFile(fileName, bytes, MaxCatalogueSize) != 0)
        return {};
    return CheckedCatalogue(std::vector<char>(bytes.begin(), bytes.end()));
}

bool HoldsCatalogue(const fs::path& languageFolder, const std::string& domain)
{
    std::error_code error;
    return fs::is_regular_file(languageFolder / "LC_MESSAGES" / (domain + ".mo"), error);
}

// The language folders in listing order; an unreadable locale folder lists none.
std::vector<std::string> LanguageFolders(const std::string& localeFolder)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(localeFolder, error);
    if (error)
        return names;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        std::error_code typeError;
        if (it->is_directory(typeError))
            names.push_back(it->path().filename().string());
    }
    return names;
}

struct State {
    std::mutex mutex;
    bool folderSet = false;
    std::string localeFolder;
    std::optional<std::string> language;  // unset until first use
    std::locale catalogues = std::locale::classic();
    bool loaded = false;  // catalogues holds a facet

    std::string Folder()
    {
        if (!folderSet) {
            localeFolder = ProgramFolder() + "locale";
            folderSet = true;
        }
        return localeFolder;
    }

    const std::string& Language()
    {
        if (!language) {
            language = LanguageFromEnvironment();
            Load();
        }
        return *language;
    }

    // The folder that holds the code's catalogues, matched without case; empty when none does.
    std::string FolderForCode(const std::string& code)
    {
        const std::vector<std::string> folders = LanguageFolders(Folder());
        auto find = [&](const std::string& wanted) -> std::string {
            if (wanted.empty())
                return {};
            const fs::path base(Folder());
            std::string caseless;
            for (const std::string& name : folders) {
                bool any = false;
                for (const char* domain : Domains)
                    any = any || HoldsCatalogue(base / name, domain);
                if (!any)
                    continue;
                if (name == wanted)
                    return name;
                if (caseless.empty() && Lowercase(name) == Lowercase(wanted))
                    caseless = name;
            }
            return caseless;
        };
        std::string found = find(code);
        const size_t cut = code.find_first_of("_-@.");
        if (found.empty() && cut != std::string::npos)
            found = find(code.substr(0, cut));
        return found;
    }

    void Load()
    {
        catalogues = std::locale::classic();
        loaded = false;
        const std::string folder = FolderForCode(*language);
        if (folder.empty())
            return;
        boost::locale::gnu_gettext::messages_info info;
        info.language = folder;  // the folder name as it is on disk, so no case folding is needed
        info.encoding = "UTF-8";
        info.paths.push_back(Folder());
        for (const char* domain : Domains)
            info.domains.emplace_back(domain);
        info.callback = ReadCatalogue;
        try {
            catalogues =
                std::locale(std::locale::classic(), boost::locale::gnu_gettext::create_messages_facet<char>(info));
            loaded = true;
        } catch (...) {
            // A damaged catalogue leaves the texts untranslated rather than stopping the program.
            catalogues = std::locale::classic();
        }
    }
};

State& GetState()
{
    static State state;
    return state;
}

}  // namespace

std::vector<char> CheckedCatalogue(std::vector<char> data)
{
    constexpr size_t HeaderSize = 28;  // magic, revision, count, two table offsets, hash size, hash offset
    // No real Plural-Forms expression comes near these; the loader's parser recurses on each level.
    constexpr size_t MaxPluralLength = 256;
    constexpr int MaxPluralDepth = 8;
    // The loader copies each string once per entry that points at it: real files store each string once.
    constexpr uint64_t MaxStringBytesPerFileByte = 4;
    const uint64_t size = data.size();
    if (size < HeaderSize || size > MaxCatalogueSize)
        return {};
    const uint32_t magic = GetLe32(data.data());
    const bool littleEndian = magic == 0x950412de;
    if (!littleEndian && magic != 0xde120495)
        return {};
    const auto word = [&](size_t at) { return littleEndian ? GetLe32(&data[at]) : GetBe32(&data[at]); };
    const uint64_t count = word(8);
    if (count == 0)
        return {};  // the loader takes entry 0 as the header, without looking at the count
    if (count > MaxCatalogueStrings)
        return {};
    uint64_t stringBytes = 0;
    for (size_t table : {size_t{12}, size_t{16}}) {
        const uint64_t offset = word(table);
        if (offset + count * 8 > size)
            return {};
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t length = word(static_cast<size_t>(offset + i * 8));
            const uint64_t start = word(static_cast<size_t>(offset + i * 8 + 4));
            if (start + length >= size || data[static_cast<size_t>(start + length)] != '\0')
                return {};
            stringBytes += length + 1;
        }
    }
    if (stringBytes > MaxStringBytesPerFileByte * size)
        return {};

    // The header is the text of entry 0's translation up to its first zero, as the loader reads it;
    // every "plural=" in it is checked, up to the first line end or semicolon.
    const size_t headerStart = word(static_cast<size_t>(word(16)) + 4);
    const std::string header(data.data() + headerStart);
    for (size_t at = header.find("plural="); at != std::string::npos; at = header.find("plural=", at + 1)) {
        const size_t from = at + 7;
        const size_t to = std::min(header.size(), header.find_first_of("\r\n;", from));
        if (to - from > MaxPluralLength)
            return {};
        int depth = 0;
        for (size_t i = from; i < to; ++i) {
            if (header[i] == '(' && ++depth > MaxPluralDepth)
                return {};
            if (header[i] == ')')
                --depth;
        }
    }
    std::fill(data.begin() + 20, data.begin() + 24, '\0');  // no hash table: the loader indexes itself
    return data;
}

std::string Translate(const std::string& text, const std::string& domain)
{
    try {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.Language();
        if (!state.loaded || text.empty())
            return text;  // "" is the catalogue header's key
        const Catalogue& catalogue = std::use_facet<Catalogue>(state.catalogues);
        const int id = catalogue.domain(domain);
        if (id < 0)
            return text;
        const char* translated = catalogue.get(id, nullptr, text.c_str());
        return translated != nullptr ? std::string(translated) : text;
    } catch (...) {
        return text;
    }
}

std::string TranslateFilled(const std::string& key, std::initializer_list<std::string> values,
                            const std::string& domain)
{
    const std::string pattern = Translate(key, domain);
    std::string result;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next != values.end()) {
            result += *next++;
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

void SetLocaleFolder(const std::string& folder)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.localeFolder = folder;
    state.folderSet = true;
    if (state.language)
        state.Load();
}

std::string LocaleFolder()
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.Folder();
}

void UseLanguage(const std::string& code)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.language = code;
    state.Load();
}

std::string CurrentLanguage()
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.Language();
}

std::vector<std::string> LanguagesWithCatalogue(const std::string& domain)
{
    const std::string folder = LocaleFolder();
    std::vector<std::string> codes;
    for (const std::string& name : LanguageFolders(folder)) {
        if (!HoldsCatalogue(fs::path(folder) / name, domain))
            continue;
        const std::string code = Lowercase(name);
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    }
    return codes;
}

}  // namespace platform

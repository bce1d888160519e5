// Loading a message catalogue whose keys all share one hash, beside loading a catalogue of as many
// ordinary keys, in the same run. The catalogue loader files its keys in a hash map: keys that
// collide make each insertion compare with all earlier ones, and the cap on the strings of a
// catalogue is what bounds that work. "x_ordinary" is the colliding load as a multiple of the other.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Translation.h"

namespace {

namespace fs = std::filesystem;

// The hash the loader files its keys by (ELF-style: four bits a byte, the top nibble folded in).
std::uint32_t LoaderHash(const std::string& key)
{
    std::uint32_t value = 0;
    for (const char c : key) {
        value = (value << 4) + static_cast<unsigned char>(c);
        const std::uint32_t high = value & 0xF0000000u;
        if (high != 0)
            value = (value ^ (high >> 24)) ^ high;
    }
    return value;
}

// count different keys of six bytes with one hash (up to 7^5 of them). Six bytes never reach the
// top nibble, so the hash is the sum of byte × 16^(5 - position): moving x units into a byte from the
// byte after it (that one losing 16 x) keeps the sum. Every key is 0x40 six times with transfers of
// -3 .. 3 between each pair of neighbours, which keeps each byte ASCII (13 .. 115): the loader takes
// keys that are valid UTF-8 only.
std::vector<std::string> CollidingKeys(std::size_t count)
{
    std::vector<std::string> keys;
    int x[5] = {-3, -3, -3, -3, -3};
    while (keys.size() < count) {
        std::string key(6, '\0');
        for (int i = 0; i < 6; ++i)
            key[i] = char(64 + (i < 5 ? x[i] : 0) - (i > 0 ? 16 * x[i - 1] : 0));
        keys.push_back(key);
        int digit = 0;
        while (digit < 5 && ++x[digit] > 3)
            x[digit++] = -3;
        if (digit == 5)
            break;
    }
    return keys;
}

std::vector<std::string> OrdinaryKeys(std::size_t count)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back("Message " + std::to_string(i));
    return keys;
}

void PutWord(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A little-endian .mo file: the header entry, then every key translated as "t".
std::string Catalogue(const std::vector<std::string>& keys)
{
    std::vector<std::pair<std::string, std::string>> entries = {{"", "Content-Type: text/plain; charset=UTF-8\n"}};
    for (const std::string& key : keys)
        entries.emplace_back(key, "t");
    const std::uint32_t count = std::uint32_t(entries.size());
    const std::uint32_t originals = 28, translations = originals + 8 * count;
    std::uint32_t at = translations + 8 * count;
    std::string head, tables, strings;
    PutWord(head, 0x950412de);
    PutWord(head, 0);
    PutWord(head, count);
    PutWord(head, originals);
    PutWord(head, translations);
    PutWord(head, 0);
    PutWord(head, 0);
    std::string originalTable, translationTable;
    for (int side = 0; side < 2; ++side)
        for (const auto& entry : entries) {
            const std::string& text = side == 0 ? entry.first : entry.second;
            PutWord(side == 0 ? originalTable : translationTable, std::uint32_t(text.size()));
            PutWord(side == 0 ? originalTable : translationTable, at);
            strings += text;
            strings += '\0';
            at += std::uint32_t(text.size() + 1);
        }
    return head + originalTable + translationTable + strings;
}

// A locale folder holding one catalogue; loading it is switching to its language.
class CatalogueFolder {
public:
    explicit CatalogueFolder(const std::vector<std::string>& keys)
    {
        std::string pattern = (fs::temp_directory_path() / "catalogue-bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(root_ / "xx" / "LC_MESSAGES");
        std::ofstream(root_ / "xx" / "LC_MESSAGES" / "default.mo", std::ios::binary) << Catalogue(keys);
        probe_ = keys.back();
    }
    ~CatalogueFolder() { fs::remove_all(root_); }

    // Seconds of one load, and whether the catalogue was taken.
    std::pair<double, bool> Load() const
    {
        platform::SetLocaleFolder(root_.string());
        const auto start = std::chrono::steady_clock::now();
        platform::UseLanguage("xx");
        const bool taken = platform::Translate(probe_) == "t";
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        platform::UseLanguage("en");
        return {seconds, taken};
    }

private:
    fs::path root_;
    std::string probe_;
};

// Strings of the largest catalogue taken: the header entry and the keys.
const std::size_t KeyCount = platform::MaxCatalogueStrings - 1;

void BM_CatalogueWithCollidingKeys(benchmark::State& state)
{
    const std::vector<std::string> colliding = CollidingKeys(KeyCount);
    if (colliding.size() != KeyCount || LoaderHash(colliding.front()) != LoaderHash(colliding.back())) {
        state.SkipWithError("could not make the colliding keys");
        return;
    }
    const CatalogueFolder collidingFolder(colliding);
    const CatalogueFolder ordinaryFolder(OrdinaryKeys(KeyCount));
    double collidingSeconds = 0, ordinarySeconds = 1e9;
    for (auto _ : state) {
        const auto [seconds, taken] = collidingFolder.Load();
        if (!taken) {
            state.SkipWithError("the colliding catalogue was refused");
            return;
        }
        collidingSeconds += seconds;
        ordinarySeconds = std::min(ordinarySeconds, ordinaryFolder.Load().first);
    }
    collidingSeconds /= double(state.iterations());
    state.counters["keys"] = double(KeyCount);
    state.counters["colliding_ms"] = collidingSeconds * 1e3;
    state.counters["ordinary_ms"] = ordinarySeconds * 1e3;
    state.counters["x_ordinary"] = collidingSeconds / ordinarySeconds;
}
BENCHMARK(BM_CatalogueWithCollidingKeys)->Unit(benchmark::kMillisecond)->Iterations(5);

// One more string than the cap: refused before the loader sees a key.
void BM_CatalogueOverTheCapIsRefused(benchmark::State& state)
{
    const CatalogueFolder folder(CollidingKeys(KeyCount + 1));
    for (auto _ : state) {
        const auto [seconds, taken] = folder.Load();
        if (taken) {
            state.SkipWithError("a catalogue over the cap was taken");
            return;
        }
        benchmark::DoNotOptimize(seconds);
    }
}
BENCHMARK(BM_CatalogueOverTheCapIsRefused)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

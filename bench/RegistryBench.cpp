// Reading a large registry file beside reading one of a tenth of its size, in the same run. A reader
// that compares each name with all earlier ones makes "x_tenth" near 100 and more; one pass keeps it
// at some tens (a little above 10, more on a busy machine, where the small file keeps to the caches).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Registry.h"

namespace {

namespace fs = std::filesystem;

// count keys of one value each, then one key of count values.
std::string RegistryText(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[HKEY_CURRENT_USER\\Key" + std::to_string(i) + "]\n\"Value\"=dword:" + std::to_string(10000000 + i) + "\n";
    text += "[HKEY_CURRENT_USER\\Many]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Name" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    return text;
}

class RegistryFile {
public:
    explicit RegistryFile(int count) : count_(count)
    {
        std::string pattern = (fs::temp_directory_path() / "registry-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::ofstream(folder_ / "registry", std::ios::binary) << RegistryText(count);
    }
    ~RegistryFile() { fs::remove_all(folder_); }

    // Seconds of opening both kinds of key and reading the last value of each; false when a value
    // did not read back.
    bool Read(double& seconds) const
    {
        setenv("KWOX_REGISTRY_FILE", (folder_ / "registry").c_str(), 1);
        const auto start = std::chrono::steady_clock::now();
        platform::Registry registry;
        const std::string last = std::to_string(count_ - 1);
        bool ok = registry.OpenKeyReadOnly("Many") && registry.ReadString("Name" + last) == last;
        ok = ok && registry.OpenKeyReadOnly("Key" + last) &&
             registry.ReadInteger("Value") == std::uint32_t(std::stoul(std::to_string(10000000 + count_ - 1), nullptr, 16));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok;
    }

private:
    fs::path folder_;
    int count_;
};

void BM_LargeRegistryFile(benchmark::State& state)
{
    const int count = int(state.range(0));
    const RegistryFile large(count), tenth(count / 10);
    double largeSeconds = 0, tenthSeconds = 1e9;
    for (auto _ : state) {
        double seconds = 0, reference = 0;
        if (!large.Read(seconds) || !tenth.Read(reference)) {
            state.SkipWithError("a value did not read back");
            return;
        }
        largeSeconds += seconds;
        tenthSeconds = std::min(tenthSeconds, reference);
    }
    largeSeconds /= double(state.iterations());
    state.counters["large_ms"] = largeSeconds * 1e3;
    state.counters["x_tenth"] = largeSeconds / tenthSeconds;
}
BENCHMARK(BM_LargeRegistryFile)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

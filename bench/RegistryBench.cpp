// Reading a large registry file beside reading one of a tenth of its size, in the same run. A reader
// that compares each name with all earlier ones makes "x_tenth" near 100 and more; one pass keeps it
// at some tens (a little above 10, more on a busy machine, where the small file keeps to the caches).
// The HotSync user list of KWOX2's start is measured the same way: 10000 users beside 1000, through
// the stand-in Palm Desktop. A user library that reads its list again for every user makes "x_tenth"
// near 100 and the large start take minutes; one reading a listing keeps it at 10 or below (loading
// the libraries costs the same for both) and the large start at some milliseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "palm/kwoPalmDesktop.h"
#include "palm/kwoUserManager.h"
#include "platform/Registry.h"
#include "platform/TStrings.h"

namespace {

namespace fs = std::filesystem;

// count keys of one value each, then one key of count values.
std::string RegistryText(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text +=
            "[HKEY_CURRENT_USER\\Key" + std::to_string(i) + "]\n\"Value\"=dword:" + std::to_string(10000000 + i) + "\n";
    text += "[HKEY_CURRENT_USER\\Many]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Name" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    return text;
}

class RegistryFile {
public:
    explicit RegistryFile(int count)
        : count_(count)
    {
        std::string pattern = (fs::temp_directory_path() / "registry-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::ofstream(folder_ / "registry", std::ios::binary) << RegistryText(count);
    }
    ~RegistryFile() { fs::remove_all(folder_); }

    // Seconds of opening both kinds of key and reading the last value of each; false when a value
    // did not read back.
    bool Run(double& seconds) const
    {
        setenv("KWOX_REGISTRY_FILE", (folder_ / "registry").c_str(), 1);
        const auto start = std::chrono::steady_clock::now();
        platform::Registry registry;
        const std::string last = std::to_string(count_ - 1);
        bool ok = registry.OpenKeyReadOnly("Many") && registry.ReadString("Name" + last) == last;
        ok = ok && registry.OpenKeyReadOnly("Key" + last) &&
             registry.ReadInteger("Value") ==
                 std::uint32_t(std::stoul(std::to_string(10000000 + count_ - 1), nullptr, 16));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok;
    }

private:
    fs::path folder_;
    int count_;
};

// Times a fixture of state.range(0) entries beside one of a tenth of them; Fixture::Run(seconds)
// times one pass and tells whether everything came back.
template <class Fixture>
void TimeBesideATenth(benchmark::State& state, const char* failure)
{
    const int count = int(state.range(0));
    const Fixture large(count), tenth(count / 10);
    double largeSeconds = 0, tenthSeconds = 1e9;
    for (auto _ : state) {
        double seconds = 0, reference = 0;
        if (!large.Run(seconds) || !tenth.Run(reference)) {
            state.SkipWithError(failure);
            return;
        }
        largeSeconds += seconds;
        tenthSeconds = std::min(tenthSeconds, reference);
    }
    largeSeconds /= double(state.iterations());
    state.counters["large_ms"] = largeSeconds * 1e3;
    state.counters["x_tenth"] = largeSeconds / tenthSeconds;
}

void BM_LargeRegistryFile(benchmark::State& state)
{
    TimeBesideATenth<RegistryFile>(state, "a value did not read back");
}
BENCHMARK(BM_LargeRegistryFile)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A Palm Desktop of its own (copies of the stand-in's libraries) with count HotSync users.
class PalmDesktop {
public:
    explicit PalmDesktop(int count)
        : count_(count)
    {
        std::string pattern = (fs::temp_directory_path() / "users-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        for (const char* library : {"userdata.dll", "sync20.dll", "CONDMGR.DLL", "hslog20.dll", "instaide.dll"})
            fs::copy_file(fs::path(PALMDESKTOP_DIR) / library, folder_ / library);
        std::ofstream users(folder_ / "users.txt", std::ios::binary);
        for (int i = 0; i < count; ++i)
            users << "HotSync user " << i << "\r\n";
        std::ofstream(folder_ / "registry", std::ios::binary)
            << "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n\"HotSyncPath\"=\""
            << (folder_ / "HotSync.exe").string() << "\"\n";
    }
    ~PalmDesktop() { fs::remove_all(folder_); }

    // Seconds of the start's steps: binding the libraries and listing the users; false when the list
    // did not come out whole.
    bool Run(double& seconds) const
    {
        setenv("KWOX_REGISTRY_FILE", (folder_ / "registry").c_str(), 1);
        const auto start = std::chrono::steady_clock::now();
        palm::InitPalmDesktopLibraries();
        platform::TStringVector list;
        palm::TkwoUserManager users;
        users.GetUserList(list);
        palm::DonePalmDesktopLibraries();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return int(list.Items.size()) == count_ && list.Items.back() == "HotSync user " + std::to_string(count_ - 1);
    }

private:
    fs::path folder_;
    int count_;
};

void BM_HotSyncUserList(benchmark::State& state)
{
    TimeBesideATenth<PalmDesktop>(state, "the user list did not come out whole");
}
BENCHMARK(BM_HotSyncUserList)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

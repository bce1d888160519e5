// bench_collection [--landscape|--auto] [--no-dither] [--threads N] OUT.bi8 FILE...
//
// Builds one collection from the files in the order given through the build run itself
// (BuildListCollection): each file loaded by its extension, turned and fitted to 600x800, dithered
// unless --no-dither, appended under its display name (the file name without folder and
// extension). OUT's folder and name without extension name the collection; it is written as
// ".bi~" and renamed to ".bi8" at the end. --threads N: N threads in all, one running the build and
// N - 1 decoding ahead (default: every core; 1 decodes each picture when the build reaches it).
// Prints the total time, the largest picture and the peak memory of the process beside its bound:
// the decode budget, plus one picture (the largest, in 24 bits) that the run works on or that is
// decoded alone, plus 64 MB for the program itself. A picture that cannot be read ends the run as
// it ends a build run, with its error and no collection.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "albumforge/collection/BuildCollection.h"
#include "albumforge/common/PathNames.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    albumforge::BuildOptions build;
    int threads = int(std::thread::hardware_concurrency());
    std::string output;
    std::vector<std::string> files;
};

int Usage()
{
    std::fprintf(stderr, "usage: bench_collection [--landscape|--auto] [--no-dither] [--threads N] OUT.bi8 FILE...\n");
    return 2;
}

bool ParseArguments(int argc, char** argv, Options& options)
{
    bool orientationGiven = false;
    int i = 1;
    for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; ++i) {
        const std::string option = argv[i];
        if ((option == "--landscape" || option == "--auto") && !orientationGiven) {
            options.build.orientation =
                option == "--auto" ? albumforge::Orientation::Automatic : albumforge::Orientation::Landscape;
            orientationGiven = true;
        } else if (option == "--no-dither" && options.build.dither) {
            options.build.dither = false;
        } else if (option == "--threads" && i + 1 < argc) {
            options.threads = std::atoi(argv[++i]);
            if (options.threads < 1)
                return false;
        } else {
            return false;
        }
    }
    if (argc - i < 2)
        return false;
    options.output = argv[i++];
    options.files.assign(argv + i, argv + argc);
    options.build.decodeThreads = options.threads > 1 ? options.threads - 1 : 0;
    return true;
}

class LargestPicture : public albumforge::BuildObserver {
public:
    void Decoded(int width, int height) override
    {
        if (1LL * width * height > pixels) {
            pixels = 1LL * width * height;
            text = std::to_string(width) + " x " + std::to_string(height);
        }
    }
    long long pixels = 0;
    std::string text = "none";
};

// What the program itself holds beside the pictures, in the bound of its peak memory.
constexpr double ProgramMegabytes = 64;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options))
        return Usage();

    std::vector<albumforge::PageSource> sources;
    for (const std::string& file : options.files)
        sources.push_back({file, -1, albumforge::WithoutExtension(albumforge::NamePart(file))});
    LargestPicture largest;
    const Clock::time_point start = Clock::now();
    std::string written;
    try {
        written = albumforge::BuildListCollection(albumforge::FolderPart(options.output),
                                                  albumforge::WithoutExtension(albumforge::NamePart(options.output)),
                                                  sources, "", options.build, largest)
                      .FinalPath;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_collection: %s\n", e.what());
        return 1;
    }
    const Clock::duration total = Clock::now() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("collection: %s (%zu pictures)\n", written.c_str(), options.files.size());
    std::printf("threads: %d\n", options.threads);
    std::printf("largest picture: %s (%.1f MB in 24 bits)\n", largest.text.c_str(),
                double(largest.pixels) * 3 / (1024 * 1024));
    std::printf("total:               %9.1f ms\n", Milliseconds(total));
    const double megabyte = 1024 * 1024;
    const double budget = double(options.build.decodeBudget) / megabyte,
                 picture = double(largest.pixels) * 3 / megabyte;
    std::printf("peak memory:         %9.1f MB (bound %.1f MB: budget %.1f + largest picture %.1f + %.0f)\n",
                double(usage.ru_maxrss) / 1024, budget + picture + ProgramMegabytes, budget, picture, ProgramMegabytes);
    return 0;
}

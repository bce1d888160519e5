// bench_collection [--landscape|--auto] [--no-dither] OUT.bi8 FILE...
//
// Builds one collection from the files in the order given, through the build run's own steps:
// LoadPictureFile, FitToScreen, DitherBitmap (unless --no-dither), AppendImage under the display
// name (the file name without folder and extension) and FinishCollection. The collection is
// written as OUT without its extension + ".bi~" and renamed to ".bi8" at the end. Prints the time
// spent in each step, the total and the peak memory of the process; a picture that cannot be
// read ends the run as it ends a build run, with its error and no collection.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "albumforge/CollectionFile.h"
#include "albumforge/Dither.h"
#include "albumforge/Fitting.h"
#include "albumforge/PictureLoading.h"
#include "platform/Bitmap.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    albumforge::Orientation orientation = albumforge::Orientation::Portrait;
    bool dither = true;
    std::string output;
    std::vector<std::string> files;
};

int Usage()
{
    std::fprintf(stderr, "usage: bench_collection [--landscape|--auto] [--no-dither] OUT.bi8 FILE...\n");
    return 2;
}

bool ParseArguments(int argc, char** argv, Options& options)
{
    bool orientationGiven = false;
    int i = 1;
    for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; ++i) {
        const std::string option = argv[i];
        if ((option == "--landscape" || option == "--auto") && !orientationGiven) {
            options.orientation =
                option == "--auto" ? albumforge::Orientation::Automatic : albumforge::Orientation::Landscape;
            orientationGiven = true;
        } else if (option == "--no-dither" && options.dither) {
            options.dither = false;
        } else {
            return false;
        }
    }
    if (argc - i < 2)
        return false;
    options.output = argv[i++];
    options.files.assign(argv + i, argv + argc);
    return true;
}

// The part of a path after its last "/", without the extension from its last dot.
std::string FileNameWithoutExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string TempFileName(const std::string& output)
{
    const auto slash = output.find_last_of('/');
    const auto dot = output.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? output.substr(0, dot) : output) + albumforge::collection::TempExtension;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options))
        return Usage();
    if (options.files.size() > 0xFFFF) {
        std::fprintf(stderr, "bench_collection: a collection holds at most 65535 pictures\n");
        return 2;
    }

    const Clock::time_point start = Clock::now();
    Clock::duration loading{}, fitting{}, dithering{}, packing{};
    long long largestPixels = 0;
    std::string largest;
    std::string written;
    try {
        albumforge::CollectionWriter writer;
        writer.WriteCollectionHeader(TempFileName(options.output), 1, std::uint16_t(options.files.size()));
        for (const std::string& file : options.files) {
            platform::Bitmap bitmap;  // the work bitmap, fresh for each picture
            Clock::time_point t = Clock::now();
            albumforge::LoadPictureFile(bitmap, file);
            Clock::time_point next = Clock::now();
            loading += next - t;
            if (1LL * bitmap.Width() * bitmap.Height() > largestPixels) {
                largestPixels = 1LL * bitmap.Width() * bitmap.Height();
                largest = std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height());
            }

            t = next;
            albumforge::FitToScreen(bitmap, options.orientation);
            next = Clock::now();
            fitting += next - t;

            if (options.dither) {
                t = next;
                albumforge::DitherBitmap(bitmap);
                next = Clock::now();
                dithering += next - t;
            }

            t = next;
            writer.AppendImage(bitmap, FileNameWithoutExtension(file));
            packing += Clock::now() - t;
        }
        const Clock::time_point t = Clock::now();
        written = writer.FinishCollection(true);
        packing += Clock::now() - t;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_collection: %s\n", e.what());
        return 1;
    }
    const Clock::duration total = Clock::now() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("collection: %s (%zu pictures)\n", written.c_str(), options.files.size());
    std::printf("largest picture: %s (%.1f MB in 24 bits)\n", largest.empty() ? "none" : largest.c_str(),
                double(largestPixels) * 3 / (1024 * 1024));
    std::printf("loading:             %9.1f ms\n", Milliseconds(loading));
    std::printf("turning and fitting: %9.1f ms\n", Milliseconds(fitting));
    std::printf("dithering:           %9.1f ms\n", Milliseconds(dithering));
    std::printf("packing:             %9.1f ms\n", Milliseconds(packing));
    std::printf("total:               %9.1f ms\n", Milliseconds(total));
    std::printf("peak memory:         %9.1f MB\n", double(usage.ru_maxrss) / 1024);
    return 0;
}

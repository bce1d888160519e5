// One conversion (DejaVu Sans, 16 points, smoothed) and one whole package run through the window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fontconv/FontConversion.h"
#include "fontconv/FontConverterProgram.h"
#include "fontconv/KWOX2_u.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"
#include "platform/SystemParameters.h"

namespace {

// A scratch folder as the current directory, with the settings and smoothing files inside it.
class Scratch {
public:
    // Makes a fresh folder with mkdtemp and aborts if it cannot. It then points the smoothing and
    // registry environment variables at files inside it, overwriting any the caller set, and makes
    // it both the settings folder and the current directory.
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kwox2bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        previous_ = platform::GetCurrentDir();
        setenv("KWOX_SMOOTHING_FILE", (root_ + "/smoothing").c_str(), 1);
        setenv("KWOX_REGISTRY_FILE", (root_ + "/registry").c_str(), 1);
        fontconv::SetSettingsFolder(root_);
        platform::SetCurrentDir(root_);
    }
    ~Scratch()
    {
        // The previous directory is restored before the folder is removed, so the process never
        // sits in a deleted directory.
        platform::SetCurrentDir(previous_);
        fontconv::SetSettingsFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::string root_;
    std::string previous_;
};

// Only the font smoothing setting reaches the system. Status text and progress are dropped, so the
// timing covers the conversion alone.
class QuietHost : public fontconv::FontConversionHost {
public:
    void SetFontSmoothing(bool enable) override
    {
        platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, enable ? 1 : 0, nullptr, 0);
    }
    void ShowStatus(const std::string&) override {}
    void SetProgressMax(int) override {}
    void StepProgress() override {}
    void SetProgressPosition(int) override {}
};

void BM_ConvertOneFont(benchmark::State& state)
{
    Scratch scratch;
    fontconv::FontConversionInput input;
    input.fontName = "DejaVu Sans";
    input.sizeText = "16";
    input.smoothingEnabled = true;
    QuietHost host;
    std::string dbName;
    // The same input, host and dbName are reused in every iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize(fontconv::ConvertFont(input, host, dbName));
}
BENCHMARK(BM_ConvertOneFont)->Unit(benchmark::kMillisecond);

void BM_PackageRun(benchmark::State& state)
{
    Scratch scratch;
    // Falls back to the offscreen platform only when the caller has not chosen one.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static, because QApplication keeps a reference to argc and a pointer to argv. The
    // application is made once per process and never deleted.
    static int argc = 1;
    static char name[] = "bench_conversion";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    // Modules are started before the form is built and stopped after the loop.
    fontconv::StartModules();
    for (auto _ : state) {
        fontconv::TFormKWOX form("package");
        form.close();
    }
    fontconv::StopModules();
}
// A single iteration, since each run builds and closes a whole window.
BENCHMARK(BM_PackageRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// bench_window_build [--threads N] FILE...
//
// The build run as the window does it: the main window on the offscreen platform, the files added
// to its list, "Конвертировать" pressed; prints the time from the press to the closing message.
// The collection goes into a temporary program folder that is removed at the end. --threads N as
// for bench_collection: N - 1 threads decode ahead (default: every core).
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "albumforge/ui/AlbumforgeProgram.h"
#include "albumforge/ui/Main.h"
#include "platform/MessageSink.h"

namespace {

// Takes the closing message instead of a box, and the time it came.
class MessageClock : public platform::MessageSink {
public:
    platform::MessageResult Show(const std::string& text, const std::string&, platform::MessageButtons,
                                 platform::MessageIcon) override
    {
        shown = std::chrono::steady_clock::now();
        message = text;
        return platform::MessageResult::Ok;
    }
    void Beep() override {}
    std::chrono::steady_clock::time_point shown;
    std::string message;
};

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int first = 1;
    int threads = int(std::thread::hardware_concurrency());
    if (argc > 2 && std::string(argv[1]) == "--threads") {
        threads = std::atoi(argv[2]);
        first = 3;
    }
    if (first >= argc || threads < 1) {
        std::fprintf(stderr, "usage: bench_window_build [--threads N] FILE...\n");
        return 2;
    }
    QApplication application(argc, argv);
    const auto qtCatalogue = albumforge::StartAlbumforge();
    MessageClock clock;
    platform::SetMessageSink(&clock);

    std::string folder = (std::filesystem::temp_directory_path() / "bench-window-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return 1;
    albumforge::SetProgramFolderOverride(folder + "/");
    int status = 0;
    {
        albumforge::TMainForm form("");
        form.DecodeThreads = threads > 1 ? threads - 1 : 0;
        for (int i = first; i < argc; ++i)
            form.AddFile(argv[i]);
        form.edColName->setText("bench");
        const auto start = std::chrono::steady_clock::now();
        form.btnGO->click();
        if (clock.message.rfind("Создана", 0) != 0) {
            std::fprintf(stderr, "bench_window_build: %s\n", clock.message.c_str());
            status = 1;
        } else {
            std::printf("threads: %d\n", threads);
            std::printf("total:               %9.1f ms\n",
                        std::chrono::duration<double, std::milli>(clock.shown - start).count());
        }
    }
    platform::SetMessageSink(nullptr);
    std::filesystem::remove_all(folder);
    return status;
}

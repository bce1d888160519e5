// The caller's side of the metafile helper process: where the helper is found, what it inherits,
// how its ends are read (a time bound, its own CPU limit, an exit status, a claimed size), that
// writing to a helper that stopped reading is an error and not a signal, that every helper is
// reaped, and the limits the real helper puts on itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "albumforge/codecs/MetafileHelper.h"
#include "albumforge/codecs/MetafilePicture.h"
#include "platform/Exception.h"
#include "support/PictureFixtures.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"
#include "platform/Sanitizers.h"

namespace {

using platform::EInvalidGraphic;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

using platform::SanitizedBuild;

const std::string Emf = fixtures::WriteEmfRectangle({0, 0, 1270, 635}, {0, 0, 47, 23}, {8, 4, 24, 12}, 0x0000FF);

platform::Bitmap Load(const std::string& bytes)
{
    platform::Bitmap bitmap;
    albumforge::LoadMetafile(bitmap, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return bitmap;
}

// The message of the loading error, "" when the metafile loaded.
std::string LoadError(const std::string& bytes)
{
    try {
        Load(bytes);
    } catch (const EInvalidGraphic& e) {
        return e.what();
    }
    return "";
}

// A shell script standing in for the helper; restores the real one when it goes.
class StandIn {
public:
    StandIn(const testsupport::ScratchFolder& folder, const std::string& body,
            std::chrono::milliseconds timeLimit = std::chrono::milliseconds(5000))
        : path_(folder / "helper")
    {
        testsupport::WriteWholeFile(path_, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        albumforge::OverrideMetafileHelper(path_, timeLimit);
    }
    ~StandIn() { albumforge::OverrideMetafileHelper("", {}); }

private:
    std::string path_;
};

// No child of this process is left unreaped (the helpers are its only children here).
void ExpectNoChildLeft()
{
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a helper was left a zombie";
    EXPECT_EQ(errno, ECHILD);
}

TEST(MetafileHelper, IsFoundBesideTheProgramNeverByABareName)
{
    EXPECT_EQ(albumforge::MetafileHelperBeside("/opt/album/Albumforge"), "/opt/album/AlbumforgeMetafile");
    EXPECT_EQ(albumforge::MetafileHelperBeside("/Albumforge"), "/AlbumforgeMetafile");
    for (const std::string unknown : {"", "Albumforge", "./Albumforge", "bin/Albumforge"}) {
        SCOPED_TRACE(unknown);
        try {
            const std::string path = albumforge::MetafileHelperBeside(unknown);
            ADD_FAILURE() << "found at " << path;
        } catch (const platform::Exception& e) {
            EXPECT_THAT(e.what(), HasSubstr("не известна папка программы"));
        }
    }
    // The real one, beside this test program.
    EXPECT_EQ(albumforge::MetafileHelperPath().front(), '/');
    EXPECT_TRUE(std::filesystem::exists(albumforge::MetafileHelperPath()));
}

TEST(MetafileHelper, GetsOnlyItsDescriptorsAndAMinimalEnvironment)
{
    testsupport::ScratchFolder folder{"helper"};
    // A descriptor of ours without close-on-exec, at a number the shell does not use itself.
    const int ours = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(ours, 0);
    ASSERT_EQ(::dup2(ours, 57), 57);
    ::close(ours);
    ::setenv("ALBUMFORGE_TEST_SECRET", "kept from the helper", 1);
    const char* lang = std::getenv("LANG");
    const std::string oldLang = lang ? lang : "";
    ::setenv("LANG", "ru_RU.UTF-8", 1);
    std::string message;
    {
        // Answers an error that lists its open descriptors and its environment.
        StandIn helper(folder, "cat >/dev/null\nprintf E\necho fds: $(ls /proc/$$/fd)\nenv");
        message = LoadError(Emf);
    }
    ::close(57);
    ::unsetenv("ALBUMFORGE_TEST_SECRET");
    if (lang)
        ::setenv("LANG", oldLang.c_str(), 1);
    else
        ::unsetenv("LANG");
    // The shell holds a few of its own (its script, a pipe for the listing).
    ASSERT_THAT(message, StartsWith("fds: 0 1 "));
    EXPECT_THAT(message, Not(HasSubstr(" 57"))) << message;
    EXPECT_THAT(message, Not(HasSubstr("ALBUMFORGE_TEST_SECRET"))) << message;
    EXPECT_THAT(message, HasSubstr("LANG=ru_RU.UTF-8")) << message;
    ExpectNoChildLeft();
}

TEST(MetafileHelper, ItsSocketIsNotInheritedByOtherChildren)
{
    testsupport::ScratchFolder folder{"helper"};
    const std::string started = folder / "started", listed = folder / "listed";
    // The helper lives until the listing below is made.
    StandIn helper(folder, ": >" + started + "\nuntil [ -e " + listed + " ]; do sleep 0.01; done\nexit 1");
    std::thread drawing([] { LoadError(Emf); });
    for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(started));
    // A program this process starts meanwhile (as the file dialog may) sees none of the helper's socket.
    std::string listing;
    if (FILE* ls = ::popen("ls -l /proc/self/fd", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, ls))
            listing += line;
        ::pclose(ls);
    }
    testsupport::WriteWholeFile(listed, "");
    drawing.join();
    EXPECT_THAT(listing, HasSubstr("/proc/"));
    EXPECT_THAT(listing, Not(HasSubstr("socket:"))) << listing;
    ExpectNoChildLeft();
}

// Whatever becomes of the helper, the caller gets a loading error naming what happened, is not
// killed by a write to a helper that stopped reading, and leaves no zombie.
TEST(MetafileHelper, HowItEndsIsTheLoadingError)
{
    testsupport::ScratchFolder folder{"helper"};
    // Far more than a socket buffer holds: the write meets a helper that is gone.
    const std::string large = Emf + std::string(std::size_t(8) << 20, '\0');
    const struct {
        const char* what;
        const char* script;
        const std::string& metafile;
        const char* message;
        std::chrono::milliseconds timeLimit = std::chrono::milliseconds(5000);
    } cases[] = {
        {"answers a whole picture, then fails",
         "cat >/dev/null\nprintf 'P\\001\\000\\000\\000\\001\\000\\000\\000\\377\\377\\377'\nexit 7", Emf,
         "Неверный метафайл EMF: вспомогательная программа метафайлов завершилась с кодом 7"},
        {"stops reading at once", "exit 0", large,
         "Неверный метафайл EMF: вспомогательная программа метафайлов завершилась с кодом 0"},
        {"runs out of its CPU time", "cat >/dev/null\nulimit -S -t 1\nexec sh -c 'while :; do :; done'", Emf,
         "Неверный метафайл EMF: рисование заняло больше 5.0 с"},
        // A shorter bound than the program's, which the test would otherwise wait out.
        {"is killed at the time bound", "cat >/dev/null\nexec sleep 30", Emf,
         "Неверный метафайл EMF: рисование заняло больше 0.5 с", std::chrono::milliseconds(500)},
        {"claims a picture no loader allows",
         "cat >/dev/null\nprintf 'P\\377\\377\\000\\000\\377\\377\\000\\000'\nsleep 1", Emf,
         "Неверный метафайл EMF: изображение слишком велико"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn helper(folder, c.script, c.timeLimit);
        EXPECT_THAT(LoadError(c.metafile), StartsWith(c.message));
        ExpectNoChildLeft();
    }
}

// A helper that claims a large picture and sends a little costs what it sent: the bitmap is made
// once the rows are there. Seen under an address-space bound that the picture would not fit.
TEST(MetafileHelper, ThePictureIsAllocatedAsItsRowsArrive)
{
    if (SanitizedBuild)
        GTEST_SKIP() << "the sanitizers' shadow memory needs an unbounded address space";
    testsupport::ScratchFolder folder{"helper"};
    // 16000 x 16000 in 24 bits is 768 MB, within what the loaders allow; it sends 100 rows.
    StandIn helper(folder, "cat >/dev/null\nprintf 'P\\200\\076\\000\\000\\200\\076\\000\\000'\n"
                           "head -c 4800000 /dev/zero\nexit 0");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ifstream status("/proc/self/statm");
        std::size_t pages = 0;
        status >> pages;
        const rlim_t bound = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(400) << 20);
        const rlimit limit{bound, bound};
        ::setrlimit(RLIMIT_AS, &limit);
        const std::string message = LoadError(Emf);
        ::_exit(message.find("завершилась с кодом 0") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the picture was allocated before its rows came";
}

// The soft and hard values of a limit in a /proc/<pid>/limits text, "" when it is not there.
std::string LimitOf(const std::string& limits, const std::string& name)
{
    std::istringstream lines(limits);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + "  ", 0) == 0) {
            std::istringstream values(line.substr(name.size()));
            std::string soft, hard;
            values >> soft >> hard;
            return soft + " " + hard;
        }
    return "";
}

// The real helper bounds its own address space and CPU time before it reads anything.
TEST(MetafileHelper, TheHelperLimitsItsMemoryAndItsTime)
{
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    const std::string path = albumforge::MetafileHelperPath();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    // It waits for its request now; its limits are set by then.
    const std::string cpu = std::to_string(albumforge::MetafileHelperTimeLimit.count() / 1000 + 1);
    std::string limits;
    for (int i = 0; i < 500 && LimitOf(limits, "Max core file size") != "0 0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        limits = testsupport::ReadWholeFile("/proc/" + std::to_string(pid) + "/limits");
    }
    ::close(input[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(LimitOf(limits, "Max cpu time"), cpu + " " + std::to_string(std::stoi(cpu) + 1)) << limits;
    EXPECT_EQ(LimitOf(limits, "Max core file size"), "0 0") << limits;
    if (!SanitizedBuild) {
        const std::string bytes = std::to_string(albumforge::MetafileHelperMemory);
        EXPECT_EQ(LimitOf(limits, "Max address space"), bytes + " " + bytes) << limits;
    }
}

}  // namespace

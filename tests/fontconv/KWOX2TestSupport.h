#pragma once
// The converter window's tests: a Qt application, a temporary world for one window run (settings
// folder, current directory, smoothing and registry files, no Palm Desktop unless a test puts one
// there) and a recorder of message boxes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fontconv/FontConverterProgram.h"
#include "fontconv/KWOX2_u.h"
#include "palm/kwoUserData.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"
#include "support/MessageRecorder.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace kwoxtest {

// Lives to the end of the process: destroying it among the other static objects at exit crashes.
inline QApplication& Application()
{
    static int argc = 1;
    static char name[] = "test_fontconv";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// Every pixel of a picture, for comparing two pictures.
inline std::vector<platform::Color> Pixels(const platform::Bitmap& picture)
{
    std::vector<platform::Color> pixels;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            pixels.push_back(picture.Pixel(x, y));
    return pixels;
}

// Folders of one run: Root/program holds the settings, Root/work is the current directory,
// Root/palm may hold a stand-in Palm Desktop.
class WindowWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("kwox2test");
        Root = scratch_->Dir();
        std::filesystem::create_directories(ProgramFolder());
        std::filesystem::create_directories(WorkFolder());
        setenv("KWOX_SMOOTHING_FILE", (Root + "/smoothing").c_str(), 1);
        setenv("KWOX_REGISTRY_FILE", (Root + "/registry").c_str(), 1);
        fontconv::SetSettingsFolder(ProgramFolder());
        palm::SetProgramPathOverride(ProgramFolder() + "/");
        previousFolder_ = platform::GetCurrentDir();
        ASSERT_TRUE(platform::SetCurrentDir(WorkFolder()));
        platform::SetMessageSink(&Messages);
        Application();
    }

    void TearDown() override
    {
        Form.reset();
        if (modulesStarted_)
            fontconv::StopModules();
        platform::SetMessageSink(nullptr);
        platform::SetCurrentDir(previousFolder_);
        palm::SetProgramPathOverride("");
        fontconv::SetSettingsFolder("");
        scratch_.reset();
    }

    std::string ProgramFolder() const { return Root + "/program"; }
    std::string WorkFolder() const { return Root + "/work"; }
    std::string PalmFolder() const { return Root + "/palm"; }

    // A stand-in Palm Desktop with these HotSync users: its libraries copied beside the program.
    void InstallPalmDesktop(const std::vector<std::string>& users)
    {
        const std::string built = platform::ProgramFolder() + "palmdesktop";
        if (!std::filesystem::exists(built + "/instaide.dll"))
            GTEST_SKIP() << "the stand-in Palm Desktop is not built";
        for (const char* file : {"userdata.dll", "sync20.dll", "CONDMGR.DLL", "hslog20.dll", "instaide.dll"})
            std::filesystem::copy_file(built + "/" + file, ProgramFolder() + "/" + file);
        std::string list;
        for (const auto& user : users)
            list += user + "\n";
        testsupport::WriteWholeFile(ProgramFolder() + "/users.txt", list);
    }

    // Starts the modules once, then opens a window as the program would with that first argument.
    fontconv::TFormKWOX& Open(const std::string& firstArgument = "")
    {
        if (!modulesStarted_) {
            fontconv::StartModules();
            modulesStarted_ = true;
        }
        Form = std::make_unique<fontconv::TFormKWOX>(firstArgument);
        return *Form;
    }

    // Closes the window the way the user does (FormClose runs) and frees it.
    void Close()
    {
        Form->close();
        Form.reset();
    }

    // Types text into an item's editor and presses Enter.
    static void Type(QWidget* item, const QString& text)
    {
        QLineEdit* edit = item->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::string Root;
    testsupport::MessageRecorder Messages;
    std::unique_ptr<fontconv::TFormKWOX> Form;

private:
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::string previousFolder_;
    bool modulesStarted_ = false;
};

// The folders of a package run in a scratch folder: Program() stands beside the program (the
// settings, registry and smoothing files), the run writes into Work(). The overrides end with it.
class PackageRunFolders {
public:
    explicit PackageRunFolders(const std::string& name)
        : scratch_(name),
          root_(scratch_.Dir())
    {
        std::filesystem::create_directories(Program());
        std::filesystem::create_directories(Work());
        setenv("KWOX_SMOOTHING_FILE", (root_ + "/smoothing").c_str(), 1);
        setenv("KWOX_REGISTRY_FILE", (root_ + "/registry").c_str(), 1);
        fontconv::SetSettingsFolder(Program());
        palm::SetProgramPathOverride(Program() + "/");
    }
    ~PackageRunFolders()
    {
        fontconv::SetSettingsFolder("");
        palm::SetProgramPathOverride("");
    }
    PackageRunFolders(const PackageRunFolders&) = delete;
    PackageRunFolders& operator=(const PackageRunFolders&) = delete;

    std::string Program() const { return root_ + "/program"; }
    std::string Work() const { return root_ + "/work"; }

private:
    testsupport::ScratchFolder scratch_;
    std::string root_;
};

}  // namespace kwoxtest

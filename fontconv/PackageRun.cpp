// The "package" run: a fixed set of fonts and sizes for every named charset, one folder a charset
// under the current directory, and then the program ends.
#include <QCoreApplication>
#include <array>
#include <exception>
#include <filesystem>

#include "fontconv/FontDatabase.h"
#include "fontconv/IntegerText.h"
#include "fontconv/KWOX2_u.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"

namespace fontconv {

const std::array<const char*, 5> PackageFonts = {"Arial", "Georgia", "Tahoma", "Times", "Verdana"};

namespace {
constexpr std::array<int, 3> PackageSizes = {12, 14, 16};
constexpr int FirstPackageRow = 1;  // row 0, the default charset, takes no part
}  // namespace

void TFormKWOX::BuildPackage()
{
    // A batch: nobody waits at the screen. Every message, and every conversion that fails, goes to
    // standard error; the run goes on with the next database and ends by itself, with status 1 when
    // any database, or the settings at the close, was not written.
    platform::MessageSink* windowSink = platform::SetMessageSink(nullptr);
    struct RestoreSink {
        platform::MessageSink* sink;
        ~RestoreSink() { platform::SetMessageSink(sink); }
    } restoreSink{windowSink};

    int failures = 0;
    const std::string cwd = platform::GetCurrentDir();
    for (int row = FirstPackageRow; row < int(CharsetTable.size()); ++row) {
        iCharset->setCurrentIndex(row);
        const std::string folder = CharsetTable[row].Folder;
        std::error_code ignored;  // an existing folder is used; a failed one leaves its files unwritten
        std::filesystem::create_directory(folder, ignored);
        OutputFolder = cwd + "/" + folder + "/";
        for (const char* name : PackageFonts) {
            iFontName->SetText(name);
            for (int size : PackageSizes) {
                iFontSize->SetText(IntToStr(size));
                try {
                    if (!ConvertFont())
                        ++failures;  // its message is out already
                } catch (const std::exception& error) {
                    platform::ShowException(error);
                    ++failures;
                }
            }
        }
    }
    // Ends the program once its message loop runs; closing the window restores settings and smoothing,
    // and what that reports goes to standard error too.
    QMetaObject::invokeMethod(
        this,
        [this, failures, windowSink] {
            platform::SetMessageSink(nullptr);
            close();
            platform::SetMessageSink(windowSink);
            // A settings file that could not be written is a failure of the run like a database.
            QCoreApplication::exit(failures == 0 && !CloseFailed ? 0 : 1);
        },
        Qt::QueuedConnection);
}

}  // namespace fontconv

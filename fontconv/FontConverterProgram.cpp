/*
 * Runs the converter as a Qt program. The modules start before the QApplication exists and stop
 * after it is gone. The message sink is chosen around the window's lifetime. The main window is
 * built from the first command-line argument, published through FormKWOX and kept alive for the
 * length of the message loop.
 */
#include "fontconv/FontConverterProgram.h"

#include <QApplication>
#include <memory>

#include "fontconv/GTLanguageList.h"
#include "fontconv/GTLanguagesEx.h"
#include "fontconv/KWOX2_u.h"
#include "fontconv/Pictures.h"
#include "palm/kwoPalmDesktop.h"
#include "platform/QtMessageSink.h"
#include "platform/Translation.h"

namespace fontconv {

void StartModules()
{
    palm::InitPalmDesktopLibraries();
    // The translation's own start: the language of the environment.
    platform::UseLanguage(platform::CurrentLanguage());
    InitLanguagesEx();
    InitLanguageList();
}

void StopModules()
{
    DoneLanguageList();
    DoneLanguagesEx();
    palm::DonePalmDesktopLibraries();
}

int RunFontConverter(int argc, char** argv)
{
    StartModules();
    int result = 0;
    {
        QApplication application(argc, argv);
        QCoreApplication::setApplicationName("Lanternbook Font Converter");
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(AboutPicture())));
        // A sink installed before (a test's recorder) stays; otherwise message boxes are Qt's.
        platform::MessageSink* previousSink = platform::SetMessageSink(nullptr);
        if (previousSink)
            platform::SetMessageSink(previousSink);
        else
            platform::InstallQtMessageSink();
        const std::string firstArgument = argc > 1 ? argv[1] : "";
        auto form = std::make_unique<TFormKWOX>(firstArgument);
        FormKWOX = form.get();
        form->show();
        result = QApplication::exec();
        // The window is destroyed while the application and the chosen sink still exist; only a
        // sink this function installed is removed afterwards.
        form.reset();
        if (!previousSink)
            platform::SetMessageSink(nullptr);
    }
    StopModules();
    return result;
}

}  // namespace fontconv

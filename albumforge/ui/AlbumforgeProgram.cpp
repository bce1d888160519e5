#include "albumforge/ui/AlbumforgeProgram.h"

#include <QApplication>

#include "albumforge/codecs/GIFImg.h"
#include "albumforge/codecs/PictureLoading.h"
#include "albumforge/common/MsgCaption.h"
#include "platform/MessageSink.h"
#include "platform/QtCatalogue.h"
#include "platform/QtMessageSink.h"
#include "platform/Translation.h"

namespace albumforge {

std::unique_ptr<QTranslator> StartAlbumforge()
{
    QCoreApplication::setApplicationName("Albumforge");
    // The program speaks Russian; Qt's own dialog and button texts, numbers, sizes and dates follow
    // it where Qt has them.
    auto qtCatalogue = platform::UseQtLanguage("ru");
    // Albumforge keeps no settings, Qt's file dialog history included.
    platform::KeepNoQtSettings();
    // So do the platform library's messages (file and bitmap errors), from the shared catalogues.
    platform::UseLanguage("ru");
    InitMsgCaption();
    InitPictureFormats();
    InitGifFormat();
    return qtCatalogue;
}

ProgramWindows MakeWindows(const std::string& firstArgument)
{
    ProgramWindows windows;
    // Made first, the main window is the application's main window.
    windows.Main = std::make_unique<TMainForm>(firstArgument);
    MainForm = windows.Main.get();
    windows.View = std::make_unique<TViewForm>(windows.Main.get());
    ViewForm = windows.View.get();
    return windows;
}

int RunAlbumforge(int argc, char** argv)
{
    QApplication application(argc, argv);
    const auto qtCatalogue = StartAlbumforge();
    platform::InstallQtMessageSink();
    int result = 0;
    {
        ProgramWindows windows = MakeWindows(argc > 1 ? argv[1] : "");
        windows.Main->show();
        result = QApplication::exec();
    }
    platform::SetMessageSink(nullptr);
    return result;
}

}  // namespace albumforge

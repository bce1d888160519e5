// Albumforge, the image collection maker for the REred V8 reader.
#include <QApplication>
#include <memory>

#include "albumforge/codecs/GIFImg.h"
#include "albumforge/ui/Main.h"
#include "albumforge/common/MsgCaption.h"
#include "albumforge/codecs/PictureLoading.h"
#include "albumforge/ui/View.h"
#include "platform/QtCatalogue.h"
#include "platform/QtMessageSink.h"
#include "platform/Translation.h"

namespace {

int ProgramMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName("Albumforge");
    // The program speaks Russian; Qt's own dialog and button texts, numbers, sizes and dates follow
    // it where Qt has them.
    const auto qtCatalogue = platform::UseQtLanguage("ru");
    // Albumforge keeps no settings, Qt's file dialog history included.
    platform::KeepNoQtSettings();
    // So do the platform library's messages (file and bitmap errors), from the shared catalogues.
    platform::UseLanguage("ru");
    platform::InstallQtMessageSink();
    albumforge::InitMsgCaption();
    albumforge::InitPictureFormats();
    albumforge::InitGifFormat();

    const std::string firstArgument = argc > 1 ? argv[1] : "";
    auto mainForm = std::make_unique<albumforge::TMainForm>(firstArgument);
    albumforge::MainForm = mainForm.get();
    auto viewForm = std::make_unique<albumforge::TViewForm>(mainForm.get());
    albumforge::ViewForm = viewForm.get();
    mainForm->show();
    const int result = QApplication::exec();
    viewForm.reset();
    mainForm.reset();
    platform::SetMessageSink(nullptr);
    return result;
}

}  // namespace

int main(int argc, char** argv) { return ProgramMain(argc, argv); }

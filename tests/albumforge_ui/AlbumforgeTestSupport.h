#pragma once
// The collection maker's window tests: a Qt application, a temporary program folder (where
// collections go), a work folder as the current directory, the two windows as the program makes
// them, a recorder of message boxes with their captions, answers to the file dialogs, and small
// fixtures: pictures of each kind and collection files written byte by byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "albumforge/ui/AlbumforgeProgram.h"
#include "albumforge/ui/Main.h"
#include "albumforge/ui/View.h"
#include "platform/Bitmap.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"
#include "support/CollectionBytes.h"
#include "support/MessageRecorder.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace albumtest {

// Lives to the end of the process: destroying it among the other static objects at exit crashes.
// Made, it starts the way the program starts (Russian texts, caption, picture formats), so every
// test sees what the program shows.
inline QApplication& Application()
{
    static int argc = 1;
    static char name[] = "test_albumforge_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    static const std::unique_ptr<QTranslator> qtCatalogue = albumforge::StartAlbumforge();
    return *application;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// ---- Pictures ----

// One black pixel: GIF89a, a two-colour table, LZW codes clear, 0, end.
inline std::string OnePixelGif()
{
    const unsigned char bytes[] = {'G',  'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0,    0,    0, 0xFF, 0xFF,
                                   0xFF, 0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, 0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A picture of w x h in one grey, saved by Qt (png, jpg) or by our own BMP writer (bmp).
inline void WritePicture(const std::string& path, int w, int h, int grey = 255)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".bmp" || extension == ".BMP") {
        platform::Bitmap picture(w, h, platform::PixelFormat::Bits24);
        picture.GetCanvas().BrushColor = platform::RgbColor(grey, grey, grey);
        picture.GetCanvas().FillRect({0, 0, w, h});
        picture.SaveToFile(path);
        return;
    }
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg") {
        testsupport::WriteWholeFile(path, extension == ".gif" ? OnePixelGif() : std::string("not a picture"));
        return;
    }
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(grey, grey, grey));
    ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;
}

inline std::string PngBytes(int w, int h, int grey)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(grey, grey, grey));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data.toStdString();
}

// ---- Collection files, byte by byte ----

using testsupport::CollectionBytes;
using testsupport::ImageBlock;
using testsupport::Page;

// The name field of directory entry i, up to its first zero byte.
inline std::string StoredName(const std::string& file, int i)
{
    const std::string field = file.substr(20 + 64 * std::size_t(i), 44);
    return field.substr(0, field.find('\0'));
}
// Image block i as stored (header and data).
inline std::string StoredBlock(const std::string& file, int i)
{
    const std::uint32_t offset = testsupport::GetLe(file, 16 + 64 * std::size_t(i), 4);
    return file.substr(offset, 16 + testsupport::GetLe(file, offset + 12, 4));
}

// ---- Dialogs ----

// Answers the next modal file dialog once it is up: answer gets it and accepts or rejects it.
inline void AnswerFileDialog(std::function<void(QFileDialog*)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}

inline void ChooseInDialog(const std::string& path)
{
    AnswerFileDialog([path](QFileDialog* dialog) {
        // As a user types the full path into the name box (selectFile leaves a focused box alone).
        dialog->selectFile(QString::fromStdString(path));
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides its override, the base reaches it
    });
}

inline void CancelDialog()
{
    AnswerFileDialog([](QFileDialog* dialog) { dialog->reject(); });
}

// Types text into the focused widget as a keyboard would, one character a key (any alphabet).
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// ---- The windows ----

class AlbumWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application();
        scratch_ = std::make_unique<testsupport::ScratchFolder>("albumtest");
        Root = scratch_->Dir();
        std::filesystem::create_directories(ProgramFolder());
        std::filesystem::create_directories(WorkFolder());
        albumforge::SetProgramFolderOverride(ProgramFolder());
        previousFolder_ = platform::GetCurrentDir();
        ASSERT_TRUE(platform::SetCurrentDir(WorkFolder()));
        platform::SetMessageSink(&Messages);
    }

    void TearDown() override
    {
        View.reset();
        Form.reset();
        platform::SetMessageSink(nullptr);
        platform::SetCurrentDir(previousFolder_);
        albumforge::SetProgramFolderOverride("");
        scratch_.reset();
    }

    // The two windows as the program makes them: the main window, then the viewer, hidden.
    albumforge::TMainForm& Open(const std::string& firstArgument = "")
    {
        View.reset();
        Form.reset();
        albumforge::ProgramWindows windows = albumforge::MakeWindows(firstArgument);
        Form = std::move(windows.Main);
        View = std::move(windows.View);
        Form->show();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        return *Form;
    }

    std::string ProgramFolder() const { return Root + "/program/"; }
    std::string WorkFolder() const { return Root + "/current"; }
    // A folder for pictures (made on first use).
    std::string Folder(const std::string& name) const
    {
        std::filesystem::create_directories(Root + "/" + name);
        return Root + "/" + name;
    }

    std::vector<std::string> ListTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Form->LB->count(); ++i)
            texts.push_back(Form->LB->item(i)->text().toStdString());
        return texts;
    }
    std::vector<std::string> ListFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : Form->Files())
            files.push_back(entry.FileName);
        return files;
    }

    std::string Root;
    testsupport::MessageRecorder Messages;
    std::unique_ptr<albumforge::TMainForm> Form;
    std::unique_ptr<albumforge::TViewForm> View;

private:
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::string previousFolder_;
};

}  // namespace albumtest

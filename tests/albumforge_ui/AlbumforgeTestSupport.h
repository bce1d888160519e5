#pragma once
// The collection maker's window tests: a Qt application, a temporary program folder (where
// collections go), a work folder as the current directory, the two windows as the program makes
// them, a recorder of message boxes with their captions, answers to the file dialogs, and small
// fixtures: pictures of each kind and collection files written byte by byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "albumforge/GIFImg.h"
#include "albumforge/Main.h"
#include "albumforge/PictureLoading.h"
#include "albumforge/View.h"
#include "platform/Bitmap.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"

namespace albumtest {

// Lives to the end of the process: destroying it among the other static objects at exit crashes.
inline QApplication& Application()
{
    static int argc = 1;
    static char name[] = "test_albumforge_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

struct Message {
    std::string Text;
    std::string Caption;
    platform::MessageIcon Icon = platform::MessageIcon::None;
};

class MessageLog : public platform::MessageSink {
public:
    platform::MessageResult Show(const std::string& text, const std::string& caption, platform::MessageButtons,
                                 platform::MessageIcon icon) override
    {
        Shown.push_back({text, caption, icon});
        if (OnShow)
            OnShow(text);
        return platform::MessageResult::Ok;
    }
    void Beep() override {}
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Shown)
            texts.push_back(m.Text);
        return texts;
    }

    std::vector<Message> Shown;
    std::function<void(const std::string&)> OnShow;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// ---- Pictures ----

// One black pixel: GIF89a, a two-colour table, LZW codes clear, 0, end.
inline std::string OnePixelGif()
{
    const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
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
        WriteFile(path, extension == ".gif" ? OnePixelGif() : std::string("not a picture"));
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

inline void PutU16(std::string& out, std::size_t at, unsigned value)
{
    out[at] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
}
inline void PutU32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xFF);
}
inline unsigned U16(const std::string& in, std::size_t at)
{
    return static_cast<unsigned char>(in[at]) | static_cast<unsigned char>(in[at + 1]) << 8;
}
inline std::uint32_t U32(const std::string& in, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(in[at + i]);
    return value;
}

struct Page {
    Page(std::string name, int width, int height, std::string pixels = {})
        : Name(std::move(name)), Width(width), Height(height), Pixels(std::move(pixels))
    {
    }
    std::string Name;     // bytes of the name field (code page 1251), at most 44
    int Width = 0;
    int Height = 0;
    std::string Pixels;   // RowBytes * Height bytes; empty: every byte 0xFF (white)
};

inline std::string ImageBlock(const Page& page)
{
    const int rowBytes = (page.Width + 3) / 4;
    const std::size_t size = std::size_t(rowBytes) * page.Height;
    std::string block(16, '\0');
    PutU16(block, 2, page.Width);
    PutU16(block, 4, 2);
    PutU16(block, 6, rowBytes);
    PutU16(block, 8, page.Height);
    PutU32(block, 12, std::uint32_t(size));
    block += page.Pixels.empty() ? std::string(size, '\xFF') : page.Pixels;
    return block;
}

// A whole collection: header (format byte, count), directory, blocks back to back.
inline std::string CollectionBytes(const std::vector<Page>& pages, std::uint8_t formatByte = 1)
{
    std::string file(16 + 64 * pages.size(), '\0');
    file[0] = char(formatByte);
    PutU16(file, 1, unsigned(pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        PutU32(file, 16 + 64 * i, std::uint32_t(file.size()));
        file.replace(20 + 64 * i, pages[i].Name.size(), pages[i].Name);
        file += ImageBlock(pages[i]);
    }
    return file;
}

// The name field of directory entry i, up to its first zero byte.
inline std::string StoredName(const std::string& file, int i)
{
    const std::string field = file.substr(20 + 64 * std::size_t(i), 44);
    return field.substr(0, field.find('\0'));
}
// Image block i as stored (header and data).
inline std::string StoredBlock(const std::string& file, int i)
{
    const std::uint32_t offset = U32(file, 16 + 64 * std::size_t(i));
    return file.substr(offset, 16 + U32(file, offset + 12));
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
        static bool formatsRegistered = false;
        if (!formatsRegistered) {
            albumforge::InitPictureFormats();
            albumforge::InitGifFormat();
            formatsRegistered = true;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "albumtest-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Root = pattern;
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
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }

    // The two windows as the program makes them: the main window, then the viewer, hidden.
    albumforge::TMainForm& Open(const std::string& firstArgument = "")
    {
        View.reset();
        Form.reset();
        Form = std::make_unique<albumforge::TMainForm>(firstArgument);
        albumforge::MainForm = Form.get();
        View = std::make_unique<albumforge::TViewForm>(Form.get());
        albumforge::ViewForm = View.get();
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
    MessageLog Messages;
    std::unique_ptr<albumforge::TMainForm> Form;
    std::unique_ptr<albumforge::TViewForm> View;

private:
    std::string previousFolder_;
};

}  // namespace albumtest

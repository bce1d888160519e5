// The build run behind "Конвертировать": the list's pictures, or an fb2 book's illustrations, into
// one collection in the program's folder, or the illustrations saved as files.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "albumforge/Base64.h"
#include "albumforge/CollectionFile.h"
#include "albumforge/Dither.h"
#include "albumforge/Fb2Book.h"
#include "albumforge/Main.h"
#include "albumforge/PictureLoading.h"
#include "albumforge/View.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace albumforge {
namespace {

// The header's count is 16 bits wide.
constexpr int MostPages = 65535;

std::string FileNameOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName().toStdString(); }

std::string CollectionMessage(const std::string& finalPath, int count)
{
    return "Создана коллекция  \"" + FileNameOf(finalPath) + "\".\rИзображений: " + std::to_string(count);
}

// An id as it stands in the book: UTF-8, or else code page 1251.
QString IdText(const std::string& id)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArray::fromStdString(id));
    if (utf8.hasError())
        text = QString::fromStdString(platform::CodePageToUtf8(id, 1251));
    return text;
}

void CheckCount(int count)
{
    if (count > MostPages)
        throw platform::Exception("Коллекция не может содержать больше " + std::to_string(MostPages) +
                                  " изображений (здесь " + std::to_string(count) + ")");
}

// Deletes the temporary file of a run that ended by an error; a second error must not hide the first.
void Discard(CollectionWriter& writer)
{
    try {
        writer.FinishCollection(false);
    } catch (...) {
    }
    if (!writer.TempFileName().empty()) {
        std::error_code ignored;
        std::filesystem::remove(writer.TempFileName(), ignored);
    }
}

}  // namespace

void TMainForm::AppendPicture(CollectionWriter& writer, platform::Bitmap& work, const std::string& name,
                              bool dither)
{
    FitToScreen(work);
    if (dither)
        DitherBitmap(work);
    writer.AppendImage(work, name);
}

bool TMainForm::CancelPoint()
{
    QCoreApplication::processEvents();
    if (OnCancelPoint)
        OnCancelPoint();
    return Cancelled_;
}

void TMainForm::btnGOClick()
{
    // The pictures' last large buffer is kept from one picture to the next; not after the run.
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { platform::ReleaseSparePixelMemory(); }
    } release;
    if (rbFB2->isChecked())
        Fb2ModeRun();
    else
        ListModeRun();
}

void TMainForm::ListModeRun()
{
    // The run reads the list once, at its start.
    const std::vector<ListEntry> entries = FileList;
    std::vector<std::string> names;
    for (int i = 0; i < LB->count(); ++i)
        names.push_back(LB->item(i)->text().toStdString());
    const int count = static_cast<int>(entries.size());
    CheckCount(count);
    const bool dither = cbDither->isChecked();
    const std::string collectionName = edColName->text().toStdString();

    PB->setMaximum(count);
    Cancelled_ = false;
    SetIdle(false);
    CollectionWriter writer;
    try {
        writer.WriteCollectionHeader(CollectionFolder() + collectionName + collection::TempExtension, ColFormatByte,
                                     static_cast<std::uint16_t>(count));
        // Pages of an opened collection are copied from it as stored. It is read whole here, so a
        // collection of the same name is replaced only by the final rename.
        std::unique_ptr<CollectionReader> pages;
        for (const ListEntry& entry : entries)
            if (entry.Page >= 0 && !pages)
                pages = std::make_unique<CollectionReader>(PagesFileName);
        for (int i = 0; i < count; ++i) {
            lbAddName->setText(QString::fromStdString(names[i]));
            lbAddName->adjustSize();
            if (CancelPoint())
                break;
            const ListEntry& entry = entries[i];
            if (entry.Page >= 0) {
                const std::string block = entry.Page < pages->EntryCount() ? pages->RawBlock(entry.Page) : std::string();
                if (block.empty())
                    throw platform::EInvalidGraphic("Изображение " + std::to_string(entry.Page + 1) + " коллекции \"" +
                                                    FileNameOf(PagesFileName) + "\" повреждено");
                writer.AppendBlock(block, names[i]);
            } else {
                platform::Bitmap work;
                LoadPictureFile(work, entry.FileName);
                AppendPicture(writer, work, names[i], dither);
            }
            PB->setValue(PB->value() + 1);
        }
    } catch (...) {
        Discard(writer);
        SetIdle(true);
        throw;
    }
    SetIdle(true);
    if (Cancelled_) {
        writer.FinishCollection(false);
        setWindowTitle("Коллекции изображений для REred V8");
        return;
    }
    // A failed rename raises and keeps the complete ".bi~" file; it reaches the error report.
    const std::string finalPath = writer.FinishCollection(true);
    ColFileName = finalPath;
    // Entry i is page i of the new collection now; pages taken from a collection point there, so
    // that a collection replaced by its own rebuild is not read in its old order next time.
    bool pagesMoved = false;
    for (int i = 0; i < count && i < int(FileList.size()); ++i)
        if (FileList[i].Page >= 0) {
            FileList[i].Page = i;
            pagesMoved = true;
        }
    if (pagesMoved)
        PagesFileName = finalPath;
    SetCaptionOfCollection(finalPath, count);
    ShowInfo(CollectionMessage(finalPath, count));
}

void TMainForm::Fb2ModeRun()
{
    std::string text = ReadFb2Book(FB2FileName_);
    if (text.find("<binary") == std::string::npos) {
        ShowInfo(NoImagesMessage(FB2FileName_));
        return;
    }
    const bool extraction = cbOriginals->isChecked();
    const bool dither = cbDither->isChecked();
    // SetIdle empties the collection name in fb2 mode: it is taken first.
    const std::string collectionName = edColName->text().toStdString();

    Cancelled_ = false;
    SetIdle(false);
    CollectionWriter writer;
    int count = 0;
    int saved = 0;
    try {
        PrepareFb2Text(text);
        count = CountOccurrences(text, "</binary>");
        CheckCount(count);
        Fb2Scanner scan(text);
        // The bar counts the illustrations the scan will reach (fewer than the closing tags when
        // opening ones are missing); a run that reaches none shows an empty bar, not a busy one.
        PB->setMaximum(std::max(scan.StepsLeft(count), 1));
        const std::string extractFolder = CollectionFolder() + collectionName;
        if (extraction) {
            // An existing folder is used; one that cannot be made shows up when a file is saved.
            std::error_code ignored;
            std::filesystem::create_directory(extractFolder, ignored);
        }
        writer.WriteCollectionHeader(extractFolder + collection::TempExtension, ColFormatByte,
                                     static_cast<std::uint16_t>(count));
        int handled = 0;
        while (scan.HasBinary() && handled < count) {
            const std::string id = scan.NextBinaryId();
            lbAddName->setText(IdText(id));
            lbAddName->adjustSize();
            if (CancelPoint())
                break;
            std::string bytes;
            DecodeBase64(scan.NextBinaryContent(), bytes);
            if (CancelPoint())
                break;
            if (extraction) {
                SaveExtractedFile(extractFolder + "/", id, bytes);
                ++saved;
            } else {
                platform::Bitmap work;
                LoadPictureStream(work, bytes, id, scan.ContentType());
                AppendPicture(writer, work, PageNameOfId(id), dither);
            }
            ++handled;
            PB->setValue(PB->value() + 1);
        }
    } catch (...) {
        Discard(writer);
        SetIdle(true);
        throw;
    }
    SetIdle(true);
    if (Cancelled_) {
        writer.FinishCollection(false);
        return;
    }
    if (extraction) {
        writer.FinishCollection(false);
        ShowInfo(ExtractionMessage(collectionName, saved));
        return;
    }
    const std::string finalPath = writer.FinishCollection(true);
    // The new collection becomes the current one, as after a build from the list.
    ColFileName = finalPath;
    SetCaptionOfCollection(finalPath, count);
    ShowInfo(CollectionMessage(finalPath, count));
}

}  // namespace albumforge

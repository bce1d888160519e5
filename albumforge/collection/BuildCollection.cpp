#include "albumforge/collection/BuildCollection.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <thread>

#include "albumforge/collection/Base64.h"
#include "albumforge/collection/CollectionFile.h"
#include "albumforge/collection/DecodeAhead.h"
#include "albumforge/imaging/Dither.h"
#include "albumforge/collection/Fb2Book.h"
#include "albumforge/common/PathNames.h"
#include "albumforge/codecs/PictureLoading.h"
#include "albumforge/codecs/PictureSize.h"
#include "platform/Exception.h"

namespace albumforge {
namespace {

void CheckCount(int count)
{
    if (count > MostPages)
        throw platform::Exception("Коллекция не может содержать больше " + std::to_string(MostPages) +
                                  " изображений (здесь " + std::to_string(count) + ")");
}

// A loading error names the picture it came from, keeping its kind; once, so a read error that
// names its file already stays as it is.
template <class Load>
void LoadNamed(const std::string& picture, Load load)
{
    const auto named = [&](const std::exception& e) {
        const std::string message = e.what();
        // A path is long enough to be found as it stands; a bare fb2 id only in quotes.
        const bool path = picture.find('/') != std::string::npos;
        if (!picture.empty() && message.find(path ? picture : "\"" + picture + "\"") != std::string::npos)
            return message;
        return "\"" + picture + "\": " + message;
    };
    try {
        load();
    } catch (const platform::EInvalidGraphic& e) {
        throw platform::EInvalidGraphic(named(e));
    } catch (const platform::EFileError& e) {
        throw platform::EFileError(named(e));
    } catch (const platform::Exception& e) {
        throw platform::Exception(named(e));
    } catch (const std::bad_alloc&) {
        throw platform::Exception("\"" + picture + "\": недостаточно памяти, чтобы загрузить изображение");
    }
}

// Fits the loaded picture, dithers it when asked and appends it under name.
void AppendPicture(CollectionWriter& writer, platform::Bitmap& work, const std::string& name,
                   const BuildOptions& options)
{
    FitToScreen(work, options.orientation);
    if (options.dither)
        DitherBitmap(work);
    writer.AppendImage(work, name);
}

// The end of every run: a cancelled or extracting run leaves no collection, any other renames its
// temporary file. An error leaves through the writer, which deletes only a file it created.
BuildOutcome Finish(CollectionWriter& writer, bool cancelled, bool keep, int count)
{
    BuildOutcome outcome;
    outcome.Cancelled = cancelled;
    outcome.Count = count;
    // A failed rename raises and keeps the complete ".bi~" file.
    outcome.FinalPath = writer.FinishCollection(keep && !cancelled);
    return outcome;
}

// A control character of a UTF-8 name: codes 0-31 and 127 (one byte), 128-159 (C2 80..C2 9F).
// Its length in bytes at name[i], 0 for none.
std::size_t ControlAt(const std::string& name, std::size_t i)
{
    const auto byte = std::uint8_t(name[i]);
    if (byte < 0x20 || byte == 0x7F)
        return 1;
    const bool c1 = byte == 0xC2 && i + 1 < name.size() && (std::uint8_t(name[i + 1]) & 0xE0) == 0x80;
    return c1 ? 2 : 0;
}

// The code of the first control character of the name, -1 when it has none.
int FirstControlCode(const std::string& name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        if (const std::size_t length = ControlAt(name, i))
            return length == 1 ? std::uint8_t(name[i]) : std::uint8_t(name[i + 1]);
    return -1;
}

// The name as a message may show it: each control character a "?".
std::string Visible(const std::string& name)
{
    std::string shown;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::size_t length = ControlAt(name, i);
        shown += length ? '?' : name[i];
        i += length > 1 ? length - 1 : 0;
    }
    return shown;
}

}  // namespace

int DefaultDecodeThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2 ? int(cores) - 1 : 1;
}

void CheckCollectionName(const std::string& folder, const std::string& name)
{
    // A zero byte would end the path there in every call to the system, which then works on
    // another file; the other control characters make a name nobody can see or type again.
    if (const int code = FirstControlCode(name); code >= 0)
        throw platform::Exception("Имя коллекции \"" + Visible(name) +
                                  "\" не годится: в нём управляющий символ с кодом " + std::to_string(code));
    const bool blank = name.find_first_not_of(" ") == std::string::npos;
    if (blank || name == "." || name == "..")
        throw platform::Exception("Имя коллекции \"" + name + "\" не годится: оно должно быть именем файла");
    if (name.find('/') != std::string::npos)
        throw platform::Exception("Имя коллекции \"" + name + "\" не может содержать знак \"/\"");
    // Every file a run makes is the name with a four-byte extension (an extraction's folder is shorter).
    const std::size_t longest = name.size() + std::strlen(collection::FinalExtension);
    const long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t allowed = nameMax > 0 ? std::size_t(nameMax) : std::size_t(NAME_MAX);
    if (longest > allowed)
        throw platform::Exception("Имя коллекции слишком длинное для файловой системы: с расширением \"" +
                                  std::string(collection::FinalExtension) + "\" это " + std::to_string(longest) +
                                  " байт, а допускается не больше " + std::to_string(allowed));
}

BuildOutcome BuildListCollection(const std::string& folder, const std::string& name,
                                 const std::vector<PageSource>& sources, const std::string& pagesFileName,
                                 const BuildOptions& options, BuildObserver& observer)
{
    CheckCollectionName(folder, name);
    const int count = static_cast<int>(sources.size());
    CheckCount(count);
    observer.Started(count);

    CollectionWriter writer;
    writer.WriteCollectionHeader(folder + name + collection::TempExtension, options.formatByte,
                                 static_cast<std::uint16_t>(count));
    // Pages of an opened collection are copied from it as stored. It is read whole here, so a
    // collection of the same name is replaced only by the final rename.
    std::unique_ptr<CollectionReader> pages;
    std::vector<std::string> pictures;  // the files to decode, in list order
    for (const PageSource& source : sources) {
        if (source.Page < 0)
            pictures.push_back(source.FileName);
        else if (!pages)
            pages = std::make_unique<CollectionReader>(pagesFileName);
    }
    DecodeAhead decoded(
        pictures, [](platform::Bitmap& bitmap, const std::string& path) { LoadPictureFile(bitmap, path); },
        [](const std::string& path) { return DecodeBytesOfPictureFile(path); }, options.decodeThreads,
        options.decodeBudget);

    bool cancelled = false;
    std::size_t nextPicture = 0;
    for (const PageSource& source : sources) {
        // A Cancel while the run waits for a picture ends it there when a cancel point would come
        // after this picture; the serial run would stop at that point and keep nothing either. After
        // the last one there is none: the collection is made, as it is then.
        const bool cancelPointFollows = &source != &sources.back();
        observer.ItemStarted(source.Name);
        if (observer.CancelPoint()) {
            cancelled = true;
            break;
        }
        if (source.Page >= 0) {
            const std::string block = source.Page < pages->EntryCount() ? pages->RawBlock(source.Page) : std::string();
            if (block.empty())
                throw platform::EInvalidGraphic("Изображение " + std::to_string(source.Page + 1) + " коллекции \"" +
                                                NamePart(pagesFileName) + "\" повреждено");
            writer.AppendBlock(block, source.Name);
        } else {
            platform::Bitmap work;
            try {
                LoadNamed(source.FileName, [&] {
                    work = decoded.Take(nextPicture++, [&] { return observer.Waiting() && cancelPointFollows; });
                });
            } catch (const DecodeAhead::Stopped&) {
                cancelled = true;
                break;
            }
            observer.Decoded(work.Width(), work.Height());
            AppendPicture(writer, work, source.Name, options);
        }
        observer.ItemDone();
    }
    return Finish(writer, cancelled, true, count);
}

BuildOutcome BuildFb2Collection(const std::string& folder, const std::string& name, std::string text, bool extraction,
                                const BuildOptions& options, BuildObserver& observer)
{
    CheckCollectionName(folder, name);
    PrepareFb2Text(text);
    const int count = CountOccurrences(text, "</binary>");
    CheckCount(count);
    Fb2Scanner scan(text);
    // The progress counts the illustrations the scan reaches: fewer than the closing tags when
    // opening ones are missing.
    observer.Started(scan.StepsLeft(count));

    const std::string extractFolder = folder + name;
    // The ".bi~" file is held first: a run of the same name already under way is refused before
    // anything of this one is made.
    CollectionWriter writer;
    writer.WriteCollectionHeader(extractFolder + collection::TempExtension, options.formatByte,
                                 static_cast<std::uint16_t>(count));
    if (extraction) {
        // An existing folder is used; one that cannot be made shows up when a file is saved.
        std::error_code ignored;
        std::filesystem::create_directory(extractFolder, ignored);
    }
    BuildOutcome outcome;
    std::set<std::string> written;  // extraction: the file names saved so far
    bool cancelled = false;
    int handled = 0;
    while (scan.HasBinary() && handled < count) {
        const std::string id = scan.NextBinaryId();
        observer.ItemStarted(IdText(id));
        if (observer.CancelPoint()) {
            cancelled = true;
            break;
        }
        std::string bytes;
        DecodeBase64(scan.NextBinaryContent(), bytes);
        if (observer.CancelPoint()) {
            cancelled = true;
            break;
        }
        if (extraction) {
            if (ExtractedFileName(id).empty())
                throw platform::EFileError(NoFileNameMessage(handled + 1, options.bookPath, id));
            // An id met again replaces the file saved under its name: it is counted once and named.
            const std::string fileName = SaveExtractedFile(extractFolder + "/", id, bytes);
            if (!written.insert(fileName).second)
                outcome.RepeatedIds.push_back(IdText(id));
            outcome.Saved = int(written.size());
        } else {
            platform::Bitmap work;
            LoadNamed(IdText(id), [&] { LoadPictureStream(work, bytes, id, scan.ContentType()); });
            observer.Decoded(work.Width(), work.Height());
            AppendPicture(writer, work, PageNameOfId(id), options);
        }
        ++handled;
        observer.ItemDone();
    }
    BuildOutcome finished = Finish(writer, cancelled, !extraction, count);
    finished.Saved = outcome.Saved;
    finished.RepeatedIds = std::move(outcome.RepeatedIds);
    return finished;
}

}  // namespace albumforge

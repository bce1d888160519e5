// Collection names the file system cannot take as they are: a zero byte would cut the path short
// (and the run would work on another file of the folder), other control characters make names
// nobody can see, a name too long fails with that reason. Each is refused before anything is
// touched, in list, fb2 and extraction runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "albumforge/collection/BuildCollection.h"
#include "albumforge/collection/CollectionFile.h"
#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using albumforge::BuildOptions;
using albumforge::PageSource;
using testsupport::ScratchFolder;

std::set<std::string> Contents(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().string());
    return names;
}

enum class RunKind { List, Fb2, Extraction };
const char* NameOf(RunKind kind)
{
    return kind == RunKind::List ? "list" : kind == RunKind::Fb2 ? "fb2" : "extraction";
}

// The run's error message, "" when it made its collection.
std::string RunWith(RunKind kind, const ScratchFolder& folder, const std::string& name)
{
    albumforge::BuildObserver observer;
    try {
        if (kind == RunKind::List) {
            albumforge::BuildListCollection(folder.Path(), name, {{folder / "pictures/a.bmp", -1, "a"}}, "",
                                            BuildOptions{}, observer);
        } else {
            const std::string book = "<FictionBook><binary id=\"x.png\">AAAA</binary></FictionBook>";
            albumforge::BuildFb2Collection(folder.Path(), name, book, kind == RunKind::Extraction, BuildOptions{},
                                           observer);
        }
    } catch (const platform::Exception& e) {
        return e.what();
    }
    return "";
}

class CollectionNames : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(folder / "pictures");
        platform::Bitmap(2, 2).SaveToFile(folder / "pictures/a.bmp");
        // Files of the program folder that a name cut short at a control character would hit.
        for (const char* name : {"x", "x.bi8", "x.bi~", "AlbumforgeMetafile"})
            testsupport::WriteWholeFile(folder / name, std::string("kept: ") + name);
    }
    void ExpectFolderUntouched(const std::set<std::string>& before) const
    {
        EXPECT_EQ(Contents(folder.Dir()), before);
        for (const char* name : {"x", "x.bi8", "x.bi~", "AlbumforgeMetafile"})
            EXPECT_EQ(testsupport::ReadWholeFile(folder / name), std::string("kept: ") + name);
    }
    ScratchFolder folder{"collection-names"};
};

TEST_F(CollectionNames, AControlCharacterIsRefusedBeforeAnythingIsTouched)
{
    const struct {
        const char* what;
        std::string name;
        const char* code;
    } cases[] = {
        {"a zero byte", std::string("x\0y", 3), "кодом 0"},
        {"a zero byte at the end", std::string("x\0", 2), "кодом 0"},
        {"a zero byte before the program's helper", std::string("AlbumforgeMetafile\0", 19), "кодом 0"},
        {"a tab", "x\ty", "кодом 9"},
        {"a line break", "x\n", "кодом 10"},
        {"escape", "\x1B[31mx", "кодом 27"},
        {"delete", "x\x7F", "кодом 127"},
        {"the C1 next line (U+0085)", "x\xC2\x85y", "кодом 133"},
    };
    const std::set<std::string> before = Contents(folder.Dir());
    for (const auto& c : cases)
        for (const RunKind kind : {RunKind::List, RunKind::Fb2, RunKind::Extraction}) {
            SCOPED_TRACE(std::string(c.what) + ", " + NameOf(kind));
            const std::string message = RunWith(kind, folder, c.name);
            EXPECT_EQ(message.rfind("Имя коллекции \"", 0), 0u) << message;
            EXPECT_NE(message.find(std::string("управляющий символ с ") + c.code), std::string::npos) << message;
            // The message shows the name, each control character as "?".
            for (const char byte : message)
                EXPECT_FALSE(std::uint8_t(byte) < 0x20) << "a control character in: " << message;
            ExpectFolderUntouched(before);
        }
}

// Letters of every alphabet are no control characters, even those whose UTF-8 form starts with
// the byte C2 like U+0080..U+009F do.
TEST_F(CollectionNames, LettersAndSignsOfOtherAlphabetsAreTaken)
{
    for (const std::string name : {"Альбом", "x\xC2\xA0y" /* no-break space */, "\xC2\xA9 2024", "caf\xC3\xA9"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunWith(RunKind::List, folder, name), "");
        EXPECT_TRUE(fs::is_regular_file(folder / (name + ".bi8")));
    }
}

// The longest file a run makes is the name with its four-byte extension.
TEST_F(CollectionNames, ANameTooLongForTheFileSystemGetsThatReason)
{
    const long nameMax = ::pathconf(folder.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 8);
    const std::size_t fits = std::size_t(nameMax) - 4;
    std::string cyrillic;
    while (cyrillic.size() <= fits)
        cyrillic += "Я";  // two bytes a letter
    const std::set<std::string> before = Contents(folder.Dir());
    for (const std::string& name : {std::string(fits + 1, 'a'), cyrillic, std::string(fits + 200, 'a')})
        for (const RunKind kind : {RunKind::List, RunKind::Fb2, RunKind::Extraction}) {
            SCOPED_TRACE(std::to_string(name.size()) + " bytes, " + NameOf(kind));
            const std::string message = RunWith(kind, folder, name);
            EXPECT_NE(message.find("слишком длинное"), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(name.size() + 4) + " байт"), std::string::npos) << message;
            EXPECT_EQ(message.find("не обычный файл"), std::string::npos) << message;
            ExpectFolderUntouched(before);
        }
    const std::string longest(fits, 'a');
    EXPECT_EQ(RunWith(RunKind::List, folder, longest), "");
    EXPECT_TRUE(fs::is_regular_file(folder / (longest + ".bi8")));
}

// The writer on its own: a path with a zero byte is no path, and a final name the file system
// cannot take is refused for that reason.
TEST_F(CollectionNames, TheWriterRefusesWhatNoFileCanBeNamed)
{
    const std::set<std::string> before = Contents(folder.Dir());
    const std::string tooLong =
        folder / (std::string(std::size_t(::pathconf(folder.Path().c_str(), _PC_NAME_MAX)), 'a') + ".bi~");
    const struct {
        const char* what;
        std::string temp;
        std::string reason;
    } cases[] = {
        {"a zero byte", folder / std::string("x\0.bi~", 6), "нулевой символ"},
        {"too long", tooLong, platform::Translate(platform::FileErrorText(ENAMETOOLONG))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        albumforge::CollectionWriter writer;
        try {
            writer.WriteCollectionHeader(c.temp, 1, 0);
            ADD_FAILURE() << "a collection was begun";
        } catch (const platform::EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("не обычный файл"), std::string::npos) << e.what();
        }
        ExpectFolderUntouched(before);
    }
}

}  // namespace

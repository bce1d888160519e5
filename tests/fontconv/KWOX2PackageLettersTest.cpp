// The package run's 120 databases draw every letter their code page holds: none is blank, none is
// the face's missing-glyph shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fontconv/FontConverterProgram.h"
#include "fontconv/FontDatabase.h"
#include "fontconv/KWOX2_u.h"
#include "palm/kwoPalmDb.h"
#include "palm/kwoUserData.h"
#include "platform/CodePage.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"
#include "platform/SystemParameters.h"
#include "support/CodePageLetters.h"
#include "support/GlyphRecord.h"
#include "support/MessageRecorder.h"
#include "KWOX2TestSupport.h"

namespace {

// Records start at FirstChar, so byte c lives in record c - FirstChar, and at() throws for a byte
// past the records. The file name and byte label any failure the decoder reports.
testsupport::GlyphRecord GlyphOf(const palm::TkwoPalmDbFile& database, int c, const std::string& file)
{
    const palm::TkwoPdbRecord& record = database.Records.at(c - fontconv::FirstChar);
    return testsupport::DecodeGlyphRecord(record.Data.get(), record.Size, file + " byte " + std::to_string(c));
}

// Two glyphs are taken as the same shape only when width, height and every pixel agree. This is
// how a letter drawn as the missing-glyph shape is caught.
bool Same(const testsupport::GlyphRecord& a, const testsupport::GlyphRecord& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TEST(KWOX2PackageLetters, EveryDatabaseDrawsTheLettersOfItsCodePage)
{
    // The run writes into the current directory. So the directory is switched to the work folder
    // and messages go to a recorder for the run only, and both are given back before any check can
    // stop the test.
    const kwoxtest::PackageRunFolders folders("kwox2letters");
    const std::string previous = platform::GetCurrentDir();
    ASSERT_TRUE(platform::SetCurrentDir(folders.Work()));
    testsupport::MessageRecorder messages;
    platform::SetMessageSink(&messages);
    char program[] = "KWOX2";
    char word[] = "package";
    char* argv[] = {program, word, nullptr};
    // argv is built as main would receive it: the program name, the word "package" and a null end.
    fontconv::RunFontConverter(2, argv);
    platform::SetMessageSink(nullptr);
    platform::SetCurrentDir(previous);

    int databases = 0;
    // From row 1 on, each charset row names a folder whose databases are checked against that
    // charset's code page.
    for (int row = 1; row < static_cast<int>(fontconv::CharsetTable.size()); ++row) {
        const fontconv::TFontEncoding& charset = fontconv::CharsetTable[row];
        const int codePage = platform::CodePageOfCharset(charset.Charset);
        const platform::CodePageTable& table = platform::GetCodePageTable(codePage);
        // A byte the code page leaves undefined is drawn with the face's missing-glyph shape,
        // which gives the reference shape. The test requires the page to have such a byte (not 0).
        const int undefined = testsupport::UndefinedByte(codePage);
        ASSERT_NE(undefined, 0);
        const std::string folder = folders.Work() + "/" + charset.Folder;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            const palm::TkwoPalmDbFile database(entry.path().string(), 0);
            // There is one record per byte of the converted range, as GlyphOf's indexing relies
            // on.
            ASSERT_EQ(database.RecordCount(), 224) << file;
            ++databases;
            const testsupport::GlyphRecord missing = GlyphOf(database, undefined, file);
            // The first byte of the range is not checked. Bytes that MustBeDrawn rejects for this
            // code page are skipped.
            for (int c = fontconv::FirstChar + 1; c <= fontconv::LastChar; ++c) {
                if (!testsupport::MustBeDrawn(table[c]))
                    continue;
                const testsupport::GlyphRecord glyph = GlyphOf(database, c, file);
                EXPECT_TRUE(std::any_of(glyph.pixels.begin(), glyph.pixels.end(), [](int p) { return p != 0; }))
                    << file << ": byte " << c << " is blank";
                EXPECT_FALSE(Same(glyph, missing)) << file << ": byte " << c << " is the missing glyph";
            }
        }
    }
    // 120 is the fixed package set: eight charset folders, each holding five faces in three sizes.
    EXPECT_EQ(databases, 120);
}

}  // namespace

// Save, Install and the test run through the window: the database written, reported and queued.
#include <QAction>
#include <QProgressBar>
#include <set>

#include "KWOX2TestSupport.h"
#include "fontconv/FontConversion.h"
#include "fontconv/FontDatabase.h"
#include "palm/kwoPalmDb.h"
#include "palm/kwoWTypes.h"
#include "platform/IniFile.h"
#include "support/GlyphRecord.h"

namespace {

using kwoxtest::WindowWorld;

// The pixel values (0 .. 15) of every glyph record, each record's layout checked on the way.
std::set<int> CheckGlyphsAndCollectPixels(const palm::TkwoPalmDbFile& database)
{
    std::set<int> values;
    for (int r = 1; r < database.RecordCount(); ++r) {
        const palm::TkwoPdbRecord& record = database.Records[r];
        const testsupport::GlyphRecord glyph =
            testsupport::DecodeGlyphRecord(record.Data.get(), record.Size, "record " + std::to_string(r));
        values.insert(glyph.pixels.begin(), glyph.pixels.end());
    }
    return values;
}

class KWOX2Save : public WindowWorld {
protected:
    std::string SavedFile() const { return WorkFolder() + "/" + Form->DbName() + ".PDB"; }
};

TEST_F(KWOX2Save, SaveWritesTheFontDatabaseInTheCurrentDirectory)
{
    auto& form = Open();
    form.iSave->trigger();
    ASSERT_FALSE(form.DbName().empty());
    EXPECT_EQ(form.DbName(), fontconv::MakeDbName("Times", "16", false, false, fontconv::CharsetTable[0].Suffix));
    EXPECT_EQ(form.PreviewText(), "\"" + form.DbName() + "\" saved.");
    EXPECT_EQ(form.pBar->value(), 0);
    EXPECT_TRUE(Messages.Texts().empty()) << Messages.Texts().front();
    ASSERT_TRUE(std::filesystem::exists(SavedFile()));

    palm::TkwoPalmDbFile database(SavedFile(), 0);
    EXPECT_EQ(database.Name, form.DbName());
    EXPECT_EQ(database.DbType, fontconv::FontDbType);
    EXPECT_EQ(database.Creator, fontconv::FontDbCreator);
    EXPECT_EQ(database.Version, fontconv::FontDbVersion);
    ASSERT_EQ(database.RecordCount(), fontconv::FontRecordCount);
    const palm::TkwoPdbRecord& header = database.Records[0];
    ASSERT_GE(header.Size, fontconv::FontHeaderBaseSize);
    EXPECT_EQ((header.Size - fontconv::FontHeaderBaseSize) % 2, 0);
    EXPECT_EQ(header.Data[fontconv::FontHeaderOffsets::FormatVersion], 3);
    EXPECT_EQ(header.Data[fontconv::FontHeaderOffsets::PointSize], 16);
    const std::set<int> pixels = CheckGlyphsAndCollectPixels(database);
    // Smoothing is on at start: the glyphs carry greys between white and black.
    EXPECT_TRUE(pixels.count(0) && pixels.count(15));
    EXPECT_GT(pixels.size(), 2u);

    // The same settings again: the same name and file, reported the same way.
    const std::string first = form.DbName();
    form.iSave->trigger();
    EXPECT_EQ(form.DbName(), first);
    EXPECT_EQ(form.PreviewText(), "\"" + first + "\" saved.");
}

// Records what the preview says, and where the progress bar stands, each time the picture is painted.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(const fontconv::TFormKWOX& form)
        : form_(form)
    {}
    std::vector<std::pair<std::string, int>> Painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Painted.emplace_back(form_.PreviewText(), form_.pBar->value());
        return false;
    }

private:
    const fontconv::TFormKWOX& form_;
};

TEST_F(KWOX2Save, ProcessingIsOnTheScreenWhileTheConversionRuns)
{
    auto& form = Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    PaintWatcher watcher(form);
    form.Image->installEventFilter(&watcher);
    form.iSave->trigger();
    form.Image->removeEventFilter(&watcher);
    // Painted before the conversion returns to the event loop, and before its first character.
    ASSERT_FALSE(watcher.Painted.empty());
    EXPECT_EQ(watcher.Painted.front(), std::make_pair(std::string("Processing..."), 0));
    EXPECT_EQ(form.PreviewText(), "\"Times16\" saved.");
}

TEST_F(KWOX2Save, AConversionStoppedByAnErrorLeavesTheProgressBarEmpty)
{
    auto& form = Open();
    // A folder where the file should go: the write fails after the character pass.
    std::filesystem::create_directory(WorkFolder() + "/Times16.PDB");
    form.iSave->trigger();
    ASSERT_EQ(Messages.Texts().size(), 1u);
    EXPECT_NE(Messages.Texts()[0].find("Times16.PDB"), std::string::npos) << Messages.Texts()[0];
    EXPECT_EQ(form.pBar->value(), 0);
    EXPECT_EQ(form.PreviewText(), "Processing...");
}

TEST_F(KWOX2Save, WithoutSmoothingTheGlyphsAreBlackAndWhite)
{
    auto& form = Open();
    form.iFontSmooth->trigger();
    ASSERT_FALSE(form.iFontSmooth->isChecked());
    ASSERT_FALSE(form.SmoothingEnabled());
    form.iSave->trigger();
    ASSERT_TRUE(std::filesystem::exists(SavedFile()));
    palm::TkwoPalmDbFile database(SavedFile(), 0);
    ASSERT_EQ(database.RecordCount(), fontconv::FontRecordCount);
    EXPECT_EQ(CheckGlyphsAndCollectPixels(database), (std::set<int>{0, 15}));
}

TEST_F(KWOX2Save, ExplicitSizeAndStyleReachTheDatabase)
{
    auto& form = Open();
    Type(form.iFontHeight, "30");
    form.iFontBold->trigger();
    form.iCharset->setCurrentIndex(2);
    emit form.iCharset->activated(2);
    form.iSave->trigger();
    EXPECT_EQ(form.DbName(),
              fontconv::MakeDbName("Times", form.iFontSize->Text(), true, false, fontconv::CharsetTable[2].Suffix));
    palm::TkwoPalmDbFile database(SavedFile(), 0);
    const palm::TkwoPdbRecord& header = database.Records.at(0);
    EXPECT_EQ(header.Data[fontconv::FontHeaderOffsets::Bold], 1);
    EXPECT_EQ(header.Data[fontconv::FontHeaderOffsets::CharsetCode], fontconv::CharsetTable[2].CharsetCode);
    EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -30);
}

// The handheld reads the database name in the code page of the charset the font is made for; the file
// and the window keep the name in UTF-8. The 31 bytes of the name count code-page bytes.
TEST_F(KWOX2Save, AFontNameOutsideAsciiIsStoredInTheCodePageOfTheCharset)
{
    // "Bibliotechnyj shrift dlya chteniya" without blanks: 26 Cyrillic letters.
    const std::string font = "\xD0\x91\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD1\x87\xD0\xBD"
                             "\xD1\x8B\xD0\xB9\xD1\x88\xD1\x80\xD0\xB8\xD1\x84\xD1\x82\xD0\xB4\xD0\xBB\xD1\x8F"
                             "\xD1\x87\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F";
    const std::string first20 = font.substr(0, 40);
    const std::string first21 = font.substr(0, 42);
    struct Case {
        const char* name;
        int charsetRow;
        const char* locale;  // for the default row, whose code page is the locale's
        std::string dbName;
        std::string stored;
    };
    const Case cases[] = {
        {"Cyrillic row", 2, nullptr, first20 + "16-Cyrillic",
         "\xC1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xF7\xED\xFB\xE9\xF8\xF0\xE8\xF4\xF2\xE4\xEB\xFF"
         "16-Cyrillic"},
        {"West Europe row", 3, nullptr, first21 + "16-Western", std::string(21, '?') + "16-Western"},
        {"default row in a Russian locale", 0, "ru_RU.UTF-8", font + "16",
         "\xC1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xF7\xED\xFB\xE9\xF8\xF0\xE8\xF4\xF2\xE4\xEB\xFF\xF7\xF2\xE5\xED\xE8\xFF"
         "16"},
    };
    const char* previous = std::getenv("LC_ALL");
    const std::string kept = previous ? previous : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.locale)
            setenv("LC_ALL", c.locale, 1);
        auto& form = Open();
        form.iFontName->lineEdit()->setText(QString::fromStdString(font));  // keyClicks types only ASCII
        QTest::keyClick(form.iFontName->lineEdit(), Qt::Key_Return);
        form.iCharset->setCurrentIndex(c.charsetRow);
        emit form.iCharset->activated(c.charsetRow);
        form.iSave->trigger();
        EXPECT_EQ(form.DbName(), c.dbName);
        EXPECT_EQ(form.PreviewText(), "\"" + c.dbName + "\" saved.");
        ASSERT_TRUE(std::filesystem::exists(WorkFolder() + "/" + c.dbName + ".PDB"));
        palm::TkwoPalmDbFile database(WorkFolder() + "/" + c.dbName + ".PDB", 0);
        EXPECT_EQ(database.Name, c.stored);
        Close();
        if (previous)
            setenv("LC_ALL", kept.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
}

TEST_F(KWOX2Save, TestModeWritesBothDiagnosticFiles)
{
    auto& form = Open("test");
    form.iSave->trigger();
    ASSERT_TRUE(std::filesystem::exists(SavedFile()));
    EXPECT_TRUE(std::filesystem::exists(WorkFolder() + "/~kerning.txt"));
    const std::string abc = testsupport::ReadWholeFile(WorkFolder() + "/~abc.txt");
    int lines = 0;
    for (std::size_t at = abc.find("\r\n"); at != std::string::npos; at = abc.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, fontconv::LastChar - fontconv::FirstChar + 1);
}

TEST_F(KWOX2Save, WithoutTestModeNoDiagnosticFiles)
{
    auto& form = Open();
    form.iSave->trigger();
    ASSERT_TRUE(std::filesystem::exists(SavedFile()));
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/~kerning.txt"));
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/~abc.txt"));
}

class KWOX2Install : public WindowWorld {};

TEST_F(KWOX2Install, OneHotSyncUserGetsTheFileQueued)
{
    InstallPalmDesktop({"Alice"});
    auto& form = Open();
    ASSERT_TRUE(palm::PalmDesktopPresent);
    EXPECT_EQ(form.iUser->count(), 1);
    EXPECT_EQ(form.iUser->Text(), "Alice");
    form.iInstall->trigger();
    ASSERT_FALSE(form.DbName().empty());
    EXPECT_EQ(form.PreviewText(), "\"" + form.DbName() + "\" saved and installed.");
    EXPECT_TRUE(std::filesystem::exists(WorkFolder() + "/" + form.DbName() + ".PDB"));
    const std::string queued = ProgramFolder() + "/Alice/Install/" + form.DbName() + ".PDB";
    ASSERT_TRUE(std::filesystem::exists(queued));
    EXPECT_EQ(testsupport::ReadWholeFile(queued),
              testsupport::ReadWholeFile(WorkFolder() + "/" + form.DbName() + ".PDB"));
}

// "Install" without a user to install for: the message, no conversion, no file.
void ExpectInstallRefused(fontconv::TFormKWOX& form, const std::string& workFolder)
{
    EXPECT_FALSE(palm::PalmDesktopPresent);
    EXPECT_EQ(form.iUser->count(), 0);
    form.iInstall->trigger();
    EXPECT_EQ(form.PreviewText(), "Palm Desktop needs to be installed.");
    EXPECT_TRUE(form.DbName().empty());
    EXPECT_TRUE(std::filesystem::is_empty(workFolder));
}

TEST_F(KWOX2Install, ADesktopWithoutUsersCountsAsNoDesktop)
{
    InstallPalmDesktop({});
    ExpectInstallRefused(Open(), WorkFolder());
}

TEST_F(KWOX2Install, WithoutPalmDesktopNothingIsWritten) { ExpectInstallRefused(Open(), WorkFolder()); }

}  // namespace

namespace {

// The names of the files in a folder.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A typed font name is a name, not a path: the database goes into the current directory under a
// name that stays there, and keeps the name as typed.
TEST_F(KWOX2Save, ATypedNameThatLooksLikeAPathStaysInTheCurrentDirectory)
{
    struct Case {
        const char* typed;
        const char* fileName;
    } const cases[] = {
        {"../escaped", "_._escaped16.PDB"},
        {"/srv/absolute", "_srv_absolute16.PDB"},
        {"Sans/Serif", "Sans_Serif16.PDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto& form = Open();
        Type(form.iFontName, c.typed);
        form.iSave->trigger();
        EXPECT_TRUE(Messages.Texts().empty()) << Messages.Texts().front();
        EXPECT_EQ(form.DbName(), std::string(c.typed) + "16");
        EXPECT_EQ(form.PreviewText(), "\"" + form.DbName() + "\" saved.");
        EXPECT_EQ(FilesIn(WorkFolder()), std::set<std::string>{c.fileName});
        if (!FilesIn(WorkFolder()).empty()) {
            palm::TkwoPalmDbFile database(WorkFolder() + "/" + c.fileName, 0);
            EXPECT_EQ(database.Name, form.DbName());
        }
        EXPECT_EQ(FilesIn(Root), (std::set<std::string>{"program", "work", "smoothing"}));
        for (const std::string& name : FilesIn(WorkFolder()))
            std::filesystem::remove(WorkFolder() + "/" + name);
        Close();
    }
}

// The height the font was made at is named when it is too large for the database: the Height box
// takes values that no font can be converted at.
TEST_F(KWOX2Save, AHeightTooLargeForTheDatabaseIsNamedInTheMessage)
{
    auto& form = Open();
    Type(form.iFontHeight, "160");
    ASSERT_TRUE(form.UseExplicitSize());
    Messages.Shown.clear();
    form.iSave->trigger();
    ASSERT_EQ(Messages.Texts().size(), 1u);
    const std::string message = Messages.Texts().front();
    EXPECT_EQ(message.rfind("The font database cannot hold this font: its ", 0), 0u) << message;
    EXPECT_NE(message.find("The font was made 160 pixels high; a smaller size may fit."), std::string::npos) << message;
    EXPECT_TRUE(FilesIn(WorkFolder()).empty());
}

// "Installed" is said only when the file was queued; otherwise the status says why not and where the
// file was saved. The user box shows every name of the list, also those the desktop cannot find.
TEST_F(KWOX2Install, AFileThatIsNotQueuedIsNotReportedInstalled)
{
    const std::string longName(101, 'n');  // the user list hands on 100 bytes of it
    InstallPalmDesktop({"Alice", "../x", "a/b", "..", longName, std::string("nul\0cut", 7)});
    auto& form = Open();
    ASSERT_TRUE(palm::PalmDesktopPresent);
    ASSERT_EQ(form.iUser->count(), 6);
    for (int user = 1; user < form.iUser->count(); ++user) {
        SCOPED_TRACE(form.iUser->itemText(user).toStdString());
        form.iUser->setCurrentIndex(user);
        form.iInstall->trigger();
        ASSERT_FALSE(form.DbName().empty());
        EXPECT_EQ(form.PreviewText(),
                  "\"" + fontconv::DbFileName(form.DbName()) + ".PDB\" saved, not installed: unknown user.");
        EXPECT_TRUE(std::filesystem::exists(WorkFolder() + "/" + form.DbName() + ".PDB"));
    }
    EXPECT_EQ(FilesIn(ProgramFolder()).count("Alice"), 0u);

    // A user whose install folder cannot be made: the copy fails.
    form.iUser->setCurrentIndex(0);
    testsupport::WriteWholeFile(ProgramFolder() + "/Alice", "a file where the user's folder belongs");
    form.iInstall->trigger();
    EXPECT_EQ(form.PreviewText(),
              "\"" + form.DbName() + ".PDB\" saved, not installed: cannot copy into the user's install folder.");
    std::filesystem::remove(ProgramFolder() + "/Alice");
    form.iInstall->trigger();
    EXPECT_EQ(form.PreviewText(), "\"" + form.DbName() + "\" saved and installed.");
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() + "/Alice/Install/" + form.DbName() + ".PDB"));
}

TEST_F(KWOX2Install, TheReasonIsShownInTheInterfaceLanguage)
{
    InstallPalmDesktop({"../x"});
    platform::IniFile(fontconv::SettingsFileName()).WriteString("Preferences", "Language", "ru");
    auto& form = Open();
    form.iInstall->trigger();
    EXPECT_EQ(form.PreviewText(), "«Times16.PDB» сохранён, не установлен: неизвестный пользователь.");
}

// A typed name that looks like a path is queued under the file name it was saved as.
TEST_F(KWOX2Install, ATypedPathNameIsQueuedFromTheCurrentDirectory)
{
    InstallPalmDesktop({"Alice"});
    auto& form = Open();
    Type(form.iFontName, "../escaped");
    form.iInstall->trigger();
    EXPECT_EQ(form.PreviewText(), "\"../escaped16\" saved and installed.");
    EXPECT_EQ(FilesIn(WorkFolder()), std::set<std::string>{"_._escaped16.PDB"});
    EXPECT_EQ(testsupport::ReadWholeFile(ProgramFolder() + "/Alice/Install/_._escaped16.PDB"),
              testsupport::ReadWholeFile(WorkFolder() + "/_._escaped16.PDB"));
    EXPECT_FALSE(std::filesystem::exists(Root + "/escaped16.PDB"));
}

}  // namespace

// The face a charset takes in place of the one the typed name gives: the sample is drawn in it and
// names it, and the statuses of Save and Install say that it drew the database.
#include <QAction>
#include <filesystem>

#include "KWOX2TestSupport.h"
#include "fontconv/FontConversion.h"
#include "fontconv/FontDatabase.h"
#include "palm/kwoPalmDb.h"
#include "palm/kwoWTypes.h"

namespace {

using kwoxtest::WindowWorld;

class KWOX2CharsetFace : public WindowWorld {
protected:
    static int RowOf(const std::string& suffix)
    {
        for (int row = 0; row < static_cast<int>(fontconv::CharsetTable.size()); ++row)
            if (fontconv::CharsetTable[row].Suffix == suffix)
                return row;
        ADD_FAILURE() << "no charset row " << suffix;
        return 0;
    }
    static void ChooseCharset(fontconv::TFormKWOX& form, int row)
    {
        form.iCharset->setCurrentIndex(row);
        emit form.iCharset->activated(row);
    }
};

TEST_F(KWOX2CharsetFace, TheSampleAndTheSaveStatusNameTheFaceTheCharsetTakes)
{
    auto& form = Open();
    ASSERT_EQ(form.PreviewText(), "Times16");
    const int hebrew = RowOf("-Hebrew");
    const std::string face = fontconv::CharsetFace("Times", hebrew, false, false);
    ASSERT_FALSE(face.empty()) << "the face of Times has the Hebrew letters here";

    ChooseCharset(form, hebrew);
    EXPECT_EQ(form.PreviewText(), "Times" + form.iFontSize->Text() + " (" + face + ")");
    EXPECT_EQ(fontconv::CurrentLogFont.lfFaceName, face);  // the sample is drawn in that face
    form.iSave->trigger();
    EXPECT_TRUE(Messages.Texts().empty()) << Messages.Texts().front();
    EXPECT_EQ(form.PreviewText(), "\"" + form.DbName() + "\" saved. Drawn with " + face + ".");
    // The database keeps the typed name.
    EXPECT_EQ(palm::TkwoPalmDbFile(WorkFolder() + "/" + form.DbName() + ".PDB", 0).Name, form.DbName());
    EXPECT_EQ(form.DbName().rfind("Times", 0), 0u);

    // A charset whose letters the family's own face has: nothing is named.
    const int cyrillic = RowOf("-Cyrillic");
    ASSERT_EQ(fontconv::CharsetFace("Times", cyrillic, false, false), "");
    ChooseCharset(form, cyrillic);
    EXPECT_EQ(form.PreviewText(), "Times" + form.iFontSize->Text());
    EXPECT_EQ(fontconv::CurrentLogFont.lfFaceName, "Times");
    form.iSave->trigger();
    EXPECT_EQ(form.PreviewText(), "\"" + form.DbName() + "\" saved.");
}

TEST_F(KWOX2CharsetFace, TheInstallStatusNamesTheFaceToo)
{
    InstallPalmDesktop({"Alice"});
    auto& form = Open();
    ASSERT_TRUE(palm::PalmDesktopPresent);
    const int vietnamese = RowOf("-Vietnamese");
    const std::string face = fontconv::CharsetFace("Times", vietnamese, false, false);
    ASSERT_FALSE(face.empty()) << "the face of Times has the Vietnamese letters here";
    ChooseCharset(form, vietnamese);
    form.iInstall->trigger();
    ASSERT_FALSE(form.DbName().empty());
    EXPECT_NE(form.PreviewText().find(" Drawn with " + face + "."), std::string::npos) << form.PreviewText();
}

}  // namespace

// The windows under test start as the program starts them: Qt's texts and numbers in Russian, the
// platform library's messages from the Russian catalogue, the program's title and no Qt settings file.
#include <gmock/gmock.h>

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "AlbumforgeTestSupport.h"

namespace {

using albumtest::AlbumWorld;
using testing::HasSubstr;

class ProgramStart : public AlbumWorld {};

TEST_F(ProgramStart, AFileErrorThePlatformFindsReachesTheWindowInRussian)
{
    auto& form = Open();
    const std::string cut = Folder("pictures") + "/cut.bmp";
    testsupport::WriteWholeFile(cut, "BM\x10");
    form.AddFile(cut);
    form.edColName->setText("album");
    QTest::mouseClick(form.btnGO, Qt::LeftButton);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_THAT(Messages.Shown[0].Text, HasSubstr(": Неверный файл BMP: заголовок файла обрезан"));
}

TEST_F(ProgramStart, QtsButtonsAndNumbersAreRussian)
{
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&').toStdString(), "Да");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&').toStdString(), "Нет");
    EXPECT_EQ(QLocale().toString(1.5).toStdString(), "1,5");
}

TEST_F(ProgramStart, TheTitleIsTheProgramsAndQtKeepsNoSettingsFile)
{
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Albumforge");
    // Qt's file dialogs would keep their history in this file; it cannot be made below a device.
    const std::string settings = QSettings(QSettings::UserScope, "QtProject").fileName().toStdString();
    EXPECT_EQ(settings.rfind("/dev/null/", 0), 0u) << settings;
}

}  // namespace

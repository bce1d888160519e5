// The programs' message boxes: caption, buttons and the answer.
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "KWOX2TestSupport.h"
#include "platform/Exception.h"
#include "platform/QtMessageSink.h"

namespace {

TEST(QtMessageSink, ShowsTheTextWithItsCaptionAndAnswersTheButtonPressed)
{
    // QMessageBox needs a QApplication.
    kwoxtest::Application();
    struct Case {
        const char* title;  // the application's title; "" leaves Qt's, the program's file name
        const char* caption;
        platform::MessageButtons buttons;
        int press;  // a QMessageBox::StandardButton, or 0 for Escape
        const char* expectedCaption;
        platform::MessageResult expected;
    };
    const Case cases[] = {
        {"", "", platform::MessageButtons::Ok, QMessageBox::Ok, "test_fontconv", platform::MessageResult::Ok},
        {"", "Albumforge", platform::MessageButtons::YesNo, QMessageBox::No, "Albumforge", platform::MessageResult::No},
        {"", "", platform::MessageButtons::YesNo, QMessageBox::Yes, "test_fontconv", platform::MessageResult::Yes},
        {"", "", platform::MessageButtons::OkCancel, QMessageBox::Ok, "test_fontconv", platform::MessageResult::Ok},
        {"", "", platform::MessageButtons::OkCancel, 0, "test_fontconv", platform::MessageResult::Cancel},
        {"", "", platform::MessageButtons::YesNoCancel, QMessageBox::Cancel, "test_fontconv",
         platform::MessageResult::Cancel},
        {"Lanternbook Font Converter", "", platform::MessageButtons::Ok, QMessageBox::Ok, "Lanternbook Font Converter",
         platform::MessageResult::Ok},
        {"Lanternbook Font Converter", "Albumforge", platform::MessageButtons::Ok, QMessageBox::Ok, "Albumforge",
         platform::MessageResult::Ok},
    };
    platform::QtMessageSink sink;
    for (const Case& c : cases) {
        // The application name is the caption used when the caption given is empty; a caption that
        // is not empty wins, as the last case shows.
        QCoreApplication::setApplicationName(c.title);
        QString caption, text;
        // Show blocks in the box's own event loop, so the answer is queued with a zero timer that
        // runs once the box is up; it records what the box shows and then answers it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            if (c.press != 0)
                box->button(QMessageBox::StandardButton(c.press))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(sink.Show("Hello", c.caption, c.buttons, platform::MessageIcon::Information), c.expected);
        EXPECT_EQ(caption.toStdString(), c.expectedCaption);
        EXPECT_EQ(text.toStdString(), "Hello");
    }
    // Restores the empty name so that later tests start with Qt's default.
    QCoreApplication::setApplicationName("");
}

TEST(QtMessageSink, TheTextIsPlainAndALongNameWrapsInsideTheBox)
{
    kwoxtest::Application();
    const QString longName = QString(500, 'x');
    // A long name of Cyrillic letters, letters of two UTF-16 units (mathematical bold A) and
    // letters with a combining accent.
    QString mixed;
    // 120 letters cycling through the three kinds.
    for (int i = 0; i < 120; ++i)
        mixed += QString::fromUtf8(i % 3 == 0 ? "я" : i % 3 == 1 ? "\xF0\x9D\x90\x80" : "e\xCC\x81");
    struct Case {
        QString text;
        int lines;  // the lines the label shows; 0: more than one
    };
    const Case cases[] = {
        {"a<br>b.jpg", 1},
        {"Cannot open file \"/home/" + longName + ".jpg\". No such file or directory", 0},
        {"Нет иллюстрации " + longName, 0},
        {mixed, 0},
    };
    platform::QtMessageSink sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        QString shown;
        int boxWidth = 0, screenWidth = 0, labelWidth = 0, neededWidth = 0, labelHeight = 0, lineHeight = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            // Lets the box finish its layout before any size is read.
            QApplication::processEvents();
            shown = label->text();
            boxWidth = box->frameGeometry().width();
            screenWidth = box->screen()->availableGeometry().width();
            labelWidth = label->width();
            // The minimum size hint is the widest part of the text that cannot wrap, and it must
            // fit inside the label.
            neededWidth = label->minimumSizeHint().width();
            labelHeight = label->height();
            // The font's line spacing serves as the height of one line.
            lineHeight = QFontMetrics(label->font()).lineSpacing();
            box->button(QMessageBox::Ok)->click();
        });
        sink.Show(c.text.toStdString(), "", platform::MessageButtons::Ok, platform::MessageIcon::Error);
        // Shown as it stands: the breaks added are zero-width spaces and never split a character.
        EXPECT_EQ(QString(shown).remove(QChar(0x200B)), c.text);
        // Every zero-width space sits between two characters, and the character after it is never
        // the second half of a surrogate pair or a combining mark.
        for (int i = shown.indexOf(QChar(0x200B)); i != -1; i = shown.indexOf(QChar(0x200B), i + 1)) {
            ASSERT_GT(i, 0);
            ASSERT_LT(i + 1, shown.size());
            EXPECT_FALSE(shown[i + 1].isLowSurrogate() || shown[i + 1].isMark()) << i;
        }
        // The box never grows wider than the screen's available area.
        EXPECT_LE(boxWidth, screenWidth);
        EXPECT_LE(neededWidth, labelWidth);  // no stretch of the text runs past the label
        // The short text stays under two lines; each long text must wrap onto at least two.
        if (c.lines == 1)
            EXPECT_LT(labelHeight, 2 * lineHeight);
        else
            EXPECT_GE(labelHeight, 2 * lineHeight);
    }
}

// Guard catches the exception, passes its message to the current sink and returns, so the next
// Guard still runs.
TEST(QtMessageSink, GuardShowsAnEscapingExceptionAndGoesOn)
{
    testsupport::MessageRecorder recorder;
    platform::SetMessageSink(&recorder);
    bool after = false;
    platform::Guard([] { throw platform::Exception("broken"); });
    platform::Guard([&] { after = true; });
    // The recorder is detached before it is checked, so no later code writes into it.
    platform::SetMessageSink(nullptr);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"broken"});
    EXPECT_TRUE(after);
}

}  // namespace

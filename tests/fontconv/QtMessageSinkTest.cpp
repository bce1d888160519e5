// The programs' message boxes: caption, buttons and the answer.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "KWOX2TestSupport.h"
#include "platform/Exception.h"
#include "platform/QtMessageSink.h"

namespace {

TEST(QtMessageSink, ShowsTheTextWithItsCaptionAndAnswersTheButtonPressed)
{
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
        {"Lanternbook Font Converter", "", platform::MessageButtons::Ok, QMessageBox::Ok,
         "Lanternbook Font Converter", platform::MessageResult::Ok},
        {"Lanternbook Font Converter", "Albumforge", platform::MessageButtons::Ok, QMessageBox::Ok, "Albumforge",
         platform::MessageResult::Ok},
    };
    platform::QtMessageSink sink;
    for (const Case& c : cases) {
        QCoreApplication::setApplicationName(c.title);
        QString caption, text;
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
    QCoreApplication::setApplicationName("");
}

TEST(QtMessageSink, GuardShowsAnEscapingExceptionAndGoesOn)
{
    kwoxtest::MessageRecorder recorder;
    platform::SetMessageSink(&recorder);
    bool after = false;
    platform::Guard([] { throw platform::Exception("broken"); });
    platform::Guard([&] { after = true; });
    platform::SetMessageSink(nullptr);
    EXPECT_EQ(recorder.Texts, std::vector<std::string>{"broken"});
    EXPECT_TRUE(after);
}

}  // namespace

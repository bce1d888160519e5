// A text typed into an edit box and not yet ended with Enter: every action of the window accepts it
// first, as Enter would, and then acts on it.
#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "KWOX2TestSupport.h"
#include "fontconv/FontConversion.h"

namespace {

using kwoxtest::WindowWorld;

// Fixture for text typed into a box but not yet committed.
class KWOX2TypedEntry : public WindowWorld {
protected:
    // Types into the item's editor and leaves the focus there: no Enter, no leaving the box.
    static void TypeOnly(QWidget* item, const QString& text)
    {
        QLineEdit* edit = item->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // Focus is set first so that it stays in the box, as when the user types and then clicks.
        edit->setFocus();
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }

    // A mouse click on the button of a toolbar item, as the user gives it: the focus stays in the box.
    static void Click(QAction* action)
    {
        QWidget* button = nullptr;
        // The action's grandparent holds the toolbars; each toolbar is asked for the widget
        // showing the action, and the last match found is clicked.
        for (QToolBar* toolbar : action->parent()->parent()->findChildren<QToolBar*>())
            if (QWidget* widget = toolbar->widgetForAction(action))
                button = widget;
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Shown and made active so that focus and key events reach the editors.
    fontconv::TFormKWOX& OpenShown()
    {
        auto& form = Open();
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form;
    }
};

// Each case types into one box, performs one action, then checks that the typed value took effect
// before that action.
TEST_F(KWOX2TypedEntry, EveryActionTakesWhatIsTypedFirst)
{
    using Form = fontconv::TFormKWOX;
    struct Case {
        const char* name;
        const char* box;
        const char* typed;
        std::function<void(Form&)> act;
        std::function<void(Form&)> check;
    };
    const Case cases[] = {
        {"Save with a typed font name", "iFontName", "DejaVu Sans", [](Form& f) { Click(f.iSave); },
         [](Form& f) {
             // The typed name joined to the default size 16.
             EXPECT_EQ(f.DbName(), "DejaVu Sans16");
             EXPECT_EQ(f.PreviewText(), "\"DejaVu Sans16\" saved.");
         }},
        {"Save with a typed size", "iFontSize", "20", [](Form& f) { Click(f.iSave); },
         [](Form& f) { EXPECT_EQ(f.DbName(), "Times20"); }},
        {"Save with a typed height", "iFontHeight", "30", [](Form& f) { Click(f.iSave); },
         [](Form& f) {
             // The typed height 30 becomes lfHeight -30, and the name carries the size 23 that the
             // window derives from that height.
             EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -30);
             EXPECT_EQ(f.DbName(), "Times23");
         }},
        {"Install with a typed size", "iFontSize", "20", [](Form& f) { Click(f.iInstall); },
         [](Form& f) {
             EXPECT_EQ(f.iFontSize->Text(), "20");
             // The scratch world has no Palm Desktop, so Install stops with this text, but only
             // after the typed size has been accepted.
             EXPECT_EQ(f.PreviewText(), "Palm Desktop needs to be installed.");
         }},
        {"Bold with a typed height", "iFontHeight", "30", [](Form& f) { Click(f.iFontBold); },
         [](Form& f) {
             EXPECT_EQ(f.iFontHeight->Text(), "30");
             EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -30);
             EXPECT_EQ(fontconv::CurrentLogFont.lfWeight, platform::FW_BOLD);
         }},
        {"Italic with a typed width", "iFontWidth", "9", [](Form& f) { Click(f.iFontItalic); },
         [](Form& f) {
             EXPECT_EQ(f.iFontWidth->Text(), "9");
             EXPECT_EQ(fontconv::CurrentLogFont.lfWidth, 9);
             EXPECT_NE(fontconv::CurrentLogFont.lfItalic, 0);
         }},
        {"Smooth with a typed size", "iFontSize", "20", [](Form& f) { Click(f.iFontSmooth); },
         [](Form& f) {
             // Smoothing was on and the click turns it off; the typed size 20 sets the height box
             // to 27.
             EXPECT_FALSE(f.SmoothingEnabled());
             EXPECT_EQ(f.iFontHeight->Text(), "27");
             EXPECT_EQ(f.PreviewText(), "Times20");
         }},
        {"About with a typed font name", "iFontName", "DejaVu Serif", [](Form& f) { Click(f.TBXItemAbout); },
         [](Form& f) {
             // The About box appears, and the preview already uses the typed name.
             EXPECT_TRUE(f.AboutShown());
             EXPECT_EQ(f.PreviewText(), "DejaVu Serif16");
         }},
        {"a charset choice with a typed height", "iFontHeight", "30", [](Form& f) { emit f.iCharset->activated(2); },
         [](Form& f) {
             EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -30);
             EXPECT_EQ(f.PreviewText(), "Times23");
         }},
        {"a size choice with a typed font name", "iFontName", "DejaVu Sans",
         [](Form& f) { emit f.iFontSize->activated(f.iFontSize->findText("12")); },
         [](Form& f) { EXPECT_EQ(f.PreviewText(), "DejaVu Sans12"); }},
        {"a language choice with a typed size", "iFontSize", "20", [](Form& f) { emit f.tbxcbiLanguage->activated(0); },
         [](Form& f) { EXPECT_EQ(f.PreviewText(), "Times20"); }},
        {"a refused size, then Save", "iFontSize", "big", [](Form& f) { Click(f.iSave); },
         [](Form& f) {
             // The refused "big" returns the editor to the last accepted size, 16, and Save uses
             // that size.
             EXPECT_EQ(f.iFontSize->lineEdit()->text().toStdString(), "16");
             EXPECT_EQ(f.DbName(), "Times16");
         }},
        {"closing the window with a typed size", "iFontSize", "20", [](Form& f) { f.close(); },
         [](Form& f) {
             EXPECT_EQ(f.iFontSize->Text(), "20");
             EXPECT_EQ(f.PreviewText(), "Times20");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& form = OpenShown();
        QWidget* box = form.findChild<QWidget*>(c.box);
        ASSERT_NE(box, nullptr);
        TypeOnly(box, c.typed);
        // An unchanged preview shows that typing by itself has committed nothing.
        ASSERT_EQ(form.PreviewText(), "Times16") << "typing alone accepts nothing";
        c.act(form);
        c.check(form);
        // Each case gets a fresh window, so no value typed in one case carries over to the next.
        Close();
    }
}

}  // namespace

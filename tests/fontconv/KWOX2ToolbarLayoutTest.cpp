// The four toolbars in every shipped language: at the window's fixed size each item is on screen,
// whole, and none is pushed behind a toolbar's overflow arrow.
#include <QAction>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>
#include <set>

#include "KWOX2TestSupport.h"
#include "platform/IniFile.h"
#include "platform/Translation.h"

namespace {

using kwoxtest::WindowWorld;

// English is the language of the keys and needs no catalogue; every catalogue shipped adds one.
std::vector<std::string> ShippedLanguages()
{
    // A set sorts the codes and keeps "en" once, even when English also has a catalogue.
    std::set<std::string> codes = {"en"};
    for (const std::string& code : platform::LanguagesWithCatalogue("default"))
        codes.insert(code);
    return {codes.begin(), codes.end()};
}

// The part of a list-only box where its chosen entry is drawn.
int EntryRoom(QComboBox* box)
{
    // Builds the style option the box paints with, so subControlRect gives the edit field's
    // rectangle at the box's current size and style.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
}

class KWOX2ToolbarLayout : public WindowWorld {};

TEST_F(KWOX2ToolbarLayout, EveryItemIsVisibleAndWholeInEveryLanguage)
{
    const std::vector<std::string> languages = ShippedLanguages();
    // English plus at least the German and Russian catalogues.
    ASSERT_GE(languages.size(), 3u) << "the German and Russian catalogues are not built";
    for (const std::string& code : languages) {
        SCOPED_TRACE(code);
        // The language is written before Open because the window reads it only at start; a choice
        // made while open waits for a restart.
        platform::IniFile(fontconv::SettingsFileName()).WriteString("Preferences", "Language", code);
        auto& form = Open();
        form.show();
        // Geometry is only final once the window is exposed and the pending layout events have
        // run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        // The window keeps this fixed size in every language, so longer translations must fit
        // inside it.
        EXPECT_EQ(form.size(), QSize(450, 261));

        const QList<QToolBar*> toolbars = form.findChildren<QToolBar*>();
        ASSERT_EQ(toolbars.size(), 4);
        for (QToolBar* toolbar : toolbars) {
            SCOPED_TRACE(toolbar->objectName().toStdString());
            EXPECT_TRUE(toolbar->isVisible());
            EXPECT_TRUE(form.rect().contains(toolbar->geometry()));
            // Qt's own extension button of a QToolBar, visible only when some items do not fit.
            const auto* overflow = toolbar->findChild<QToolButton*>("qt_toolbar_ext_button");
            ASSERT_NE(overflow, nullptr);
            EXPECT_FALSE(overflow->isVisible()) << "items hidden behind the overflow arrow";
            for (QAction* action : toolbar->actions()) {
                QWidget* item = toolbar->widgetForAction(action);
                ASSERT_NE(item, nullptr);
                // Joined names, since usually only one of the action and its widget carries a
                // name.
                const std::string name = (action->objectName() + item->objectName()).toStdString();
                EXPECT_TRUE(item->isVisible()) << name;
                EXPECT_TRUE(toolbar->rect().contains(item->geometry())) << name;
                if (const auto* label = qobject_cast<QLabel*>(item)) {
                    // The width the text needs, plus the label's margin on both sides.
                    const int text = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin();
                    EXPECT_GE(label->width(), text) << name << " cuts \"" << label->text().toStdString() << "\"";
                    EXPECT_GE(label->height(), label->fontMetrics().height()) << name;
                }
            }
        }

        // The list-only boxes with fixed entries show each of them whole.
        for (QComboBox* box : {static_cast<QComboBox*>(form.iCharset), static_cast<QComboBox*>(form.tbxcbiLanguage)}) {
            // The room is measured once per box and holds for all its entries.
            const int room = EntryRoom(box);
            for (int i = 0; i < box->count(); ++i) {
                const QString entry = box->itemText(i);
                EXPECT_GE(room, box->fontMetrics().horizontalAdvance(entry))
                    << box->objectName().toStdString() << " cuts \"" << entry.toStdString() << "\"";
            }
        }
        // Fixed pixel widths, the same for every language.
        EXPECT_EQ(form.tbxcbiLanguage->width(), 254);
        EXPECT_EQ(form.iUser->width(), 227);
        EXPECT_EQ(form.iFontName->width(), 142);
        Close();
    }
}

}  // namespace

#include "platform/QtMessageSink.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextBoundaryFinder>

namespace platform {
namespace {

// Qt wraps a message only where the line-breaking rules allow; a longer stretch without such a
// place (a long file name or id) would run past the box's edge. It gets a zero-width space between
// each two of its characters, so that it wraps where the line ends.
constexpr int LongestUnbroken = 30;
const QChar ZeroWidthSpace(0x200B);

QString WithBreakOpportunities(const QString& text)
{
    QString result;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    int start = 0;
    for (int end = lines.toNextBoundary(); end != -1; end = lines.toNextBoundary()) {
        const QString stretch = text.mid(start, end - start);
        start = end;
        if (stretch.size() <= LongestUnbroken) {
            result += stretch;
            continue;
        }
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, stretch);
        int from = 0;
        for (int to = characters.toNextBoundary(); to != -1; to = characters.toNextBoundary()) {
            if (from > 0)
                result += ZeroWidthSpace;
            result += stretch.mid(from, to - from);
            from = to;
        }
    }
    return result;
}

}  // namespace

MessageResult QtMessageSink::Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                                  MessageIcon icon)
{
    // The class library captions its boxes with the application's title; Qt's name is the file's until set.
    QString title = QString::fromStdString(caption);
    if (title.isEmpty())
        title = QCoreApplication::applicationName();
    if (title.isEmpty())
        title = QFileInfo(QCoreApplication::applicationFilePath()).fileName();

    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    switch (buttons) {
    case MessageButtons::Ok:
        standard = QMessageBox::Ok;
        break;
    case MessageButtons::OkCancel:
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MessageButtons::YesNo:
        standard = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageButtons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None:
        shown = QMessageBox::NoIcon;
        break;
    case MessageIcon::Information:
        shown = QMessageBox::Information;
        break;
    case MessageIcon::Warning:
        shown = QMessageBox::Warning;
        break;
    case MessageIcon::Error:
        shown = QMessageBox::Critical;
        break;
    case MessageIcon::Question:
        shown = QMessageBox::Question;
        break;
    }

    // File names and ids in a message are shown as they are, never as markup.
    QMessageBox box(shown, title, QString(), standard, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(WithBreakOpportunities(QString::fromStdString(text)));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageResult::Ok;
    case QMessageBox::Cancel:
        return MessageResult::Cancel;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        // Closing the box with Escape or its close button answers the way the buttons allow.
        return buttons == MessageButtons::YesNo ? MessageResult::No
               : buttons == MessageButtons::Ok  ? MessageResult::Ok
                                                : MessageResult::Cancel;
    }
}

void QtMessageSink::Beep() { QApplication::beep(); }

void InstallQtMessageSink()
{
    static QtMessageSink sink;
    SetMessageSink(&sink);
}

}  // namespace platform

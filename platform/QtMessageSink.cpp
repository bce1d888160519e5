#include "platform/QtMessageSink.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace platform {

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
    case MessageButtons::Ok: standard = QMessageBox::Ok; break;
    case MessageButtons::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel: standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None: shown = QMessageBox::NoIcon; break;
    case MessageIcon::Information: shown = QMessageBox::Information; break;
    case MessageIcon::Warning: shown = QMessageBox::Warning; break;
    case MessageIcon::Error: shown = QMessageBox::Critical; break;
    case MessageIcon::Question: shown = QMessageBox::Question; break;
    }

    QMessageBox box(shown, title, QString::fromStdString(text), standard, QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageResult::Ok;
    case QMessageBox::Cancel: return MessageResult::Cancel;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    default:
        // Closing the box with Escape or its close button answers the way the buttons allow.
        return buttons == MessageButtons::YesNo ? MessageResult::No
             : buttons == MessageButtons::Ok ? MessageResult::Ok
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

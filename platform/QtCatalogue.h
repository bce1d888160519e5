#pragma once
// Qt's own texts (the file dialogs' labels and buttons, the message boxes' buttons) in the program's
// interface language: Qt's catalogue qtbase_<language>.qm from the folder where Qt keeps its
// translations.
#include <QString>
#include <QTranslator>
#include <memory>

namespace platform {

// Loads and installs the catalogue of language (e.g. "ru"); it stays in force while the returned
// translator lives. Null when Qt has no catalogue for it: Qt's texts stay English then.
std::unique_ptr<QTranslator> InstallQtCatalogue(const QString& language);

// The catalogue above, and the language as Qt's default QLocale, which Qt's numbers, dates and file
// types (the file dialogs' type column) follow whatever the system locale is (C under LANG=C).
std::unique_ptr<QTranslator> UseQtLanguage(const QString& language);

// Qt's file dialogs keep their history in the user's QtProject.conf. For a program that keeps no
// settings, Qt's user settings go where no file can be made: nothing is read or written.
void KeepNoQtSettings();

}  // namespace platform

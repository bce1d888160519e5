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

}  // namespace platform

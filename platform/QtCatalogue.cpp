#include "platform/QtCatalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

namespace platform {

std::unique_ptr<QTranslator> InstallQtCatalogue(const QString& language)
{
    auto catalogue = std::make_unique<QTranslator>();
    if (!catalogue->load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    if (!QCoreApplication::installTranslator(catalogue.get()))
        return nullptr;
    return catalogue;
}

std::unique_ptr<QTranslator> UseQtLanguage(const QString& language)
{
    QLocale::setDefault(QLocale(language));
    return InstallQtCatalogue(language);
}

void KeepNoQtSettings()
{
    // A path below a device, not a folder: the settings file can neither be read nor created there.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, "/dev/null");
}

}  // namespace platform

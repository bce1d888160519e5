#include "platform/QtCatalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>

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

}  // namespace platform

#include "app/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool ToolkitTranslation::install()
{
    static bool installed = false;
    if (installed)
        return true;
    // Our own texts first: a translator installed later is asked first.
    auto *own = new QTranslator(QCoreApplication::instance());
    if (own->load(QStringLiteral(":/translations/sorvand_fa.qm")))
        QCoreApplication::installTranslator(own);
    else
        delete own;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    installed = QCoreApplication::installTranslator(translator);
    return installed;
}

/*
 * Installs Qt's French texts for its built-in widgets, the translator parented to the application.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *installFrenchQtTranslations(QCoreApplication *app)
{
    auto *translator = new QTranslator(app);
    // "qtbase" covers the widgets' texts ("Look in:", "Cancel", ...).
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // A failed load or install leaves nothing behind: the translator is freed and null
        // returned.
        delete translator;
        return nullptr;
    }
    return translator;
}

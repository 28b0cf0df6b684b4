#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (file choosers, message box buttons, context menus of fields) in French, from
// the translations installed with Qt (Debian: qt6-translations-l10n). The translator, owned by
// `app`; null when no French translation of Qt is found, and Qt then speaks English.
QTranslator *installFrenchQtTranslations(QCoreApplication *app);

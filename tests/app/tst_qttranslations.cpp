/*
 * Checks that installFrenchQtTranslations makes Qt's own dialog and button texts French, and that
 * removing the translator it returns brings back English; the test is skipped when it returns
 * null.
 */
#include "common/testregistry.h"

#include "app/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    // Qt's own file chooser and buttons speak French once the translations are installed.
    void qtSpeaksFrench()
    {
        // English is checked before installing, so a translator left behind by an earlier test
        // fails here first.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
        QTranslator *translator = installFrenchQtTranslations(qApp);
        if (!translator)
            QSKIP("Qt's French translations are not installed (Debian: qt6-translations-l10n)");
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        // The box is built while the translator is installed, so its Cancel text is translated
        // when created and read before removal.
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
        // Removed and deleted before the checks, because a failing QVERIFY2 returns at once and
        // would otherwise leave French installed.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QVERIFY2(lookIn.startsWith(QStringLiteral("Voir dans")) || lookIn.startsWith(QStringLiteral("Regarder dans")),
                 qPrintable(lookIn));
        QVERIFY2(cancel.contains(QStringLiteral("Annuler")), qPrintable(cancel));
        // Removed again: the other tests read Qt's English texts.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    }
};

KALVIO_TEST(TestQtTranslations)
#include "tst_qttranslations.moc"

/*
 * Tests ComponentProgressDialog on five points: its layout for each log and cancel option, the
 * status text built by the static progressText and shown by setProgress, event processing on each
 * update, the plain-text log pane, Cancel, and the static registry of held graphs. Each slot
 * builds its own dialogs, and data-driven slots read their `_data` rows through QFETCH. Graph
 * holds are shared by every dialog, so heldGraphs checks that each release takes effect before its
 * scope ends.
 */
#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "model/graph.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using ComponentUtils::ComponentProgressDialog;

class TestComponentProgressDialog : public QObject
{
    Q_OBJECT

private slots:
    void construction_data()
    {
        QTest::addColumn<bool>("withLog");
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<QSize>("size");
        // Height follows the log pane alone: 340 with it, 160 without, so the Cancel button
        // changes no size in these rows.
        QTest::newRow("log and cancel") << true << true << QSize(560, 340);
        QTest::newRow("log only") << true << false << QSize(560, 340);
        QTest::newRow("cancel only") << false << true << QSize(560, 160);
        QTest::newRow("neither") << false << false << QSize(560, 160);
    }

    void construction()
    {
        QFETCH(bool, withLog);
        QFETCH(bool, withCancel);
        QFETCH(QSize, size);
        QWidget parent;
        // The parent is given explicitly here; the other slots pass only three arguments and build
        // dialogs with no parent.
        ComponentProgressDialog dialog(QStringLiteral("Résolution DNS"), withLog, withCancel, &parent);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Résolution DNS"));
        QCOMPARE(dialog.parentWidget(), &parent);
        QVERIFY(!dialog.isModal());
        QCOMPARE(dialog.windowModality(), Qt::NonModal);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.size(), size);
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("Initialisation…"));
        QCOMPARE(dialog.statusLabel->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.busyBar->minimum(), 0);
        // Minimum and maximum both 0 put a QProgressBar into its busy mode, which moves without
        // showing any percentage.
        QCOMPARE(dialog.busyBar->maximum(), 0);
        QVERIFY(!dialog.busyBar->isTextVisible());
        QCOMPARE(dialog.busyBar->minimumWidth(), 120);
        QCOMPARE(dialog.busyBar->maximumWidth(), 120);
        // Each optional part is a null pointer when its flag is off, so code that uses logView or
        // cancelButton must test it first.
        QCOMPARE(dialog.logView != nullptr, withLog);
        if (withLog) {
            QVERIFY(dialog.logView->isReadOnly());
            QCOMPARE(dialog.logView->minimumHeight(), 140);
        }
        QCOMPARE(dialog.cancelButton != nullptr, withCancel);
        if (withCancel) {
            auto *box = dialog.findChild<QDialogButtonBox *>();
            QVERIFY(box);
            // The button box holds only the standard Cancel button, and cancelButton points at
            // that same button.
            QCOMPARE(box->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Cancel));
            QCOMPARE(box->button(QDialogButtonBox::Cancel), dialog.cancelButton);
        }
        QVERIFY(!dialog.cancelled);
    }

    void progressText_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("expected");
        // The format is "phase current/total — detail". The count shows only when total is above
        // 0, the dash and detail only when detail is not empty, and an empty phase becomes
        // "Traitement…".
        QTest::newRow("all parts") << "Requête" << 2 << 5 << "exemple.fr" << "Requête 2/5 — exemple.fr";
        QTest::newRow("last item") << "Requête" << 5 << 5 << "" << "Requête 5/5";
        QTest::newRow("no count") << "Phase" << 4 << 0 << "" << "Phase";
        QTest::newRow("negative count") << "Phase" << 7 << -1 << "d" << "Phase — d";
        QTest::newRow("default phase") << "" << 0 << 3 << "x" << "Traitement… 0/3 — x";
        QTest::newRow("nothing") << "" << 0 << 0 << "" << "Traitement…";
        // Numbers are not clamped: 12 of 3 prints as "P 12/3".
        QTest::newRow("numbers as passed") << "P" << 12 << 3 << "" << "P 12/3";
        // Texts from the graph may hold "%": they must not take the numbers' places.
        QTest::newRow("percent in texts") << "Taux %1 %2" << 1 << 2 << "%1 / 100%"
                                          << "Taux %1 %2 1/2 — %1 / 100%";
    }

    void progressText()
    {
        QFETCH(QString, phase);
        QFETCH(int, current);
        QFETCH(int, total);
        QFETCH(QString, detail);
        QFETCH(QString, expected);
        // The static formatter and setProgress must give the same text, so a change to the format
        // shows in both checks.
        QCOMPARE(ComponentProgressDialog::progressText(current, total, phase, detail), expected);
        ComponentProgressDialog dialog(QStringLiteral("t"), false, false);
        dialog.setProgress(current, total, phase, detail);
        QCOMPARE(dialog.statusLabel->text(), expected);
        // setProgress changes only the label; the bar stays in busy mode even with a count of 2/5.
        QCOMPARE(dialog.busyBar->maximum(), 0); // the bar never shows a percentage
    }

    // Each update lets pending events through (repaints); appendLog without a pane does nothing.
    void updatesProcessEvents()
    {
        ComponentProgressDialog withLog(QStringLiteral("t"), true, false);
        ComponentProgressDialog bare(QStringLiteral("t"), false, false);
        bool fired = false;
        // Arms a zero-delay single-shot timer. It fires only if the call under test processes
        // pending events, so `fired` tells whether that call did.
        auto pending = [&fired]() {
            fired = false;
            QTimer::singleShot(0, [&fired]() { fired = true; });
        };

        pending();
        // `bare` has no log pane, so appendLog processes no events and leaves the status label
        // unchanged.
        bare.appendLog(QStringLiteral("perdu"));
        QVERIFY(!fired);
        QCOMPARE(bare.statusLabel->text(), QStringLiteral("Initialisation…"));

        pending();
        withLog.appendLog(QStringLiteral("ligne"));
        QVERIFY(fired);
        pending();
        bare.setStatus(QStringLiteral("Connexion…"));
        QVERIFY(fired);
        QCOMPARE(bare.statusLabel->text(), QStringLiteral("Connexion…"));
        pending();
        bare.setProgress(1, 2, QString(), QString());
        QVERIFY(fired);
        QTest::qWait(0); // drop the last pending timer before `fired` goes away
    }

    void logPane()
    {
        ComponentProgressDialog dialog(QStringLiteral("t"), true, true);
        dialog.show(); // works shown or not; the pane follows the newest line
        // Lines from outside services stay as they are: no HTML, blank lines and spaces kept.
        const QStringList lines = {QString(), QStringLiteral("1.2.3.4 → AS64500"),
                                   QStringLiteral("<b>pas du HTML</b> <img src=\"x.png\">"),
                                   QStringLiteral("a  &amp;  b"), QStringLiteral("dernière")};
        for (const QString &line : lines)
            dialog.appendLog(line);
        QTextDocument *doc = dialog.logView->document();
        // One block per appendLog, the empty first line included, so the counts match.
        QCOMPARE(doc->blockCount(), lines.size());
        // The plain text must equal the lines as given, so markup such as "<b>" and "&amp;" shows
        // as literal characters and double spaces are kept.
        QCOMPARE(doc->toPlainText(), lines.join(QLatin1Char('\n')));
        QVERIFY(dialog.logView->textCursor().atEnd());
        // Log lines never change the status label.
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("Initialisation…"));
    }

    void cancel()
    {
        ComponentProgressDialog dialog(QStringLiteral("t"), false, true);
        dialog.show();
        dialog.setProgress(1, 3, QStringLiteral("Requête"), QStringLiteral("a"));
        // A click sets `cancelled` and the "Annulation demandée…" status, but the dialog stays
        // open and the button stays enabled.
        QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
        QVERIFY(dialog.cancelled);
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("Annulation demandée…"));
        QVERIFY(dialog.isVisible()); // the run decides when to stop and close
        QVERIFY(dialog.cancelButton->isEnabled());

        // A later setProgress overwrites the cancel status with the progress text, while the flag
        // stays set.
        dialog.setProgress(2, 3, QStringLiteral("Requête"), QStringLiteral("b"));
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("Requête 2/3 — b"));
        QVERIFY(dialog.cancelled); // never reset
        // A second click is harmless: the flag stays true and the cancel status is shown again.
        dialog.cancelButton->click();
        QVERIFY(dialog.cancelled);
        QCOMPARE(dialog.statusLabel->text(), QStringLiteral("Annulation demandée…"));
        dialog.accept();
        QVERIFY(!dialog.isVisible());
    }

    // A run marks the tab's graph for as long as its window lives.
    void heldGraphs()
    {
        Graph first;
        Graph second;
        // isGraphHeld is static, so one graph's state is shared across all dialogs; a null graph
        // is never held.
        QVERIFY(!ComponentProgressDialog::isGraphHeld(&first));
        QVERIFY(!ComponentProgressDialog::isGraphHeld(nullptr));
        {
            ComponentProgressDialog run(QStringLiteral("t"), false, true);
            QCOMPARE(run.heldGraph(), nullptr);
            run.holdGraph(&first);
            QCOMPARE(run.heldGraph(), &first);
            QVERIFY(ComponentProgressDialog::isGraphHeld(&first));
            QVERIFY(!ComponentProgressDialog::isGraphHeld(&second));
            {
                // Built on the heap so that reset() destroys it in the middle of the scope.
                auto other = std::make_unique<ComponentProgressDialog>(QStringLiteral("u"), false, false);
                other->holdGraph(&first);
                other->holdGraph(&first); // marking twice counts once
                // Destroying `other` drops only its own hold, and its second holdGraph on the same
                // graph added none, so `first` stays held by `run`.
                other.reset();
                QVERIFY(ComponentProgressDialog::isGraphHeld(&first)); // `run` still holds it
            }
            // A new holdGraph replaces the dialog's previous graph and releases it; passing
            // nullptr releases without holding anything.
            run.holdGraph(&second);
            QVERIFY(!ComponentProgressDialog::isGraphHeld(&first));
            QVERIFY(ComponentProgressDialog::isGraphHeld(&second));
            run.holdGraph(nullptr);
            QVERIFY(!ComponentProgressDialog::isGraphHeld(&second));
            // Held again just before `run` goes out of scope, so the check after the block shows
            // that destroying the dialog releases its graph.
            run.holdGraph(&second);
        }
        QVERIFY(!ComponentProgressDialog::isGraphHeld(&second));
    }
};

KALVIO_TEST(TestComponentProgressDialog)
#include "tst_componentprogressdialog.moc"

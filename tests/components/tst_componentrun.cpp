#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "components/componentrun.h"
#include "model/graph.h"

#include <QLabel>
#include <QTest>
#include <QTextEdit>

using ComponentUtils::ComponentProgressDialog;

class TestComponentRun : public QObject
{
    Q_OBJECT

private slots:
    void eligibleNodes()
    {
        Graph g;
        const QList<QPair<QString, QString>> nodes{{"a", "AS"}, {"b", " as "}, {"c", "IP"}, {"d", "As"}, {"e", "ASN"}};
        for (const auto &[id, type] : nodes) {
            Node n;
            n.id = id;
            n.type = type;
            g.nodes.insert(id, n);
        }
        // Selection order kept; missing ids and other types dropped silently.
        QCOMPARE(eligibleNodeIds(&g, {"d", "c", "gone", "a", "e", "b"}, QStringLiteral("AS")),
                 (QStringList{"d", "a", "b"}));
        QCOMPARE(eligibleNodeIds(nullptr, {"a"}, QStringLiteral("AS")), QStringList());
        QVERIFY(equalsTrimmed(QStringLiteral(" As "), QStringLiteral("AS")));
        QVERIFY(!equalsTrimmed(QStringLiteral("A S"), QStringLiteral("AS")));
    }

    // The window of a run: shown, holding the graph until the run ends; Esc and the close
    // button count as Cancel and leave the window to the run.
    void progressWindow()
    {
        QWidget parent;
        Graph g;
        ComponentProgressDialog *window = nullptr;
        {
            ComponentRun run(&parent, &g, QStringLiteral("Récupération…"));
            window = run.window();
            QVERIFY(window->isVisible());
            QCOMPARE(window->windowTitle(), QStringLiteral("Récupération…"));
            QCOMPARE(window->parentWidget(), &parent);
            QVERIFY(ComponentProgressDialog::isGraphHeld(&g));
            QVERIFY(window->logView && window->cancelButton);

            run.progress(2, 5, QStringLiteral("Interrogation"), QStringLiteral("AS1"));
            QCOMPARE(window->statusLabel->text(), QStringLiteral("Interrogation 2/5 — AS1"));
            run.log(QStringLiteral("[OK] <b>AS1</b>"));
            QCOMPARE(window->logView->toPlainText(), QStringLiteral("[OK] <b>AS1</b>"));

            QVERIFY(!run.cancelled());
            QTest::keyClick(window, Qt::Key_Escape);
            QVERIFY(run.cancelled());
            QVERIFY(window->isVisible());
            QVERIFY(!window->close());
            QVERIFY(window->isVisible());
            QCOMPARE(window->statusLabel->text(), QStringLiteral("Annulation demandée…"));
        }
        QVERIFY(!ComponentProgressDialog::isGraphHeld(&g));
        QVERIFY(parent.findChildren<ComponentProgressDialog *>().isEmpty());
    }
};

KALVIO_TEST(TestComponentRun)
#include "tst_componentrun.moc"

/*
 * Tests the dialog that lists a graph's group nodes as radio buttons and reports the id of the
 * chosen group. Each test builds a small Graph and constructs SelectGroupDialog on it. It then
 * reads or ticks the radio buttons found among the dialog's children, presses a dialog button
 * through pressButton, and checks result() and selectedGroupId().
 */
#include "common/dialoganswers.h"
#include "common/testregistry.h"

#include "editing/selectgroupdialog.h"

#include <QRadioButton>
#include <QTest>

namespace {

// Builds a node with the given id and label; passing isGroup false gives an ordinary node, which
// the dialog must leave out.
Node group(const QString &id, const QString &label, bool isGroup = true)
{
    Node n;
    n.id = id;
    n.label = label;
    n.isGroup = isGroup;
    return n;
}

QList<QRadioButton *> radios(QDialog *dlg)
{
    return dlg->findChildren<QRadioButton *>();
}

} // namespace

class TestSelectGroupDialog : public QObject
{
    Q_OBJECT

private slots:
    void buttonsAndChoice()
    {
        Graph g;
        // The labels cover surrounding blanks, an all-blank label and a percent sign, and one node
        // is not a group.
        for (const Node &n : {group("g-1", " Alpha "), group("g-2", "   "), group("g-3", "50%2"),
                              group("n-1", "pas un groupe", false)})
            g.nodes.insert(n.id, n);
        QStringList expected;
        QString firstId;
        // Builds the expected texts in the map's own iteration order, so firstId is whichever
        // group that order puts first. Trimming " Alpha " gives "Alpha  —  g-1", and the blank
        // label of g-2 falls back to its id.
        for (auto it = g.nodes.constBegin(); it != g.nodes.constEnd(); ++it) {
            if (!it->isGroup)
                continue;
            const QString shown = it->label.trimmed().isEmpty() ? it->id : it->label.trimmed();
            expected << shown + QStringLiteral("  —  ") + it->id;
            if (firstId.isEmpty())
                firstId = it->id;
        }

        SelectGroupDialog dlg(&g, nullptr);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Choisir un groupe"));
        QCOMPARE(dlg.size(), QSize(420, 380));
        QStringList shown;
        for (QRadioButton *b : radios(&dlg))
            shown << b->text();
        // Compared as sets, so the order in which the buttons are found does not matter; the
        // checks below pin the three exact texts.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(expected.begin(), expected.end()));
        QVERIFY(shown.contains(QStringLiteral("Alpha  —  g-1")));
        QVERIFY(shown.contains(QStringLiteral("g-2  —  g-2")));
        QVERIFY(shown.contains(QStringLiteral("50%2  —  g-3")));

        // The first group in the graph's order is preselected; OK at once returns it.
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.selectedGroupId(), firstId);
    }

    void otherChoice()
    {
        Graph g;
        g.nodes.insert(QStringLiteral("a"), group("a", "A"));
        g.nodes.insert(QStringLiteral("b"), group("b", "B"));
        SelectGroupDialog dlg(&g, nullptr);
        for (QRadioButton *b : radios(&dlg)) {
            // Each button carries its group id in the "gid" property, so the choice is made by id
            // and not by the shown text.
            if (b->property("gid").toString() == QLatin1String("b"))
                b->setChecked(true);
        }
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.selectedGroupId(), QStringLiteral("b"));
    }

    void cancelGivesNothing()
    {
        Graph g;
        g.nodes.insert(QStringLiteral("a"), group("a", "A"));
        SelectGroupDialog dlg(&g, nullptr);
        pressButton(&dlg, QDialogButtonBox::Cancel);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.selectedGroupId().isEmpty());
    }

    void noGroups()
    {
        Graph g;
        g.nodes.insert(QStringLiteral("a"), group("a", "A", false));
        // A null graph and a graph with no group node must both give no buttons, and OK must still
        // accept with an empty id.
        const Graph *graphs[] = {nullptr, &g};
        for (const Graph *graph : graphs) {
            SelectGroupDialog dlg(graph, nullptr);
            QVERIFY(radios(&dlg).isEmpty());
            pressButton(&dlg, QDialogButtonBox::Ok);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(dlg.selectedGroupId().isEmpty());
        }
    }
};

KALVIO_TEST(TestSelectGroupDialog)
#include "tst_selectgroupdialog.moc"

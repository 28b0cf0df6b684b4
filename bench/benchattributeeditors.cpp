#include "benchregistry.h"

#include "editing/edgeeditdialog.h"
#include "editing/nodeattributesdialog.h"
#include "editing/nodeeditdialog.h"
#include "model/graph.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include <cstdio>
#include <utility>

// The editors on a record of many attribute rows, as the analyst meets them: the node editor,
// the relation editor and the node's attribute dialog opened and drawn, a key box far down
// reached, then OK. Each size runs once; sizes given on the command line replace the defaults.
// Named: the bench sources are built as one unit.
namespace attributeeditorsbench {
namespace {

// `rows` attributes: keys of several lengths, a few repeated, every 50th value a JSON list
// (its row taller), so the table fits widths and heights as with real data; with `allJson`,
// every value is one (a STIX import's references).
QList<Attribute> manyAttributes(int rows, bool allJson = false)
{
    QList<Attribute> attrs;
    attrs.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const QString key = i % 7 == 0 ? QStringLiteral("ip") : QStringLiteral("clé_%1_%2").arg(i % 97).arg(i);
        const QString value = allJson || i % 50 == 0 ? QStringLiteral("[\"10.0.%1.1\", \"10.0.%1.2\"]").arg(i % 256)
                                          : QStringLiteral("valeur %1").arg(i);
        attrs.append({QStringLiteral("a%1").arg(i), key, value});
    }
    return attrs;
}

// The graph the editors suggest keys and types from: 500 other nodes and relations, with
// 2,000 distinct keys between them.
Graph neighbourhood(int rows)
{
    Graph g;
    Node big;
    big.id = QStringLiteral("big");
    big.label = QStringLiteral("Nœud aux %1 attributs").arg(rows);
    big.attrs = manyAttributes(rows);
    g.nodes.insert(big.id, big);
    for (int i = 0; i < 500; ++i) {
        Node n;
        n.id = QStringLiteral("n%1").arg(i);
        n.label = QStringLiteral("Voisin %1").arg(i);
        n.type = QStringLiteral("T%1").arg(i % 20);
        for (int k = 0; k < 4; ++k)
            n.attrs.append({QString(), QStringLiteral("k%1").arg(i * 4 + k), QStringLiteral("v")});
        g.nodes.insert(n.id, n);
        Edge e;
        e.id = QStringLiteral("e%1").arg(i);
        e.src = big.id;
        e.dst = n.id;
        for (int k = 0; k < 4; ++k)
            e.attrs.append({QString(), QStringLiteral("r%1").arg(i * 4 + k), QStringLiteral("v")});
        g.edges.insert(e.id, e);
    }
    return g;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void clickOk(QDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    settle();
}

// Scrolls the form to the table, the table to its middle row, and gives that row's key box the
// focus, as a click would; the first box reached gathers the graph's keys.
double reachMiddleKey(QDialog *dialog)
{
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("attrTable"));
    return kalviobench::timeMs([&] {
        dialog->findChild<QScrollArea *>()->ensureWidgetVisible(table);
        settle();
        const int middle = table->rowCount() / 2;
        table->scrollTo(table->model()->index(middle, 0), QAbstractItemView::PositionAtCenter);
        settle();
        auto *key = qobject_cast<QComboBox *>(table->cellWidget(middle, 0));
        if (!key) {
            std::printf("  no key box in row %d\n", middle);
            return;
        }
        key->setFocus(Qt::MouseFocusReason);
        settle();
        if (key->count() == 0)
            std::printf("  the key box of row %d offers no key\n", middle);
    });
}

// Scrolls the table from top to bottom a page at a time, as the analyst reading every row does:
// each row's box is made on the way. Gives the whole and the last page alone (every box made).
std::pair<double, double> scrollThrough(QDialog *dialog)
{
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("attrTable"));
    QScrollBar *bar = table->verticalScrollBar();
    bar->setValue(0);
    settle();
    const double whole = kalviobench::timeMs([&] {
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            settle();
        }
    });
    bar->setValue(bar->maximum() - bar->pageStep());
    settle();
    const double last = kalviobench::timeMs([&] {
        bar->setValue(bar->maximum());
        settle();
    });
    return {whole, last};
}

void row(const char *what, int rows, double ms)
{
    std::printf("  %-50s %6d rows %10.1f ms\n", what, rows, ms);
    std::fflush(stdout);
}

// Opens the node editor on `node` and draws it, timed under `what`.
NodeEditDialog *openNodeEditor(const Node &node, Graph *g, const char *what)
{
    NodeEditDialog *dialog = nullptr;
    row(what, int(node.attrs.size()), kalviobench::timeMs([&] {
            dialog = new NodeEditDialog(node);
            dialog->setGraph(g);
            dialog->show();
            settle();
        }));
    return dialog;
}

void benchSize(int rows)
{
    Graph g = neighbourhood(rows);
    const Node node = g.nodes.value(QStringLiteral("big"));

    {
        NodeEditDialog *dialog = openNodeEditor(node, &g, "node editor: open and draw");
        row("node editor: a key box in the middle reached", rows, reachMiddleKey(dialog));
        // Every page drawn makes its boxes: past a few thousand rows this alone takes minutes.
        if (rows <= 4000) {
            const auto [whole, last] = scrollThrough(dialog);
            row("node editor: every row scrolled through", rows, whole);
            row("node editor: then one page down", rows, last);
        }
        row("node editor: OK", rows, kalviobench::timeMs([&] { clickOk(dialog); }));
        if (dialog->result() != QDialog::Accepted || dialog->node.attrs.size() != rows)
            std::printf("  node editor gave %d attributes back\n", int(dialog->node.attrs.size()));
        delete dialog;
    }
    {
        Node json = node;
        json.attrs = manyAttributes(rows, true);
        NodeEditDialog *dialog = openNodeEditor(json, &g, "node editor, every value JSON: open and draw");
        row("node editor, every value JSON: OK", rows, kalviobench::timeMs([&] { clickOk(dialog); }));
        delete dialog;
    }
    {
        Edge edge = g.edges.value(QStringLiteral("e0"));
        edge.attrs = manyAttributes(rows);
        const QStringList ids{QStringLiteral("big"), QStringLiteral("n0")};
        EdgeEditDialog *dialog = nullptr;
        row("relation editor: open and draw", rows, kalviobench::timeMs([&] {
                dialog = new EdgeEditDialog(edge, ids, ids);
                dialog->setGraph(&g);
                dialog->show();
                settle();
            }));
        row("relation editor: a key box in the middle reached", rows, reachMiddleKey(dialog));
        row("relation editor: OK", rows, kalviobench::timeMs([&] { clickOk(dialog); }));
        delete dialog;
    }
    {
        NodeAttributesDialog *dialog = nullptr;
        row("attribute dialog: open and draw", rows, kalviobench::timeMs([&] {
                dialog = new NodeAttributesDialog(node, &g, nullptr);
                dialog->show();
                settle();
            }));
        row("attribute dialog: OK", rows, kalviobench::timeMs([&] { clickOk(dialog); }));
        delete dialog;
    }
}

} // namespace
} // namespace attributeeditorsbench

static void benchAttributeEditors(const QStringList &args)
{
    QList<int> sizes;
    for (const QString &a : args)
        sizes.append(a.toInt());
    if (sizes.isEmpty())
        sizes = {400, 4000, 20000};
    std::printf("editors on a record of many attribute rows (goal: 4,000 well under 1 s, 20,000 a few s)\n");
    for (int rows : sizes)
        attributeeditorsbench::benchSize(rows);
}

KALVIO_BENCH_CASE(editor, "[rows...] (default: 400 4000 20000)", benchAttributeEditors)

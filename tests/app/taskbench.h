#pragma once

// The window on two saved projects, the REST API, the chat window and the script components, for
// the tests of what reaches a tab from outside while a task, a dialog or the analyst holds it.

#include "app/apiwindowfixtures.h"
#include "app/assistantwindowfixtures.h"
#include "app/longtaskwatch.h"
#include "app/scriptfixtures.h"

#include "common/apiclient.h"
#include "common/projectstorefixture.h"

#include "api/apiserver.h"
#include "assistant/aiclient.h"
#include "components/componentprogressdialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

const int kScriptTimeoutMs = 30000;

// Waits for go1, then adds the node "S" and gives n1 the type "S" in the project's database.
const QByteArray kWaitingScript = R"py(
import sqlite3
args = sys.argv[1:]
db = args[args.index("--db") + 1]
record("started.json", True)
wait_go(1)
con = sqlite3.connect(db)
con.execute("INSERT INTO nodes(id, label, type, x, y, show_label, visible) VALUES('S', 'script', 'IP', 50, 60, 1, 1)")
con.execute("UPDATE nodes SET type = 'S' WHERE id = 'n1'")
con.commit()
con.close()
)py";

// The changes of an assistant's reply: n1 renamed, a node "ia" added.
const char *const kProposal = R"([{"kind":"propose_changes","changes":[
    {"kind":"update_node","id":"n1","patch":{"label":"changé"}},
    {"kind":"add_node","node":{"id":"ia","label":"IA"}}]}])";

const QString kOtherProjectNotice = QStringLiteral("[Info] L’onglet montre un autre projet : actions ignorées.");

inline Graph projectGraph(const QString &prefix, int chain = 2)
{
    Graph g;
    for (int i = 0; i < chain; ++i) {
        Node n = makeNode(QStringLiteral("n%1").arg(i), QPointF(i * 90, (i % 5) * 70));
        n.label = prefix + QString::number(i);
        addNode(g, n);
        if (i > 0)
            addEdge(g, makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg(i - 1), QStringLiteral("n%1").arg(i)));
    }
    return g;
}

inline QString nodesCsv(const QString &dir, int rows)
{
    QByteArray csv = "id,label,type\n";
    for (int i = 0; i < rows; ++i)
        csv += "imp" + QByteArray::number(i) + ",imp" + QByteArray::number(i) + ",IP\n";
    const QString path = QDir(dir).filePath(QStringLiteral("rows.csv"));
    writeTestFile(path, csv);
    return path;
}

inline QStringList sortedIds(const Graph &g)
{
    QStringList ids = g.nodes.keys();
    ids.sort();
    return ids;
}

// The window on the project "alpha" (n0 "a0", n1 "a1", ...), with "beta" (n0 "b0", n1 "b1") beside
// it, its chat window open on the fake provider. Message boxes are recorded and answered (`yes` to
// a Yes/No question, the button `choice` when offered, else OK), the API's configuration dialog is
// accepted on `port`, the proposed changes are accepted.
struct TaskBench : AssistantFixture
{
    QTemporaryDir dir;
    QString alpha;
    QString beta;
    quint16 port = freePort();
    QByteArray adminKey;
    bool yes = false;
    QString choice;
    QStringList boxTexts;
    int offered = 0;
    // Proposed changes offered while a task held a graph.
    int offeredDuringTask = 0;
    std::function<int(QDialog *)> otherDialog;

    explicit TaskBench(int chain = 2)
    {
        alpha = saveTestProject(dir.path(), QStringLiteral("alpha"), projectGraph(QStringLiteral("a"), chain));
        beta = saveTestProject(dir.path(), QStringLiteral("beta"), projectGraph(QStringLiteral("b")));
        onConfirm = [this](QDialog *d) {
            if (auto *config = qobject_cast<ApiConfigDialog *>(d)) {
                adminKey = namedChild<QLineEdit>(config, "adminKeyEdit")->text().toLatin1();
                namedChild<QSpinBox>(config, "portBox")->setValue(port);
                pressButton(config, QDialogButtonBox::Ok);
                return config->result();
            }
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                boxTexts.append(box->text());
                for (QAbstractButton *button : box->buttons()) {
                    if (!choice.isEmpty() && button->text() == choice) {
                        button->click();
                        return box->result();
                    }
                }
                if (box->button(QMessageBox::Yes))
                    return int(yes ? QMessageBox::Yes : QMessageBox::No);
                return int(QMessageBox::Ok);
            }
            if (d->findChild<QTextEdit *>(QStringLiteral("summaryEdit"))) {
                ++offered;
                if (ComponentUtils::ComponentProgressDialog::anyGraphHeld())
                    ++offeredDuringTask;
                pressButton(d, QDialogButtonBox::Ok);
                return d->result();
            }
            return otherDialog ? otherDialog(d) : int(QDialog::Rejected);
        };
        window.openInvestigationIntoTab(tab(), alpha);
    }

    void startApi() { window.startApiServer(); }
    HttpReply call(const QByteArray &method, const QString &target, const QByteArray &body = {})
    {
        return apiCall(port, method, target, adminKey, body);
    }
    void select(const QString &id)
    {
        tab()->scene->clearSelection();
        tab()->scene->nodeItem(id)->setSelected(true);
    }
    // The analyst asks in the action mode; the reply (`kProposal`) comes `delayMs` later.
    void askWithDelayedReply(int delayMs)
    {
        actionMode();
        reply(withActions(kProposal), delayMs);
        messageInput(chat())->setPlainText(QStringLiteral("q"));
        chat().onSendClicked();
    }
    bool hasProposal(const Graph &g) const
    {
        return g.nodes.contains(QStringLiteral("ia")) || g.nodes.value(QStringLiteral("n1")).label == QStringLiteral("changé");
    }
};

// Runs `task`; `during` runs as its progress window first shows (the task then holds the graph).
// False when no progress window showed.
inline bool duringTask(MainWindow &w, const std::function<void()> &task, const std::function<void()> &during)
{
    w.setLayoutProgressDelay(0);
    bool acted = false;
    {
        LongTaskWatch watch(false);
        watch.onShow = [&](ComponentUtils::ComponentProgressDialog *) {
            if (acted)
                return;
            acted = true;
            during();
        };
        task();
    }
    w.setLayoutProgressDelay(60000);
    return acted;
}


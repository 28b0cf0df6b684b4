#include "app/taskbench.h"

#include "common/graphcompare.h"
#include "common/menuanswers.h"
#include "common/testregistry.h"

#include "editing/attributetablewidget.h"
#include "editing/edgeeditdialog.h"
#include "editing/edgeslistdialog.h"
#include "editing/mediaeditdialog.h"
#include "editing/nodeattributesdialog.h"
#include "editing/nodeeditdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

// What comes to a tab from outside (a REST change, the reload after a script component, the
// assistant's changes offered or accepted) waits in the tab's one queue while a task, a dialog, a
// menu, an editor or a drag holds the tab, and lands in arrival order once the tab is free; a
// save meanwhile never erases it; an editor's write-back merges over what came while it was open,
// row by row, each row known by its identity.

namespace {

QJsonArray proposedChanges()
{
    return QJsonDocument::fromJson(kProposal).array().at(0).toObject().value(QLatin1String("changes")).toArray();
}

// A TaskBench serving its API, with a script component ready to write into "alpha".
struct QueueBench : TaskBench
{
    ComponentsFolder components;
    QString folder;
    QPointer<ScriptRunWindow> run;

    explicit QueueBench(int chain = 2) : TaskBench(chain) { startApi(); }

    int put(const QString &path, const QByteArray &body)
    {
        return call("PUT", QStringLiteral("/api/") + path, body).status;
    }
    // The component started on n0, waiting for go1.
    bool startScript()
    {
        folder = components.add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", kWaitingScript);
        ComponentUtils::setConfig(QJsonObject{
            {QStringLiteral("kalvio"), QJsonObject{{QStringLiteral("python_components_dir"), components.root()},
                                                   {QStringLiteral("python_interpreter"), realPython()}}}});
        window.rebuildScriptComponentsMenu();
        select(QStringLiteral("n0"));
        componentEntry(window, QStringLiteral("Cat"), QStringLiteral("comp"))->trigger();
        run = newestRun(window);
        return run && QTest::qWaitFor([this] { return !recorded(folder, QStringLiteral("started.json")).isNull(); },
                                      kScriptTimeoutMs);
    }
    Node n1() { return tab()->graph.nodes.value(QStringLiteral("n1")); }
    // A task's progress window, holding the tab's graph until it is destroyed.
    std::unique_ptr<ComponentUtils::ComponentProgressDialog> holdByATask()
    {
        auto task = std::make_unique<ComponentUtils::ComponentProgressDialog>(QStringLiteral("run"), false, true, &window);
        task->holdGraph(&tab()->graph);
        return task;
    }
};

// The box of a save refused while `holder` holds the tab and `source` waits (before the REST
// change that follows it); empty when the save lands what waits. Only a task keeps the changes of
// the graph waiting; a reload waits for anything that holds the tab.
QString saveRefusal(const QString &source, const QString &holder)
{
    const bool task = holder == QLatin1String("task");
    if (source == QLatin1String("script reload")) {
        const auto reload = [](const char *at, const char *then) {
            return QStringLiteral("Le composant « comp » a écrit dans le projet ; l’onglet sera rechargé %1 : "
                                  "l’enregistrer maintenant effacerait ce qu’il a écrit.\n"
                                  "Enregistrez de nouveau %2.")
                .arg(QString::fromUtf8(at), QString::fromUtf8(then));
        };
        if (task)
            return reload("à la fin de la tâche en cours", "une fois la tâche terminée");
        if (holder == QLatin1String("menu"))
            return reload("à la fermeture du menu ouvert", "une fois le menu fermé");
        if (holder == QLatin1String("drag"))
            return reload("dès que le bouton de la souris sera relâché", "une fois le bouton de la souris relâché");
        return reload("à la fermeture de la fenêtre ouverte", "une fois la fenêtre fermée");
    }
    if (!task)
        return QString();
    if (source == QLatin1String("assistant change accepted"))
        return QStringLiteral("Des changements proposés par l’IA et acceptés attendent la fin de la tâche en cours sur "
                              "cet onglet : l’enregistrer maintenant les laisserait hors du projet.\n"
                              "Enregistrez de nouveau une fois la tâche terminée.");
    return QStringLiteral("Des modifications reçues par l’API attendent la fin de la tâche en cours sur cet onglet : "
                          "l’enregistrer maintenant les effacerait du projet.\n"
                          "Enregistrez de nouveau une fois la tâche terminée.");
}

// Runs `during` while `holder` holds the tab: a task on its graph (a force layout), a modal
// dialog, n0's context menu, the node editor on n0 (accepted unchanged), or a drag of n0 by the
// mouse (moved 90 pixels to the right, the last 60 after `during`). False when it never ran.
bool holdTab(QueueBench &b, const QString &holder, const std::function<void()> &during)
{
    TabContext *tab = b.tab();
    bool ran = false;
    const auto once = [&] {
        ran = true;
        during();
    };
    if (holder == QLatin1String("task")) {
        tab->scene->clearSelection();
        return duringTask(b.window, [&] { b.window.layoutForceDirected(); }, once);
    }
    if (holder == QLatin1String("modal dialog")) {
        QDialog modal(&b.window);
        modal.setModal(true);
        modal.show();
        if (!QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &modal; }))
            return false;
        once();
        modal.reject();
        return ran;
    }
    const QPointF n0 = tab->scene->nodeItem(QStringLiteral("n0"))->sceneBoundingRect().center();
    if (holder == QLatin1String("menu")) {
        MenuAnswers menus;
        menus.onShown = [&](QMenu &) { once(); };
        sendSceneContextMenu(*tab->scene, n0, QPoint());
        return ran;
    }
    if (holder == QLatin1String("editor")) {
        b.otherDialog = [&](QDialog *d) {
            if (!qobject_cast<NodeEditDialog *>(d))
                return int(QDialog::Rejected);
            once();
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
        b.select(QStringLiteral("n0"));
        b.window.editSelectedNode();
        b.otherDialog = {};
        return ran;
    }
    // A drag by the platform's own mouse events, which the application's button state follows.
    b.window.resize(1200, 800);
    b.window.show();
    if (!QTest::qWaitForWindowExposed(&b.window))
        return false;
    QWindow *window = b.window.windowHandle();
    const QPoint start = tab->view->viewport()->mapTo(&b.window, tab->view->mapFromScene(n0));
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    QTest::mouseMove(window, start + QPoint(30, 0));
    once();
    QTest::mouseMove(window, start + QPoint(60, 0));
    QTest::mouseMove(window, start + QPoint(90, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(90, 0));
    return ran;
}

// One example of rows edited in the node (relation) editor on the canvas while the REST API
// changes the same record: n1's (e1's) rows before, the change, what the analyst does, and the
// rows the tab, its item and the saved file hold afterwards.
struct RowExample
{
    bool relation = false;
    // A task holds the tab from before the editor opens until after it closed: what came meanwhile
    // lands then, and the edit is made once more after it.
    bool task = false;
    QList<Attribute> attrs;
    QStringList medias;
    // REST changes made (and landed) before the editor opens: path and body.
    QList<QPair<QString, QByteArray>> earlier;
    QByteArray method;
    QString path;
    QByteArray body;
    // Further changes while the editor is open, after the first: path and body (POST).
    QList<QPair<QString, QByteArray>> meanwhile;
    std::function<void(QDialog *editor)> analyst;
    QStringList rows;
    QStringList mediasAfter;
    QString map;
    QString label;
};

AttributeTableWidget *attributeTable(QDialog *editor)
{
    return namedChild<AttributeTableWidget>(editor, "attrTable");
}

void setKey(QDialog *editor, int row, const QString &key)
{
    qobject_cast<QComboBox *>(attributeTable(editor)->cellWidget(row, 0))->setCurrentText(key);
}

void setValue(QDialog *editor, int row, const QString &value)
{
    attributeTable(editor)->item(row, 1)->setText(value);
}

void removeRow(QDialog *editor, int row)
{
    attributeTable(editor)->selectRow(row);
    namedChild<QPushButton>(editor, "delAttrButton")->click();
}

void addRow(QDialog *editor, const QString &key, const QString &value)
{
    namedChild<QPushButton>(editor, "addAttrButton")->click();
    const int last = attributeTable(editor)->rowCount() - 1;
    setKey(editor, last, key);
    setValue(editor, last, value);
}

// The last row of the editor whose key is `key`.
int lastRowOf(QDialog *editor, const QString &key)
{
    AttributeTableWidget *table = attributeTable(editor);
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        if (table->keyAt(row) == key)
            return row;
    }
    return -1;
}

QList<Attribute> rowsOf(const QStringList &texts)
{
    QList<Attribute> rows;
    for (const QString &text : texts)
        rows.append(Attribute{QStringLiteral("r%1").arg(rows.size()), text.section(QLatin1Char('='), 0, 0),
                              text.section(QLatin1Char('='), 1)});
    return rows;
}

QStringList texts(const QList<Attribute> &rows)
{
    return kalviotest::attributeRowTexts(rows);
}

QStringList texts(const QList<Media> &medias)
{
    QStringList out;
    for (const Media &m : medias)
        out << m.name + QLatin1Char(':') + QFileInfo(m.file).fileName();
    return out;
}

QStringList manyRowTexts(int count)
{
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows << QStringLiteral("k%1=v%1").arg(i);
    return rows;
}

RowExample rowExample(const QString &name)
{
    RowExample x;
    x.method = "POST";
    x.path = QStringLiteral("/api/node/attribute?db=alpha&id=n1");
    if (name == QLatin1String("a media renamed while another is uploaded again")) {
        x.medias = QStringList{QStringLiteral("img"), QStringLiteral("doc")};
        x.path = QStringLiteral("/api/node/media?db=alpha&id=n1&filename=img2.txt&name=img");
        x.body = "octets";
        x.analyst = [](QDialog *editor) {
            auto *medias = namedChild<QTableWidget>(editor, "mediaTable");
            medias->selectRow(0);
            namedChild<QPushButton>(editor, "delMediaButton")->click();
            medias->selectRow(0);
            // The media sheet opens; it renames doc.
            namedChild<QPushButton>(editor, "editMediaButton")->click();
        };
        x.mediasAfter = QStringList{QStringLiteral("rapport:doc.txt")};
    } else if (name == QLatin1String("a large node")) {
        x.attrs = rowsOf(manyRowTexts(2100));
        x.body = R"({"name":"k1050","value":"api"})";
        x.analyst = [](QDialog *editor) {
            removeRow(editor, 3);
            addRow(editor, QStringLiteral("ajout"), QStringLiteral("1"));
        };
        x.rows = manyRowTexts(2100);
        x.rows[1050] = QStringLiteral("k1050=api");
        x.rows.removeAt(3);
        x.rows << QStringLiteral("ajout=1");
    } else if (name == QLatin1String("a row added back")) {
        x.attrs = rowsOf({QStringLiteral("x=1"), QStringLiteral("w=1"), QStringLiteral("status=open")});
        x.body = R"({"name":"status","value":"closed"})";
        x.analyst = [](QDialog *editor) {
            setValue(editor, 2, QStringLiteral("closed"));
            addRow(editor, QStringLiteral("status"), QStringLiteral("open"));
        };
        x.rows = QStringList{QStringLiteral("x=1"), QStringLiteral("w=1"), QStringLiteral("status=closed"),
                             QStringLiteral("status=open")};
    } else if (name == QLatin1String("an edit made again after a task")) {
        x.task = true;
        // A key with blanks, as a paste keeps it; the editor gives it back trimmed.
        x.attrs = rowsOf({QStringLiteral("k="), QStringLiteral(" k =3"), QStringLiteral("w=1")});
        x.method = "PUT";
        x.path = QStringLiteral("/api/node?db=alpha&id=n1");
        x.body = R"({"label":"api"})";
        x.analyst = [](QDialog *editor) { removeRow(editor, 0); };
        x.rows = QStringList{QStringLiteral("k=3"), QStringLiteral("w=1")};
        x.label = QStringLiteral("api");
    } else if (name == QLatin1String("equal texts on other rows")) {
        x.attrs = rowsOf({QStringLiteral("port=443"), QStringLiteral("port=80")});
        x.body = R"({"name":"port","value":"8443"})";
        x.analyst = [](QDialog *editor) {
            setKey(editor, 0, QStringLiteral("old_port"));
            setValue(editor, 1, QStringLiteral("443"));
        };
        x.rows = QStringList{QStringLiteral("old_port=8443"), QStringLiteral("port=443")};
    } else if (name == QLatin1String("a relation's map")) {
        x.relation = true;
        x.attrs = rowsOf({QStringLiteral("a=1")});
        x.path = QStringLiteral("/api/edge/attribute?db=alpha&id=e1");
        x.body = R"({"name":"x","value":"api"})";
        x.analyst = [](QDialog *editor) { addRow(editor, QStringLiteral("x"), QStringLiteral("mine")); };
        x.rows = QStringList{QStringLiteral("a=1"), QStringLiteral("x=api"), QStringLiteral("x=mine")};
        x.map = QStringLiteral("a=1,x=api");
    } else if (name.startsWith(QLatin1String("a pair the API repeated, then edited"))) {
        // The API gives the first k the second one's value: the project keeps the pair once, and
        // so does the tab the editor opens on.
        x.relation = name.endsWith(QLatin1String("(relation)"));
        const QString route = x.relation ? QStringLiteral("/api/edge/attribute?db=alpha&id=e1")
                                         : QStringLiteral("/api/node/attribute?db=alpha&id=n1");
        x.attrs = rowsOf({QStringLiteral("k=1"), QStringLiteral("k=2"), QStringLiteral("w=x")});
        x.earlier = {{route, R"({"name":"k","value":"2"})"}};
        x.path = route;
        x.body = R"({"name":"w","value":"api"})";
        x.analyst = [](QDialog *editor) { setValue(editor, lastRowOf(editor, QStringLiteral("k")), QStringLiteral("3")); };
        x.rows = QStringList{QStringLiteral("k=3"), QStringLiteral("w=api")};
        x.map = QStringLiteral("k=3,w=api");
    } else if (name.startsWith(QLatin1String("a row the API made repeat while the editor changed it"))) {
        // The project keeps the first k alone; the analyst's change of the second stays.
        x.relation = name.endsWith(QLatin1String("(relation)"));
        x.path = x.relation ? QStringLiteral("/api/edge/attribute?db=alpha&id=e1")
                            : QStringLiteral("/api/node/attribute?db=alpha&id=n1");
        x.attrs = rowsOf({QStringLiteral("k=1"), QStringLiteral("k=2"), QStringLiteral("w=x")});
        x.body = R"({"name":"k","value":"2"})";
        x.meanwhile = {{x.path, R"({"name":"w","value":"api"})"}};
        x.analyst = [](QDialog *editor) { setValue(editor, 1, QStringLiteral("3")); };
        x.rows = QStringList{QStringLiteral("k=2"), QStringLiteral("k=3"), QStringLiteral("w=api")};
        x.map = QStringLiteral("k=2,w=api");
    } else if (name.startsWith(QLatin1String("a row the API set to its twin's pair, then"))) {
        // The project keeps the first k alone; its twin comes back when the analyst removes or
        // changes that row.
        x.relation = name.endsWith(QLatin1String("(relation)"));
        x.path = x.relation ? QStringLiteral("/api/edge/attribute?db=alpha&id=e1")
                            : QStringLiteral("/api/node/attribute?db=alpha&id=n1");
        x.attrs = rowsOf({QStringLiteral("k=1"), QStringLiteral("k=2"), QStringLiteral("w=x")});
        x.body = R"({"name":"k","value":"2"})";
        if (name.contains(QLatin1String("removed"))) {
            x.analyst = [](QDialog *editor) { removeRow(editor, 0); };
            x.rows = QStringList{QStringLiteral("k=2"), QStringLiteral("w=x")};
            x.map = QStringLiteral("k=2,w=x");
        } else {
            x.analyst = [](QDialog *editor) { setValue(editor, 0, QStringLiteral("5")); };
            x.rows = QStringList{QStringLiteral("k=5"), QStringLiteral("k=2"), QStringLiteral("w=x")};
            x.map = QStringLiteral("k=5,w=x");
        }
    } else if (name == QLatin1String("a REST change landing after an edit")) {
        // Held behind the task, the change names the file's row, which the analyst renamed.
        x.task = true;
        x.attrs = rowsOf({QStringLiteral("status=open")});
        x.body = R"({"name":"status","value":"api"})";
        x.analyst = [](QDialog *editor) {
            setKey(editor, 0, QStringLiteral("etat"));
            addRow(editor, QStringLiteral("status"), QStringLiteral("mine"));
        };
        x.rows = QStringList{QStringLiteral("etat=api"), QStringLiteral("status=mine")};
    }
    return x;
}

// Opens the editor of the example's record on the canvas (a double click on n1, or on e1 between
// n0 and n1), under a task when the example says so; `whileOpen` answers the editor's dialogs.
void openEditorOf(QueueBench &b, const RowExample &x, const std::function<int(QDialog *)> &whileOpen)
{
    TabContext *tab = b.tab();
    std::unique_ptr<ComponentUtils::ComponentProgressDialog> task;
    if (x.task)
        task = b.holdByATask();
    b.otherDialog = whileOpen;
    const QPointF n1At = tab->scene->nodeItem(QStringLiteral("n1"))->sceneBoundingRect().center();
    const QPointF n0At = tab->scene->nodeItem(QStringLiteral("n0"))->sceneBoundingRect().center();
    doubleClickScene(*tab->scene, x.relation ? (n0At + n1At) / 2 : n1At);
    b.otherDialog = {};
    task.reset();
}

} // namespace

class TestOutsideQueue : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void nothingLandsUntilTheTabIsFree_data();
    void nothingLandsUntilTheTabIsFree();
    void aRealMenuKeepsItsItemsWhileAChangeWaits();
    void aLoadTakesTheChangesMadeMeanwhile();
    void editorsMergeWhatCameWhileTheyWereOpen_data();
    void editorsMergeWhatCameWhileTheyWereOpen();
    void anEditDuringATaskStaysAfterWhatItHeld();
    void aRelationNeverEndsOnADeletedNode_data();
    void aRelationNeverEndsOnADeletedNode();
    void theMediaEditorKeepsEveryMedia_data();
    void theMediaEditorKeepsEveryMedia();
    void aLaterCommandStaysAfterAnEarlierEditMadeAgain();
    void rowsKeepWhoTheyAreThroughAnEdit_data();
    void rowsKeepWhoTheyAreThroughAnEdit();
};

void TestOutsideQueue::cleanup()
{
    ComponentUtils::setConfig(QJsonObject());
}

void TestOutsideQueue::nothingLandsUntilTheTabIsFree_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("holder");
    for (const char *source : {"REST change", "script reload", "assistant change offered", "assistant change accepted"}) {
        for (const char *holder : {"task", "modal dialog", "menu", "editor", "drag"})
            QTest::addRow("%s, %s", source, holder) << QString::fromLatin1(source) << QString::fromLatin1(holder);
    }
}

// While the tab is held, the source arrives and a REST change of n1's label comes after it;
// "Enregistrer" is chosen meanwhile. Nothing lands while the tab is held; once it is free
// everything lands in the order it came, and the saved file keeps all of it.
void TestOutsideQueue::nothingLandsUntilTheTabIsFree()
{
    QFETCH(QString, source);
    QFETCH(QString, holder);
    QueueBench b;
    TabContext *tab = b.tab();
    const bool reload = source == QLatin1String("script reload");
    // A tab the hold changed (moved, laid out, edited) is reloaded when the analyst says so.
    b.yes = true;
    if (reload) {
        QVERIFY2(!realPython().isEmpty(), "python3 is needed (scripts/setup.sh installs it)");
        QVERIFY(b.startScript());
    }
    const QPointF n0Before = tab->graph.nodes.value(QStringLiteral("n0")).pos;

    bool landedWhileHeld = true;
    QString fileLabelAfterSave;
    bool fileKeptTheScript = false;
    const bool held = holdTab(b, holder, [&] {
        if (source == QLatin1String("REST change")) {
            QCOMPARE(b.put(QStringLiteral("node?db=alpha&id=n1"), R"({"label":"rest","type":"T"})"), 200);
        } else if (reload) {
            go(b.folder, 1);
            QTRY_VERIFY_WITH_TIMEOUT(runEnded(b.run), kScriptTimeoutMs);
        } else if (source == QLatin1String("assistant change offered")) {
            b.askWithDelayedReply(0);
            QTRY_VERIFY_WITH_TIMEOUT(!b.chat().isBusy(), 10000);
        } else {
            b.window.askUserToApplyChangesFromAi(tab, proposedChanges());
            QCOMPARE(b.offered, 1);
        }
        QCOMPARE(b.put(QStringLiteral("node?db=alpha&id=n1"), R"({"label":"dernier"})"), 200);
        QTest::qWait(400); // the queue's timer runs meanwhile
        landedWhileHeld = b.n1().label != QLatin1String("a1") || tab->graph.nodes.contains(QStringLiteral("S"))
                          || tab->graph.nodes.contains(QStringLiteral("ia"))
                          || (source == QLatin1String("assistant change offered") && b.offered > 0);
        b.window.saveProject();
        const Graph stored = loadTestProject(b.alpha);
        fileLabelAfterSave = stored.nodes.value(QStringLiteral("n1")).label;
        fileKeptTheScript = stored.nodes.contains(QStringLiteral("S"));
    });
    QVERIFY(held);
    QVERIFY(!landedWhileHeld);
    // The save landed what it could first, or was refused: the file lost nothing.
    QCOMPARE(fileLabelAfterSave, QStringLiteral("dernier"));
    QCOMPARE(fileKeptTheScript, reload);
    // A refused save says what waits, and what holds the tab until it lands.
    const QString refusal = saveRefusal(source, holder);
    const QStringList refusals = b.boxTexts.filter(QStringLiteral("Enregistrez de nouveau"));
    QVERIFY2(refusal.isEmpty() ? refusals.isEmpty() : refusals == QStringList{refusal},
             qPrintable(b.boxTexts.join(QLatin1Char('|'))));

    QTRY_VERIFY_WITH_TIMEOUT(outsideSettled(b.window), 10000);
    if (source == QLatin1String("assistant change offered"))
        QCOMPARE(b.offeredDuringTask, 0);
    // In arrival order: the later REST label wins over the source's, but for an offer, which
    // the analyst accepted after it came.
    if (source == QLatin1String("REST change")) {
        QCOMPARE(b.n1().label, QStringLiteral("dernier"));
        QCOMPARE(b.n1().type, QStringLiteral("T"));
    } else if (reload) {
        QCOMPARE(b.n1().label, QStringLiteral("dernier"));
        QCOMPARE(b.n1().type, QStringLiteral("S"));
        QVERIFY(tab->graph.nodes.contains(QStringLiteral("S")));
        QVERIFY(tab->scene->nodeItem(QStringLiteral("S")));
    } else {
        QCOMPARE(b.offered, 1);
        QCOMPARE(b.n1().label, source == QLatin1String("assistant change offered") ? QStringLiteral("changé")
                                                                                 : QStringLiteral("dernier"));
        QVERIFY(tab->scene->nodeItem(QStringLiteral("ia")));
    }
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n1"))->node().label, b.n1().label);
    if (holder == QLatin1String("drag") && !reload) {
        // The drag went to its end: 90 pixels to the right, in the tab and in the file.
        const QPointF moved = tab->graph.nodes.value(QStringLiteral("n0")).pos;
        const double scale = tab->view->transform().m11();
        QVERIFY2(qAbs(moved.x() - n0Before.x() - 90 / scale) < 1.5 / scale && qAbs(moved.y() - n0Before.y()) < 1.5 / scale,
                 qPrintable(QStringLiteral("%1,%2").arg(moved.x()).arg(moved.y())));
    }
    b.window.saveProject();
    const Graph stored = loadTestProject(b.alpha);
    QCOMPARE(sortedIds(stored), sortedIds(tab->graph));
    for (const Node &n : std::as_const(tab->graph.nodes)) {
        QCOMPARE(stored.nodes.value(n.id).label, n.label);
        QCOMPARE(stored.nodes.value(n.id).pos, n.pos);
    }
}

// A REST change arrives while a node's real context menu is open: the scene keeps its items, so
// the entry chosen then acts on the item the menu was opened on, and the change lands after.
void TestOutsideQueue::aRealMenuKeepsItsItemsWhileAChangeWaits()
{
    QueueBench b;
    TabContext *tab = b.tab();
    const QPointF n1 = tab->scene->nodeItem(QStringLiteral("n1"))->sceneBoundingRect().center();
    bool heldWhileOpen = false;
    bool chose = false;
    // The menu runs its own event loop: the test acts from a timer once it shows.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        const int status = b.put(QStringLiteral("node?db=alpha&id=n1"), R"({"label":"rest"})");
        QTest::qWait(400);
        heldWhileOpen = status == 200 && b.n1().label == QLatin1String("a1");
        for (QAction *a : menu->actions()) {
            if (a->text() == QStringLiteral("Ancrer le nœud")) {
                menu->setActiveAction(a);
                chose = true;
            }
        }
        QTest::keyClick(menu, Qt::Key_Return);
        if (QApplication::activePopupWidget() == menu)
            menu->close();
    });
    poll.start();
    sendSceneContextMenu(*tab->scene, n1, QPoint(100, 100));
    QVERIFY(chose);
    QVERIFY(heldWhileOpen);
    QTRY_VERIFY(outsideSettled(b.window));
    QCOMPARE(b.n1().label, QStringLiteral("rest"));
    QVERIFY(b.n1().anchored);
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n1"))->node().label, QStringLiteral("rest"));
}

// Tab 1 shows "beta", tab 2 loads it; a REST change of beta is written once the load has read the
// file, while its window still lets events through: it reaches tab 2 too, and its save keeps it.
void TestOutsideQueue::aLoadTakesTheChangesMadeMeanwhile()
{
    QueueBench b;
    TabContext *first = b.tab();
    QVERIFY(b.window.openInvestigationIntoTab(first, b.beta));
    b.window.addNewTab();
    TabContext *second = b.tab();
    QVERIFY(second != first);
    int status = 0;
    QTimer poll;
    {
        LongTaskWatch watch(false);
        watch.onShow = [&](ComponentUtils::ComponentProgressDialog *dialog) {
            QObject::connect(&poll, &QTimer::timeout, [&, dialog] {
                if (status || !dialog->statusLabel->text().startsWith(QStringLiteral("Effacement")))
                    return;
                status = b.put(QStringLiteral("node?db=beta&id=n1"), R"({"label":"pendant le chargement"})");
            });
            poll.start(0);
        };
        b.window.setLayoutProgressDelay(0);
        QVERIFY(b.window.openInvestigationIntoTab(second, b.beta));
        b.window.setLayoutProgressDelay(60000);
    }
    poll.stop();
    QCOMPARE(status, 200);
    QTRY_VERIFY(outsideSettled(b.window));
    for (TabContext *tab : {first, second})
        QCOMPARE(tab->graph.nodes.value(QStringLiteral("n1")).label, QStringLiteral("pendant le chargement"));
    QVERIFY(!MainWindow::hasUnsavedChanges(second));
    b.window.saveProject();
    QCOMPARE(loadTestProject(b.beta).nodes.value(QStringLiteral("n1")).label, QStringLiteral("pendant le chargement"));
}

void TestOutsideQueue::editorsMergeWhatCameWhileTheyWereOpen_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("change");
    for (const char *editor : {"node", "relation", "attributes", "media"}) {
        for (const char *change : {"same field", "another field", "list items", "record deleted"})
            QTest::addRow("%s editor, %s", editor, change) << QString::fromLatin1(editor) << QString::fromLatin1(change);
    }
}

// n1 (attribute k = v, media "doc") and its relation e1 are edited on the canvas; while the editor
// is open the REST API changes the same field, another one, the lists, or deletes the record; the
// analyst then changes one field or list item and accepts. What both wrote stays (the analyst's
// value on the field both changed), a deleted record stays deleted, and the saved file agrees.
void TestOutsideQueue::editorsMergeWhatCameWhileTheyWereOpen()
{
    QFETCH(QString, editor);
    QFETCH(QString, change);
    QueueBench b;
    TabContext *tab = b.tab();
    const QString doc = QDir(b.dir.path()).filePath(QStringLiteral("doc.txt"));
    writeTestFile(doc, "document");
    {
        Node &n1 = tab->graph.nodes[QStringLiteral("n1")];
        n1.attrs = {Attribute{QStringLiteral("k1"), QStringLiteral("k"), QStringLiteral("v")}};
        Media m;
        m.name = QStringLiteral("doc");
        m.file = doc;
        m.description = QStringLiteral("d0");
        n1.medias = {m};
        b.window.connectSceneItems(tab);
        b.window.saveProject();
    }
    const bool relation = editor == QLatin1String("relation");
    const bool deleted = change == QLatin1String("record deleted");
    const QString record = relation ? QStringLiteral("edge?db=alpha&id=e1") : QStringLiteral("node?db=alpha&id=n1");

    const auto restChanges = [&] {
        if (deleted) {
            QCOMPARE(b.call("DELETE", QStringLiteral("/api/") + record).status, 200);
        } else if (editor == QLatin1String("media")) {
            // A new upload of "doc" replaces its file and its description; another media comes.
            const QString name = change == QLatin1String("list items") ? QStringLiteral("up") : QStringLiteral("doc");
            QCOMPARE(b.call("POST", QStringLiteral("/api/node/media?db=alpha&id=n1&filename=f.txt&desc=api&name=") + name,
                            "octets")
                         .status,
                     200);
        } else if (change == QLatin1String("list items")) {
            QCOMPARE(b.call("POST", QStringLiteral("/api/%1/attribute?db=alpha&id=%2")
                                        .arg(relation ? QStringLiteral("edge") : QStringLiteral("node"),
                                             relation ? QStringLiteral("e1") : QStringLiteral("n1")),
                            R"({"name":"y","value":"1"})")
                         .status,
                     200);
            if (editor == QLatin1String("node"))
                QCOMPARE(b.call("POST", QStringLiteral("/api/node/media?db=alpha&id=n1&filename=f.txt&name=up"), "octets").status,
                         200);
        } else if (editor == QLatin1String("attributes")) {
            if (change == QLatin1String("same field"))
                QCOMPARE(b.call("POST", QStringLiteral("/api/node/attribute?db=alpha&id=n1"), R"({"name":"k","value":"api"})").status,
                         200);
            else
                QCOMPARE(b.put(record, R"({"label":"api"})"), 200);
        } else if (change == QLatin1String("same field")) {
            QCOMPARE(b.put(record, R"({"label":"api"})"), 200);
        } else if (relation) {
            QCOMPARE(b.put(record, R"({"type":"API"})"), 200);
        } else {
            // Moved and anchored: the editor's write-back moves it nowhere else.
            QCOMPARE(b.put(record, R"({"type":"API","pos":{"x":500,"y":600},"anchored":true})"), 200);
        }
        QTest::qWait(400);
    };
    bool heldWhileOpen = false;
    const auto whileOpen = [&](QDialog *d) {
        restChanges();
        heldWhileOpen = tab->graph.nodes.value(QStringLiteral("n1")).label == QLatin1String("a1")
                        && tab->graph.edges.contains(QStringLiteral("e1"))
                        && tab->graph.nodes.value(QStringLiteral("n1")).medias.size() == 1;
        const bool list = change == QLatin1String("list items");
        if (qobject_cast<NodeEditDialog *>(d)) {
            if (list) {
                namedChild<AttributeTableWidget>(d, "attrTable")->addAttributeRow(QStringLiteral("z"), QStringLiteral("2"));
                auto *medias = namedChild<QTableWidget>(d, "mediaTable");
                medias->selectRow(0);
                namedChild<QPushButton>(d, "delMediaButton")->click();
            } else {
                namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("analyste"));
            }
        } else if (qobject_cast<EdgeEditDialog *>(d)) {
            if (list)
                namedChild<AttributeTableWidget>(d, "attrTable")->addAttributeRow(QStringLiteral("z"), QStringLiteral("2"));
            else
                namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("analyste"));
        } else if (auto *attrs = qobject_cast<NodeAttributesDialog *>(d)) {
            if (list)
                attrs->node.attrs = {Attribute{QStringLiteral("z1"), QStringLiteral("z"), QStringLiteral("2")}};
            else
                attrs->node.attrs[0].value = QStringLiteral("analyste");
            return int(QDialog::Accepted);
        } else if (qobject_cast<MediaEditDialog *>(d)) {
            if (change == QLatin1String("another field"))
                namedChild<QLineEdit>(d, "tagsEdit")->setText(QStringLiteral("analyste"));
            else
                namedChild<QTextEdit>(d, "descriptionEdit")->setPlainText(QStringLiteral("analyste"));
        } else {
            return int(QDialog::Rejected);
        }
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    b.otherDialog = whileOpen;
    MenuAnswers menus;
    const QPointF n1At = tab->scene->nodeItem(QStringLiteral("n1"))->sceneBoundingRect().center();
    if (editor == QLatin1String("node")) {
        doubleClickScene(*tab->scene, n1At);
    } else if (relation) {
        const QPointF n0At = tab->scene->nodeItem(QStringLiteral("n0"))->sceneBoundingRect().center();
        doubleClickScene(*tab->scene, (n0At + n1At) / 2);
    } else {
        menus.choice = editor == QLatin1String("attributes") ? QStringLiteral("Lister les attributs…")
                                                             : QStringLiteral("Médias/doc/Éditer la fiche");
        sendSceneContextMenu(*tab->scene, n1At, QPoint());
        QVERIFY(!menus.choiceUnavailable);
    }
    QVERIFY(heldWhileOpen);
    QTRY_VERIFY(outsideSettled(b.window));

    const Graph &g = tab->graph;
    if (deleted) {
        QVERIFY(relation ? !g.edges.contains(QStringLiteral("e1")) : !g.nodes.contains(QStringLiteral("n1")));
        QVERIFY2(b.window.statusBar()->currentMessage().contains(QStringLiteral("pendant son édition")),
                 qPrintable(b.window.statusBar()->currentMessage()));
    } else if (relation) {
        const Edge e1 = g.edges.value(QStringLiteral("e1"));
        if (change == QLatin1String("list items")) {
            QStringList keys;
            for (const Attribute &a : e1.attrs)
                keys << a.key;
            QCOMPARE(keys, (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
            QVERIFY(e1.attrMap.contains(QStringLiteral("y")) && e1.attrMap.contains(QStringLiteral("z")));
        } else {
            QCOMPARE(e1.label, QStringLiteral("analyste"));
            if (change == QLatin1String("another field"))
                QCOMPARE(e1.type, QStringLiteral("API"));
        }
    } else {
        const Node n1 = g.nodes.value(QStringLiteral("n1"));
        QStringList attrs;
        for (const Attribute &a : n1.attrs)
            attrs << a.key + QLatin1Char('=') + a.value;
        QStringList medias;
        for (const Media &m : n1.medias)
            medias << m.name + QLatin1Char(':') + m.description + QLatin1Char(':') + m.tags;
        // The canvas shows what the tab holds.
        const Node shown = tab->scene->nodeItem(QStringLiteral("n1"))->node();
        QVERIFY(sameAttributeTexts(shown.attrs, n1.attrs));
        QCOMPARE(shown.medias.size(), n1.medias.size());
        QCOMPARE(shown.label, n1.label);
        if (editor == QLatin1String("node")) {
            if (change == QLatin1String("list items")) {
                QCOMPARE(attrs, (QStringList{QStringLiteral("k=v"), QStringLiteral("y=1"), QStringLiteral("z=2")}));
                QCOMPARE(medias, QStringList{QStringLiteral("up::")});
            } else {
                QCOMPARE(n1.label, QStringLiteral("analyste"));
                if (change == QLatin1String("another field")) {
                    QCOMPARE(n1.type, QStringLiteral("API"));
                    QCOMPARE(n1.pos, QPointF(500, 600));
                    QVERIFY(n1.anchored);
                    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n1"))->pos(), QPointF(500, 600));
                }
            }
        } else if (editor == QLatin1String("attributes")) {
            if (change == QLatin1String("list items")) {
                QCOMPARE(attrs, (QStringList{QStringLiteral("y=1"), QStringLiteral("z=2")}));
            } else {
                QCOMPARE(attrs, QStringList{QStringLiteral("k=analyste")});
                QCOMPARE(n1.label, change == QLatin1String("another field") ? QStringLiteral("api") : QStringLiteral("a1"));
            }
        } else {
            // The upload's file and the analyst's fields: "doc" keeps its place among the medias.
            if (change == QLatin1String("list items"))
                QCOMPARE(medias, (QStringList{QStringLiteral("doc:analyste:"), QStringLiteral("up:api:")}));
            else if (change == QLatin1String("another field"))
                QCOMPARE(medias, QStringList{QStringLiteral("doc:api:analyste")});
            else
                QCOMPARE(medias, QStringList{QStringLiteral("doc:analyste:")});
            if (change != QLatin1String("list items"))
                QVERIFY(n1.medias.value(0).file != doc);
        }
    }
    b.window.saveProject();
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    const Graph stored = loadTestProject(b.alpha);
    QCOMPARE(sortedIds(stored), sortedIds(g));
    QCOMPARE(stored.edges.contains(QStringLiteral("e1")), g.edges.contains(QStringLiteral("e1")));
    if (g.nodes.contains(QStringLiteral("n1"))) {
        QCOMPARE(stored.nodes.value(QStringLiteral("n1")).label, g.nodes.value(QStringLiteral("n1")).label);
        QCOMPARE(stored.nodes.value(QStringLiteral("n1")).attrs.size(), g.nodes.value(QStringLiteral("n1")).attrs.size());
        QCOMPARE(stored.nodes.value(QStringLiteral("n1")).medias.size(), g.nodes.value(QStringLiteral("n1")).medias.size());
    }
}

// The node editor accepted while a task holds the tab: the REST change that came while it was
// open waits behind the task; the analyst's label, written at once, is written again after it.
void TestOutsideQueue::anEditDuringATaskStaysAfterWhatItHeld()
{
    QueueBench b;
    auto task = b.holdByATask();
    int status = 0;
    b.otherDialog = [&](QDialog *d) {
        status = b.put(QStringLiteral("node?db=alpha&id=n1"), R"({"label":"api","type":"API"})");
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("analyste"));
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    b.select(QStringLiteral("n1"));
    b.window.editSelectedNode();
    QCOMPARE(status, 200);
    QCOMPARE(b.n1().label, QStringLiteral("analyste"));
    QVERIFY(b.n1().type != QLatin1String("API"));
    QTest::qWait(400);
    QVERIFY(b.n1().type != QLatin1String("API"));

    task.reset();
    QTRY_VERIFY(outsideSettled(b.window));
    QCOMPARE(b.n1().label, QStringLiteral("analyste"));
    QCOMPARE(b.n1().type, QStringLiteral("API"));
    b.window.saveProject();
    const Node stored = loadTestProject(b.alpha).nodes.value(QStringLiteral("n1"));
    QCOMPARE(stored.label, QStringLiteral("analyste"));
    QCOMPARE(stored.type, QStringLiteral("API"));
}

void TestOutsideQueue::aRelationNeverEndsOnADeletedNode_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("double click on the canvas") << "canvas";
    QTest::newRow("Edition menu") << "menu";
    QTest::newRow("relation list") << "list";
}

// The analyst moves e1's destination to n2 in the relation editor while the REST API deletes n2:
// the edit is not applied, one status line says why, and no relation of the tab or of the file
// names a missing node.
void TestOutsideQueue::aRelationNeverEndsOnADeletedNode()
{
    QFETCH(QString, opener);
    QueueBench b(3);
    TabContext *tab = b.tab();
    int status = 0;
    b.otherDialog = [&](QDialog *d) {
        if (!qobject_cast<EdgeEditDialog *>(d))
            return int(QDialog::Rejected);
        status = b.call("DELETE", QStringLiteral("/api/node?db=alpha&id=n2")).status;
        QTest::qWait(400);
        auto *destination = namedChild<QComboBox>(d, "destinationCombo");
        destination->setCurrentIndex(destination->findData(QStringLiteral("n2")));
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("analyste"));
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    if (opener == QLatin1String("canvas")) {
        const QPointF n0At = tab->scene->nodeItem(QStringLiteral("n0"))->sceneBoundingRect().center();
        const QPointF n1At = tab->scene->nodeItem(QStringLiteral("n1"))->sceneBoundingRect().center();
        doubleClickScene(*tab->scene, (n0At + n1At) / 2);
    } else if (opener == QLatin1String("menu")) {
        tab->scene->clearSelection();
        tab->scene->edgeItem(QStringLiteral("e1"))->setSelected(true);
        b.window.editSelectedEdge();
    } else {
        auto *list = qobject_cast<EdgesListDialog *>(b.window.openEdgesList(tab));
        QVERIFY(list);
        auto *table = namedChild<QTableWidget>(list, "table");
        int row = 0;
        while (row < table->rowCount() && table->item(row, 1)->text() != QLatin1String("e1"))
            ++row;
        list->onCellDoubleClicked(row, 1);
    }
    QCOMPARE(status, 200);
    QTRY_VERIFY(outsideSettled(b.window));

    const auto endsExist = [](const Graph &g) {
        return std::all_of(g.edges.cbegin(), g.edges.cend(),
                           [&g](const Edge &e) { return g.nodes.contains(e.src) && g.nodes.contains(e.dst); });
    };
    QVERIFY(!tab->graph.nodes.contains(QStringLiteral("n2")));
    QCOMPARE(tab->graph.edges.value(QStringLiteral("e1")).dst, QStringLiteral("n1"));
    QVERIFY(tab->graph.edges.value(QStringLiteral("e1")).label != QLatin1String("analyste"));
    QVERIFY(endsExist(tab->graph));
    const QString line = b.window.statusBar()->currentMessage();
    QVERIFY2(line.contains(QStringLiteral("« n2 »")) && line.contains(QStringLiteral("n’existe plus")), qPrintable(line));
    b.window.saveProject();
    const Graph stored = loadTestProject(b.alpha);
    QCOMPARE(stored.edges.value(QStringLiteral("e1")).dst, QStringLiteral("n1"));
    QVERIFY(endsExist(stored));
}

void TestOutsideQueue::theMediaEditorKeepsEveryMedia_data()
{
    QTest::addColumn<QString>("upload");
    QTest::addColumn<QString>("rename");
    QTest::addColumn<QStringList>("medias");
    QTest::addColumn<QString>("line");
    // Names compare without case for an upload: "IMG" replaces "img", which stays the same media
    // (moved last): the analyst's description goes into it.
    QTest::newRow("IMG replaces img") << "IMG" << "" << QStringList{"doc:d", "IMG:analyste"} << "";
    QTest::newRow("another media uploaded") << "up" << "" << QStringList{"img:analyste", "doc:d", "up:api"} << "";
    QTest::newRow("renamed onto an existing name") << "up" << "doc" << QStringList{"doc (2):analyste", "doc:d", "up:api"}
                                                   << "";
}

// n1 holds the medias img and doc; "Médias/img/Éditer la fiche" is open while the REST API uploads
// a media. No media is dropped; the status line names what is gone, and nothing when nothing is.
void TestOutsideQueue::theMediaEditorKeepsEveryMedia()
{
    QFETCH(QString, upload);
    QFETCH(QString, rename);
    QFETCH(QStringList, medias);
    QFETCH(QString, line);
    QueueBench b;
    TabContext *tab = b.tab();
    {
        Node &n1 = tab->graph.nodes[QStringLiteral("n1")];
        for (const char *name : {"img", "doc"}) {
            Media m;
            m.name = QString::fromLatin1(name);
            m.file = QDir(b.dir.path()).filePath(m.name + QStringLiteral(".txt"));
            writeTestFile(m.file, name);
            m.description = m.name.left(1);
            n1.medias.append(m);
        }
        b.window.connectSceneItems(tab);
        b.window.saveProject();
    }
    int status = 0;
    b.otherDialog = [&](QDialog *d) {
        if (!qobject_cast<MediaEditDialog *>(d))
            return int(QDialog::Rejected);
        status = b.call("POST", QStringLiteral("/api/node/media?db=alpha&id=n1&filename=f.txt&desc=api&name=") + upload,
                        "octets")
                     .status;
        QTest::qWait(400);
        namedChild<QTextEdit>(d, "descriptionEdit")->setPlainText(QStringLiteral("analyste"));
        if (!rename.isEmpty())
            namedChild<QLineEdit>(d, "nameEdit")->setText(rename);
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    b.window.statusBar()->clearMessage();
    MenuAnswers menus;
    menus.choice = QStringLiteral("Médias/img/Éditer la fiche");
    sendSceneContextMenu(*tab->scene, tab->scene->nodeItem(QStringLiteral("n1"))->sceneBoundingRect().center(), QPoint());
    QVERIFY(!menus.choiceUnavailable);
    QCOMPARE(status, 200);
    QTRY_VERIFY(outsideSettled(b.window));

    const auto named = [](const QList<Media> &list) {
        QStringList names;
        for (const Media &m : list)
            names << m.name + QLatin1Char(':') + m.description;
        return names;
    };
    QCOMPARE(named(b.n1().medias), medias);
    // The canvas shows it: the node's menu offers those medias.
    QCOMPARE(named(tab->scene->nodeItem(QStringLiteral("n1"))->node().medias), medias);
    const QString shown = b.window.statusBar()->currentMessage();
    if (line.isEmpty())
        QVERIFY2(!shown.contains(QStringLiteral("pendant son édition")), qPrintable(shown));
    else
        QVERIFY2(shown.startsWith(line), qPrintable(shown));
    b.window.saveProject();
    QCOMPARE(named(loadTestProject(b.alpha).nodes.value(QStringLiteral("n1")).medias), medias);
}

// A task holds the tab with a REST change waiting; the analyst ticks "Ancrer (immobile)" in the
// canvas node editor, then unticks "Ancrer le nœud" in the node's menu. Once the task ends, the
// REST change lands and the editor's edit is made again after it, then the menu's: n1 stays free,
// in the tab, on its item and in the file.
void TestOutsideQueue::aLaterCommandStaysAfterAnEarlierEditMadeAgain()
{
    QueueBench b;
    TabContext *tab = b.tab();
    auto task = b.holdByATask();
    int status = 0;
    b.otherDialog = [&](QDialog *d) {
        if (!qobject_cast<NodeEditDialog *>(d))
            return int(QDialog::Rejected);
        status = b.put(QStringLiteral("node?db=alpha&id=n1"), R"({"label":"api"})");
        namedChild<QCheckBox>(d, "anchoredCheck")->setChecked(true);
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    const QPointF n1At = tab->scene->nodeItem(QStringLiteral("n1"))->sceneBoundingRect().center();
    doubleClickScene(*tab->scene, n1At);
    QCOMPARE(status, 200);
    QVERIFY(b.n1().anchored);
    {
        MenuAnswers menus;
        menus.choice = QStringLiteral("Ancrer le nœud");
        sendSceneContextMenu(*tab->scene, n1At, QPoint());
        QVERIFY(!menus.choiceUnavailable);
    }
    QVERIFY(!b.n1().anchored);
    QTest::qWait(400);
    QCOMPARE(b.n1().label, QStringLiteral("a1"));

    task.reset();
    QTRY_VERIFY(outsideSettled(b.window));
    QCOMPARE(b.n1().label, QStringLiteral("api"));
    QVERIFY(!b.n1().anchored);
    QVERIFY(!tab->scene->nodeItem(QStringLiteral("n1"))->isAnchored());
    b.window.saveProject();
    const Node stored = loadTestProject(b.alpha).nodes.value(QStringLiteral("n1"));
    QCOMPARE(stored.label, QStringLiteral("api"));
    QVERIFY(!stored.anchored);
}

void TestOutsideQueue::rowsKeepWhoTheyAreThroughAnEdit_data()
{
    QTest::addColumn<QString>("example");
    for (const char *name :
         {"a media renamed while another is uploaded again", "a large node", "a row added back",
          "an edit made again after a task", "equal texts on other rows", "a relation's map",
          "a REST change landing after an edit", "a pair the API repeated, then edited",
          "a pair the API repeated, then edited (relation)", "a row the API made repeat while the editor changed it",
          "a row the API made repeat while the editor changed it (relation)",
          "a row the API set to its twin's pair, then removed in the editor",
          "a row the API set to its twin's pair, then changed in the editor",
          "a row the API set to its twin's pair, then removed in the editor (relation)"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The rows of n1 (e1) are edited on the canvas while the REST API changes the record: each row is
// known by its identity, so that what both wrote stays, in the tab, on its item and in the file.
void TestOutsideQueue::rowsKeepWhoTheyAreThroughAnEdit()
{
    QFETCH(QString, example);
    const RowExample x = rowExample(example);
    QueueBench b;
    TabContext *tab = b.tab();
    {
        Node &n1 = tab->graph.nodes[QStringLiteral("n1")];
        for (const QString &name : x.medias) {
            Media m;
            m.name = name;
            m.file = QDir(b.dir.path()).filePath(name + QStringLiteral(".txt"));
            writeTestFile(m.file, name.toUtf8());
            n1.medias.append(m);
        }
        if (x.relation) {
            Edge &e1 = tab->graph.edges[QStringLiteral("e1")];
            e1.attrs = x.attrs;
            e1.attrMap.clear();
            for (const Attribute &a : x.attrs)
                e1.attrMap.insert(a.key, a.value);
        } else {
            n1.attrs = x.attrs;
        }
        b.window.connectSceneItems(tab);
        b.window.saveProject();
    }
    for (const auto &[path, body] : x.earlier) {
        QCOMPARE(b.call("POST", path, body).status, 200);
        QTest::qWait(300);
        QTRY_VERIFY(outsideSettled(b.window));
        // Saved, the tab shows the rows its file holds.
        QVERIFY(!MainWindow::hasUnsavedChanges(tab));
        const Graph file = loadTestProject(b.alpha);
        if (x.relation)
            QCOMPARE(texts(tab->graph.edges.value(QStringLiteral("e1")).attrs),
                     texts(file.edges.value(QStringLiteral("e1")).attrs));
        else
            QCOMPARE(texts(tab->graph.nodes.value(QStringLiteral("n1")).attrs),
                     texts(file.nodes.value(QStringLiteral("n1")).attrs));
    }

    int status = 0;
    bool opened = false;
    openEditorOf(b, x, [&](QDialog *d) {
        if (qobject_cast<MediaEditDialog *>(d)) {
            namedChild<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("rapport"));
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        }
        if (!qobject_cast<NodeEditDialog *>(d) && !qobject_cast<EdgeEditDialog *>(d))
            return int(QDialog::Rejected);
        opened = true;
        status = b.call(x.method, x.path, x.body).status;
        for (const auto &[path, body] : x.meanwhile) {
            if (b.call("POST", path, body).status != 200)
                status = 0;
        }
        QTest::qWait(300);
        x.analyst(d);
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    });
    QVERIFY(opened);
    QCOMPARE(status, 200);
    QTRY_VERIFY(outsideSettled(b.window));
    // The relation item's edit reaches the window through a queued call.
    QCoreApplication::sendPostedEvents();

    const Graph stored = [&] {
        b.window.saveProject();
        return loadTestProject(b.alpha);
    }();
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    if (x.relation) {
        const Edge e1 = tab->graph.edges.value(QStringLiteral("e1"));
        QCOMPARE(texts(e1.attrs), x.rows);
        QCOMPARE(kalviotest::attributeMapText(e1.attrMap), x.map);
        QCOMPARE(texts(tab->scene->edgeItem(QStringLiteral("e1"))->edge().attrs), x.rows);
        QCOMPARE(texts(stored.edges.value(QStringLiteral("e1")).attrs), x.rows);
        QCOMPARE(kalviotest::attributeMapText(stored.edges.value(QStringLiteral("e1")).attrMap), x.map);
        return;
    }
    const Node n1 = tab->graph.nodes.value(QStringLiteral("n1"));
    QCOMPARE(texts(n1.attrs), x.rows);
    QCOMPARE(texts(n1.medias), x.mediasAfter);
    if (!x.label.isEmpty())
        QCOMPARE(n1.label, x.label);
    const Node shown = tab->scene->nodeItem(QStringLiteral("n1"))->node();
    QCOMPARE(texts(shown.attrs), x.rows);
    QCOMPARE(texts(shown.medias), x.mediasAfter);
    QCOMPARE(texts(stored.nodes.value(QStringLiteral("n1")).attrs), x.rows);
    QCOMPARE(texts(stored.nodes.value(QStringLiteral("n1")).medias), x.mediasAfter);
    // The tab and its file know each row by the same id.
    QStringList ids;
    for (const Attribute &a : n1.attrs)
        ids << a.id;
    QStringList storedIds;
    for (const Attribute &a : stored.nodes.value(QStringLiteral("n1")).attrs)
        storedIds << a.id;
    QCOMPARE(storedIds, ids);
}

KALVIO_TEST(TestOutsideQueue)
#include "tst_outsidequeue.moc"

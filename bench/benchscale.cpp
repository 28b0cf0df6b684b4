#include "benchregistry.h"

#include "app/mainwindow.h"
#include "app/tabcontext.h"
#include "canvas/canvaslabel.h"
#include "canvas/graphscene.h"
#include "canvas/groupshapeitem.h"
#include "canvas/graphview.h"
#include "model/csvexchange.h"
#include "model/graph.h"
#include "model/graphlayouts.h"
#include "model/sqlprojectstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>
#include <limits>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

// A large investigation as a user meets it: a laid-out graph of n nodes and 2n relations
// (labels, five types, three attributes each, half of them dated, one relation in twenty
// doubling the one before), drawn, laid out and imported from CSV, each against the bare
// work Qt or a plain loop does for the same number of shapes, positions or fields.
namespace {

const char *const kTypes[] = {"IP", "FQDN", "AS", "CIDR", "MALWARE"};

Graph scaleGraph(int n)
{
    Graph g;
    QRandomGenerator rng(42);
    const int side = qMax(1, int(std::sqrt(double(n))));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    g.nodes.reserve(n);
    for (int i = 0; i < n; ++i) {
        Node node;
        node.id = QStringLiteral("n%1").arg(i);
        node.label = QStringLiteral("Nœud %1").arg(i);
        node.type = QString::fromLatin1(kTypes[i % 5]);
        node.pos = QPointF((i % side) * 80.0, (i / side) * 80.0);
        node.attrs = {{QString(), QStringLiteral("ip"),
                       QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255)},
                      {QString(), QStringLiteral("asn"), QStringLiteral("AS%1").arg(i % 5000)},
                      {QString(), QStringLiteral("pays"), i % 2 ? QStringLiteral("FR") : QStringLiteral("DE")}};
        if (i % 2 == 0)
            node.validity.start = start.addSecs(qint64(i) * 600);
        g.nodes.insert(node.id, node);
    }
    // Relations join nodes at most three rows and columns apart, as after a layout.
    g.edges.reserve(2 * n);
    int a = 0, b = 1;
    for (int k = 0; k < 2 * n; ++k) {
        if (k % 20 != 19) {
            a = k / 2;
            const int dr = int(rng.bounded(7)) - 3;
            const int dc = int(rng.bounded(7)) - 3;
            b = qBound(0, a + dr * side + dc, n - 1);
            if (b == a)
                b = (a + 1) % n;
        }
        Edge e;
        e.id = QStringLiteral("e%1").arg(k);
        e.src = QStringLiteral("n%1").arg(a);
        e.dst = QStringLiteral("n%1").arg(b);
        e.label = QStringLiteral("lien %1").arg(k);
        e.direction = EdgeDirection(k % 4);
        e.attrs = {{QString(), QStringLiteral("port"), QString::number(k % 65536)},
                   {QString(), QStringLiteral("proto"), k % 3 ? QStringLiteral("tcp") : QStringLiteral("udp")},
                   {QString(), QStringLiteral("vu"), QString::number(k % 7)}};
        for (const Attribute &attr : std::as_const(e.attrs))
            e.attrMap.insert(attr.key, attr.value);
        if (k % 2 == 0)
            e.validity.start = start.addSecs(qint64(k) * 300);
        g.edges.insert(e.id, e);
    }
    return g;
}

long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QImage viewportImage(GraphView *view)
{
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

double renderViewMs(GraphView *view, QImage &image)
{
    return kalviobench::timeMs([&] { view->viewport()->render(&image); });
}

// Node centres and relation ends of a graph, for the bare painters below.
struct BareGraph
{
    std::vector<QPointF> nodes;
    std::vector<QString> nodeLabels;
    struct Line
    {
        QLineF line;
        bool dashed;
        EdgeDirection direction;
        QString label;
    };
    std::vector<Line> lines;

    explicit BareGraph(const Graph &g)
    {
        nodes.reserve(size_t(g.nodes.size()));
        nodeLabels.reserve(size_t(g.nodes.size()));
        QHash<QString, int> index;
        index.reserve(g.nodes.size());
        for (const Node &n : g.nodes) {
            index.insert(n.id, int(nodes.size()));
            nodes.push_back(n.pos);
            nodeLabels.push_back(n.label);
        }
        lines.reserve(size_t(g.edges.size()));
        for (const Edge &e : g.edges)
            lines.push_back({QLineF(nodes[size_t(index.value(e.src))], nodes[size_t(index.value(e.dst))]),
                             e.direction == EdgeDirection::None, e.direction, e.label});
    }
};

// What the overview draws below the legible scale, in as few calls: hairlines of the relations'
// colour (dashed without a direction), their heads once a few pixels long, and nodes as squares
// of their colour a couple of pixels wide. Which items meet the view is worked out in the frame,
// from the arrays, as the overview works it out from the items.
double renderBareOverviewMs(const BareGraph &g, GraphView *view, QImage &image)
{
    const QTransform transform = view->viewportTransform();
    const double scale = transform.m11();
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    const bool heads = 12.0 * scale >= 2.0;
    return kalviobench::timeMs([&] {
        QVector<QLineF> solid, dashed;
        for (const BareGraph::Line &l : g.lines) {
            if (QRectF(l.line.p1(), l.line.p2()).normalized().intersects(shown) || shown.contains(l.line.p1()))
                (l.dashed ? dashed : solid).append(l.line);
        }
        const double r = std::max(25.0, 1.0 / scale);
        QVector<QRectF> dots;
        for (const QPointF &c : g.nodes) {
            const QRectF dot(c.x() - r, c.y() - r, 2 * r, 2 * r);
            if (dot.intersects(shown))
                dots.append(dot);
        }
        QPainter p(&image);
        p.setRenderHints(view->renderHints());
        p.fillRect(image.rect(), Qt::white);
        p.setTransform(transform);
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Qt::red, 0);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawLines(solid);
        if (heads) {
            QVector<QLineF> wings;
            for (const QLineF &l : std::as_const(solid)) {
                const QLineF back = QLineF(l.p2(), l.p1());
                wings.append(QLineF(l.p2(), back.pointAt(12.0 / std::max(back.length(), 1.0))));
            }
            p.drawLines(wings);
        }
        pen.setDashPattern({std::max(3.0, 6 * 1.8 * scale), std::max(2.0, 4 * 1.8 * scale)});
        p.setPen(pen);
        p.drawLines(dashed);
        p.setPen(Qt::NoPen);
        p.setBrush(kDefaultNodeColor);
        p.drawRects(dots);
    });
}

// The items a close-up shows, each drawn as its item draws it: relations as lines 1.8 wide
// (dashed without a direction) with their arrow heads and labels, nodes as outlined circles
// with their labels; the items that meet the view are picked beforehand.
double renderBareVisibleMs(const BareGraph &g, GraphView *view, QImage &image)
{
    const QTransform transform = view->viewportTransform();
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    const QRectF nearShown = shown.adjusted(-80, -80, 80, 80);
    std::vector<const BareGraph::Line *> lines;
    for (const BareGraph::Line &l : g.lines) {
        if (QRectF(l.line.p1(), l.line.p2()).normalized().adjusted(-40, -40, 40, 40).intersects(shown))
            lines.push_back(&l);
    }
    std::vector<size_t> nodes;
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        if (nearShown.contains(g.nodes[i]))
            nodes.push_back(i);
    }
    const QFont font = CanvasLabel::font();
    const QFontMetricsF fm(font);
    auto labelRect = [&fm](const QString &text, const QPointF &centre) {
        const double w = fm.horizontalAdvance(text) + 8;
        const double h = fm.height() + 8;
        return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
    };
    return kalviobench::timeMs([&] {
        QPainter p(&image);
        p.setRenderHints(view->renderHints());
        p.fillRect(image.rect(), Qt::white);
        p.setTransform(transform);
        p.setFont(font);
        QPen pen(Qt::red, 1.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        QPen dashes = pen;
        dashes.setDashPattern({6, 4});
        for (const BareGraph::Line *l : lines) {
            const QLineF line = l->line;
            if (line.length() < 1)
                continue;
            // The route from circle to circle, as the item draws it.
            const QPointF u = (line.p2() - line.p1()) / line.length();
            const QLineF route(line.p1() + 28.5 * u, line.p2() - 28.5 * u);
            p.setPen(l->dashed ? dashes : pen);
            p.setBrush(Qt::NoBrush);
            p.drawLine(route);
            p.setPen(pen);
            p.setBrush(Qt::red);
            if (l->direction != EdgeDirection::None && l->direction != EdgeDirection::DirectedInverse) {
                const QPointF a = route.p2() - 2 * u;
                const QPointF n(-u.y(), u.x());
                const QPointF head[3] = {a, a - 10.4 * u + 6 * n, a - 10.4 * u - 6 * n};
                p.drawPolygon(head, 3);
            }
            if (l->direction == EdgeDirection::DirectedInverse || l->direction == EdgeDirection::Undirected) {
                const QPointF a = route.p1() + 2 * u;
                const QPointF n(-u.y(), u.x());
                const QPointF head[3] = {a, a + 10.4 * u + 6 * n, a + 10.4 * u - 6 * n};
                p.drawPolygon(head, 3);
            }
            p.setPen(Qt::black);
            const QPointF side(-u.y(), u.x());
            p.drawText(labelRect(l->label, route.center() + 8 * side), Qt::AlignCenter | Qt::TextSingleLine, l->label);
        }
        const QPen outline(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        for (size_t i : nodes) {
            const QPointF c = g.nodes[i];
            p.setPen(outline);
            p.setBrush(kDefaultNodeColor);
            p.drawEllipse(c, 25.0, 25.0);
            p.setPen(Qt::black);
            const QRectF r = labelRect(g.nodeLabels[i], c);
            p.drawText(r.translated(0, 29 + r.height() / 2), Qt::AlignCenter | Qt::TextSingleLine, g.nodeLabels[i]);
        }
    });
}

void ratioRow(const char *what, double ms, double bare, double goal);

// The sharp frame of the view's place, drawn in one go as it is between events.
double sharpFrameMs(GraphView *view)
{
    return kalviobench::timeMs([&] { view->renderSharpFrame(); });
}

// A zoom step and a pan step drawn from the frame, against a bare blit of an image of the
// viewport's size. The steps are taken back, so the place stays.
void interactionRows(GraphView *view, QImage &image)
{
    view->renderSharpFrame();
    view->viewport()->render(&image);
    QImage source(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::gray);
    std::vector<double> zooms, pans, blits;
    for (int i = 0; i < 9; ++i) {
        view->scale(1.15, 1.15);
        zooms.push_back(renderViewMs(view, image));
        view->scale(1 / 1.15, 1 / 1.15);
        blits.push_back(kalviobench::timeMs([&] {
            QPainter p(&image);
            p.drawImage(QPoint(0, 0), source);
        }));
    }
    // Panned where there is room for it: a view that shows the whole scene cannot pan.
    view->scale(4, 4);
    view->renderSharpFrame();
    view->viewport()->render(&image);
    pans.clear();
    for (int i = 0; i < 9; ++i) {
        QScrollBar *bar = view->horizontalScrollBar();
        bar->setValue(bar->value() + (i % 2 ? -40 : 40));
        pans.push_back(renderViewMs(view, image));
    }
    view->scale(0.25, 0.25);
    const double blit = kalviobench::median(blits);
    ratioRow("  zoom step drawn from the frame (median of 9)", kalviobench::median(zooms), blit, 3);
    ratioRow("  pan step drawn from the frame (median of 9)", kalviobench::median(pans), blit, 3);
    view->renderSharpFrame();
}

// Every row of every table of a database, each value read: what a bare reader does.
qint64 bareDatabaseRead(const QString &dbPath)
{
    qint64 values = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-bare-read"));
        db.setDatabaseName(dbPath);
        if (!db.open())
            return -1;
        const QStringList tables = db.tables();
        for (const QString &table : tables) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            while (q.next()) {
                const int columns = q.record().count();
                for (int c = 0; c < columns; ++c)
                    values += q.value(c).isNull() ? 0 : 1;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-bare-read"));
    return values;
}

struct Frames
{
    double first = 0;
    double median = 0;
};

Frames frames(const std::function<double()> &frame, int count)
{
    Frames f;
    f.first = frame();
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(frame());
    f.median = kalviobench::median(times);
    return f;
}

// A bare CSV parse: the file decoded, cut into records and fields, nothing kept.
qint64 bareParse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(file.readAll());
    qint64 fields = 0;
    QStringList row;
    QString field;
    bool quoted = false;
    for (const QChar c : text) {
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            fields += row.size();
            row.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    return fields;
}

void ratioRow(const char *what, double ms, double bare, double goal)
{
    std::printf("%-42s %9.1f ms %9.1f ms  x%5.2f  (goal x%g)\n", what, ms, bare, ms / bare, goal);
    std::fflush(stdout);
}

// Resident memory now, in KiB.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLong() * 4;
}

void runSize(int n)
{
    const long before = peakResidentKb();
    long step = residentKb();
    auto memoryStep = [&](const char *what) {
        const long now = residentKb();
        std::printf("  resident after %-28s +%7.0f bytes per node\n", what, (now - step) * 1024.0 / n);
        step = now;
    };
    MainWindow window;
    TabContext *tab = window.currentTab();
    tab->graph = scaleGraph(n);
    memoryStep("building the graph");
    const Graph reference = tab->graph;
    const BareGraph bare(reference);
    // What the window does after an import or a load: the items built and bound to it once.
    const double rebuild = kalviobench::timeMs([&] {
        window.connectSceneItems(tab);
        QCoreApplication::processEvents();
    });
    memoryStep("building and wiring the items");
    GraphView *view = window.currentView();
    window.show();
    const int frame = view->frameWidth();
    view->resize(1600 + 2 * frame, 1000 + 2 * frame);
    QCoreApplication::processEvents();
    window.fitView();
    QImage image = viewportImage(view);
    renderViewMs(view, image);
    memoryStep("the first frame");
    const long after = peakResidentKb();

    std::printf("== %d nodes, %d relations; load average %s", n, int(tab->graph.edges.size()),
                qPrintable(QString::fromLatin1([] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readLine() : QByteArray("?\n");
                }())));
    std::printf("scene rebuild and wiring                   %9.1f ms\n", rebuild);
    std::printf("peak resident memory, graph and scene      %9.0f bytes per node (goal < 4096)\n",
                (after - before) * 1024.0 / n);

    // KALVIO_SCALE_PHASES (memory, fit, zoom1, layout, csv) limits the run, for profiling one.
    const QStringList phases = qEnvironmentVariable("KALVIO_SCALE_PHASES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto phase = [&](const char *name) { return phases.isEmpty() || phases.contains(QLatin1String(name)); };

    const double fitMs = kalviobench::timeMs([&] { window.fitView(); });
    std::printf("\"Ajuster la vue\" (fit, without its frame)  %9.1f ms\n", fitMs);
    if (phase("fit")) {
    const Frames fit = frames([&] { return sharpFrameMs(view); }, 5);
    const Frames fitBare = frames([&] { return renderBareOverviewMs(bare, view, image); }, 5);
    std::printf("zoom at fit-to-view: %.4f, viewport %dx%d\n", view->transform().m11(),
                view->viewport()->width(), view->viewport()->height());
    std::printf("first frame at fit-to-view                 %9.1f ms\n", fit.first);
    ratioRow("sharp frame at fit-to-view (median of 5)", fit.median, fitBare.median, 1.6);
    interactionRows(view, image);
    }

    view->resetTransform();
    view->centerOn(tab->scene->itemsBoundingRect().center());
    QCoreApplication::processEvents();
    if (phase("zoom1")) {
        const Frames one = frames([&] { return sharpFrameMs(view); }, 5);
        const Frames oneBare = frames([&] { return renderBareVisibleMs(bare, view, image); }, 5);
        ratioRow("sharp frame at zoom 1 (median of 5)", one.median, oneBare.median, 2);
        {
            // An analyst's shape in the scene: the items the graph does not own are drawn too,
            // found without a walk of every item.
            auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 400, 300));
            shape->setPos(view->mapToScene(view->viewport()->rect().center()));
            tab->scene->addItem(shape);
            const Frames withShape = frames([&] { return sharpFrameMs(view); }, 5);
            ratioRow("  the same with a shape in the scene", withShape.median, oneBare.median, 2);
            delete shape;
            QCoreApplication::processEvents();
        }
        interactionRows(view, image);
        const long shown = peakResidentKb();
        std::printf("peak resident memory after a frame at zoom 1 %7.0f bytes per node\n",
                    (shown - before) * 1024.0 / n);
    }
    // What follows measures the scene's work alone, as the bare items have no view either.
    window.hide();
    QCoreApplication::processEvents();
    if (phase("layout")) {

    // Circle layout from the grid, against the same positions set on plain items.
    std::vector<double> command, bare;
    Graph circled = reference;
    circleLayout(circled, {});
    QGraphicsScene plain;
    plain.setItemIndexMethod(QGraphicsScene::NoIndex);
    QHash<QString, QGraphicsEllipseItem *> dots;
    std::vector<std::pair<QGraphicsLineItem *, const Edge *>> strokes;
    for (const Node &node : reference.nodes) {
        auto *dot = plain.addEllipse(-25, -25, 50, 50);
        dot->setPos(node.pos);
        dots.insert(node.id, dot);
    }
    for (const Edge &e : reference.edges)
        strokes.emplace_back(plain.addLine(QLineF(reference.nodes.value(e.src).pos,
                                                  reference.nodes.value(e.dst).pos)),
                             &e);
    QCoreApplication::processEvents();
    for (int round = 0; round < 3; ++round) {
        window.layoutGrid();
        QCoreApplication::processEvents();
        command.push_back(kalviobench::timeMs([&] {
            window.layoutCircle();
            QCoreApplication::processEvents();
        }));
        const Graph &to = round % 2 == 0 ? circled : reference;
        bare.push_back(kalviobench::timeMs([&] {
            for (auto it = dots.cbegin(); it != dots.cend(); ++it)
                it.value()->setPos(to.nodes.value(it.key()).pos);
            for (const auto &[line, e] : strokes)
                line->setLine(QLineF(to.nodes.value(e->src).pos, to.nodes.value(e->dst).pos));
            QCoreApplication::processEvents();
        }));
    }
    // The drawing's index of the items is filled again at the next picture, in one pass.
    const double refill = kalviobench::timeMs([&] { (void)tab->scene->graphItemCount(); });
    std::printf("items' index filled again after the layout %9.1f ms\n", refill);
    const double layoutOnly = kalviobench::timeMs([&] { circleLayout(circled, {}); });
    std::printf("circle layout computed alone               %9.1f ms\n", layoutOnly);
    ratioRow("circle layout applied (median of 3)", kalviobench::median(command),
             kalviobench::median(bare), 2);
    }
    if (phase("open")) {
        // A project of the graph opened into a tab of the window, until the window answers,
        // against a bare read of every row of its database.
        QTemporaryDir projects;
        const QString kept = qEnvironmentVariable("KALVIO_SCALE_PROJECT");
        const QString dbPath = kept.isEmpty() ? projects.filePath(QStringLiteral("Scale/Scale.kalvio.db")) : kept;
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
        {
            SqlProjectStore store(dbPath);
            if (!store.open() || !store.saveGraph(reference, QFileInfo(dbPath).absolutePath()))
                std::printf("could not save the project %s\n", qPrintable(dbPath));
        }
        const double bare = kalviobench::timeMs([&] { (void)bareDatabaseRead(dbPath); });
        window.addNewTab();
        TabContext *opened = window.currentTab();
        const long beforeOpen = peakResidentKb();
        const double openMs = kalviobench::timeMs([&] {
            window.openInvestigationIntoTab(opened, dbPath);
            QCoreApplication::processEvents();
        });
        ratioRow("project opened into a tab", openMs, bare, 3);
        std::printf("  peak resident memory after the open        %7.0f bytes per node\n",
                    (peakResidentKb() - beforeOpen) * 1024.0 / n);
        window.removeTabAt(window.tabWidget()->indexOf(opened->view));
        window.tabWidget()->setCurrentWidget(view);
    }
    if (phase("close")) {
        // The tab closed as the window closes it, from a window with another tab. The records
        // of a tab closed before (the "open" phase's) are freed aside first: the close is
        // measured alone, not waiting for those.
        QThreadPool::globalInstance()->waitForDone();
        window.addNewTab();
        const long beforeClose = residentKb();
        const double closeMs = kalviobench::timeMs([&] {
            window.removeTabAt(window.tabWidget()->indexOf(view));
            QCoreApplication::processEvents();
        });
        std::printf("tab close                                  %9.1f ms (goal < 1000)\n", closeMs);
        // The records are freed aside, after the window answers again.
        const double asideMs = kalviobench::timeMs([] { QThreadPool::globalInstance()->waitForDone(); });
        std::printf("  records freed aside, done after another  %9.1f ms\n", asideMs);
        std::printf("  resident memory given back               %9.0f bytes per node\n",
                    (beforeClose - residentKb()) * 1024.0 / n);
    }
    if (!phase("csv"))
        return;

    // CSV import of the same graph into an empty one, against a bare parse of the two files.
    QTemporaryDir dir;
    const QString nodesCsv = dir.filePath(QStringLiteral("nodes.csv"));
    const QString edgesCsv = dir.filePath(QStringLiteral("edges.csv"));
    double exportMs = kalviobench::timeMs([&] {
        exportNodesCsv(nodesCsv, reference, nullptr);
        exportEdgesCsv(edgesCsv, reference, nullptr);
    });
    std::vector<double> imports, parses;
    for (int round = 0; round < 3; ++round) {
        Graph imported;
        imports.push_back(kalviobench::timeMs([&] {
            importNodesCsv(nodesCsv, &imported, nullptr);
            importEdgesCsv(edgesCsv, &imported, nullptr);
        }));
        if (imported.nodes.size() != reference.nodes.size() || imported.edges.size() != reference.edges.size())
            std::printf("import lost records: %d nodes, %d relations\n", int(imported.nodes.size()),
                        int(imported.edges.size()));
        parses.push_back(kalviobench::timeMs([&] { (void)(bareParse(nodesCsv) + bareParse(edgesCsv)); }));
    }
    std::printf("CSV export of nodes and relations          %9.1f ms (%lld + %lld bytes)\n", exportMs,
                QFileInfo(nodesCsv).size(), QFileInfo(edgesCsv).size());
    ratioRow("CSV import (median of 3)", kalviobench::median(imports), kalviobench::median(parses), 3);
}

void benchScale(const QStringList &args)
{
    QList<int> sizes;
    for (const QString &a : args)
        if (a.toInt() > 0)
            sizes.append(a.toInt());
    if (sizes.size() == 1) {
        runSize(sizes.first());
        return;
    }
    if (sizes.isEmpty())
        sizes = {20000, 100000};
    // One process per size: the peak resident memory of one does not hide the other's.
    for (int n : std::as_const(sizes)) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("scale"), QString::number(n)});
        child.waitForFinished(-1);
    }
}

} // namespace

KALVIO_BENCH_CASE(scale, "[nodes...] (default: 20000 100000; one process per size)", benchScale)

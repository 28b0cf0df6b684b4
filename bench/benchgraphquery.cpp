#include "benchgraph.h"
#include "benchregistry.h"

#include "app/mainwindow.h"
#include "assistant/aiclient.h"
#include "assistant/aigraphextract.h"
#include "assistant/chataidialog.h"
#include "components/componentprogressdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

// A graph query of the assistant that reaches a whole tab (20,000 nodes by default, depth and
// node count far above the graph): the walk, the text of the result, and the longest time the
// event loop went without turning (a 5 ms timer measures it) from the query until the text is
// in the chat input and shown (and the longest without a progress window on screen); then keys
// typed at the end of the input, and Return. Goal: no stall of the window above about a second
// without a progress window.
namespace {

// The longest gap between two turns of the event loop, and the longest stretch of one during
// which no progress window was on screen (one shown in the middle of a gap covers the rest).
class StallWatch : public QObject
{
public:
    double longest = 0;
    double longestUnshown = 0;

    StallWatch()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const double gap = tick_.nsecsElapsed() / 1e6;
            longest = std::max(longest, gap);
            const double unshown = coveredFromStart_ ? 0 : shownAt_ >= 0 ? shownAt_ : gap;
            longestUnshown = std::max(longestUnshown, unshown);
            coveredFromStart_ = progressShown();
            shownAt_ = -1;
            tick_.restart();
        });
        qApp->installEventFilter(this);
    }
    ~StallWatch() override { qApp->removeEventFilter(this); }
    void start()
    {
        longest = longestUnshown = 0;
        coveredFromStart_ = progressShown();
        shownAt_ = -1;
        tick_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<ComponentUtils::ComponentProgressDialog *>(watched)
            && shownAt_ < 0)
            shownAt_ = tick_.nsecsElapsed() / 1e6;
        return false;
    }

private:
    static bool progressShown()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ComponentUtils::ComponentProgressDialog *>(w) && w->isVisible())
                return true;
        }
        return false;
    }

    QTimer timer_;
    QElapsedTimer tick_;
    bool coveredFromStart_ = false;
    double shownAt_ = -1;
};

void run(const QStringList &args)
{
    const int nodes = args.isEmpty() ? 20000 : args.first().toInt();
    MainWindow window;
    TabContext *tab = window.currentTab();
    tab->graph = syntheticGraph(nodes);
    window.onOpenAiChat();
    ChatAIDialog *chat = window.chatAiDialog();
    chat->resize(600, 500);
    QTextEdit *input = chat->findChild<QTextEdit *>(QStringLiteral("messageInput"));
    kalviobench::processEventsFor(200);

    const QStringList seeds{tab->graph.nodes.cbegin().key()};
    QJsonObject result;
    const double walk = kalviobench::timeMs([&] { result = aiSubGraph(tab->graph, seeds, 1000000, 1000000); });
    QString text;
    const double writing = kalviobench::timeMs([&] { text = aiToolResultText(QStringLiteral("graph_query"), result); });
    std::printf("graph query: %d nodes reached of %d; walk %.0f ms; text %.0f ms, %.1f MB\n",
                int(result.value(QLatin1String("nodes")).toArray().size()), nodes, walk, writing,
                text.toUtf8().size() / 1e6);

    const QJsonObject act{{QStringLiteral("kind"), QStringLiteral("graph_query")},
                          {QStringLiteral("operation"), QStringLiteral("neighbors")},
                          {QStringLiteral("node_ids"), QJsonArray{seeds.first()}},
                          {QStringLiteral("depth"), 1000000},
                          {QStringLiteral("max_nodes"), 1000000}};
    StallWatch watch;
    QElapsedTimer total;
    watch.start();
    total.start();
    bool done = false;
    QTimer::singleShot(0, &window, [&] {
        window.handleGraphQueryFromAi(tab, act);
        done = true;
    });
    while (!done || input->toPlainText().size() < text.size())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const double inInput = total.nsecsElapsed() / 1e6;
    kalviobench::processEventsFor(1000);
    watch.stop();
    std::printf("  query to text in the input %.0f ms; longest stall %.0f ms, without a progress window %.0f ms; "
                "input whole: %s\n",
                inInput, watch.longest, watch.longestUnshown, input->toPlainText() == text ? "yes" : "no");

    watch.start();
    input->setFocus();
    std::vector<double> keys;
    for (int i = 0; i < 3; ++i) {
        keys.push_back(kalviobench::timeMs([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(input, &press);
            input->viewport()->repaint();
        }));
        kalviobench::processEventsFor(300);
    }
    watch.stop();
    std::printf("  one key typed at the end %.0f ms (median of 3); longest stall %.0f ms\n", kalviobench::median(keys),
                watch.longest);

    watch.start();
    const double sent = kalviobench::timeMs([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(input, &press);
    });
    kalviobench::processEventsFor(500);
    watch.stop();
    std::printf("  Return (the text leaves the input for a bubble) %.0f ms; longest stall %.0f ms; input empty: %s\n",
                sent, watch.longest, input->toPlainText().isEmpty() ? "yes" : "no");
}

} // namespace

KALVIO_BENCH_CASE(graphquery, "[nodes]", run)

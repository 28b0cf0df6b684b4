#include "common/testregistry.h"
#include "mainwindowfixtures.h"

#include "analysis/chartfixtures.h"
#include "analysis/dataanalysisattributenumchartdialog.h"

#include "model/stiximport.h"

#include <QComboBox>
#include <QDir>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

// Every chart dialog in each of its chart kinds and every statistics window, drawn offscreen
// from the STIX example bundles with numeric attributes added. Set KALVIO_CHARTS_PNG_DIR to a
// folder to keep the pictures for a look.
class TestChartPictures : public QObject
{
    Q_OBJECT

    QString keepDir_;
    int pictures_ = 0;

    // The investigation: the five example bundles in one graph, a score and a confidence on
    // every node, tagged medias on some, a weight on every relation.
    void fillInvestigation(MainWindow &w)
    {
        Graph &g = w.currentTab()->graph;
        const QDir data(QStringLiteral(KALVIO_TEST_STIX_DIR));
        const QStringList bundles = data.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        QCOMPARE(bundles.size(), 5);
        for (const QString &bundle : bundles) {
            QString message;
            QVERIFY2(importStix(data.filePath(bundle), &g, &message), qPrintable(message));
        }
        int i = 0;
        for (Node &n : g.nodes) {
            ++i;
            n.attrs.append({QString(), QStringLiteral("score"), QString::number((i * 37) % 100)});
            n.attrs.append({QString(), QStringLiteral("confiance"), QString::number(0.5 + (i % 5) * 0.1)});
            for (int m = 0; m < i % 3; ++m) {
                Media media;
                media.tags = QStringLiteral("#stix #lot%1").arg((i + m) % 4);
                n.medias.append(media);
            }
            if (i % 2)
                n.validity.start = QDateTime(QDate(2015 + i % 8, 3, 1), QTime(0, 0), QTimeZone::utc());
        }
        int k = 0;
        for (Edge &e : g.edges)
            e.attrs.append({QString(), QStringLiteral("poids"), QString::number(++k * 1.5)});
        w.connectSceneItems();
    }

    // Bars lie inside their value axis and each has its own category; pies have slices.
    void checkChart(QChart *chart, const QString &what)
    {
        if (QPieSeries *pie = pieSeries(chart)) {
            QVERIFY2(pie->count() > 0, qPrintable(what));
            return;
        }
        const QList<double> values = barValues(chart);
        QVERIFY2(!values.isEmpty(), qPrintable(what));
        QCOMPARE(categoryAxis(chart)->count(), values.size());
        QValueAxis *axis = valueAxis(chart);
        for (double v : values)
            QVERIFY2(v >= axis->min() && v <= axis->max(), qPrintable(QStringLiteral("%1: %2").arg(what).arg(v)));
    }

    void keep(QWidget *window, const QString &name, bool animated)
    {
        if (keepDir_.isEmpty())
            return;
        if (animated)
            QTest::qWait(1200);
        QCoreApplication::processEvents();
        const QString file = QDir(keepDir_).filePath(QStringLiteral("%1-%2.png").arg(++pictures_, 2, 10, QLatin1Char('0')).arg(name));
        QVERIFY(window->grab().save(file));
    }

    // Walks the chart kinds of a shown chart dialog.
    void everyKind(QDialog *d, const QString &name)
    {
        d->show();
        auto *kinds = namedChild<QComboBox>(d, "chartType");
        for (int k = 0; k < kinds->count(); ++k) {
            kinds->setCurrentIndex(k);
            const QString what = name + QLatin1Char('-') + QString::number(k);
            checkChart(shownChart(d), what);
            const bool animated = shownChart(d)->animationOptions() != QChart::NoAnimation;
            keep(d, what, animated);
        }
    }

private slots:
    void initTestCase()
    {
        keepDir_ = qEnvironmentVariable("KALVIO_CHARTS_PNG_DIR");
        if (!keepDir_.isEmpty())
            QVERIFY(QDir().mkpath(keepDir_));
    }

    void chartDialogs()
    {
        MainWindow w;
        w.resize(1200, 800);
        fillInvestigation(w);
        DialogAnswers answers;
        const QStringList names{"numerique", "cles-noeuds", "cles-relations", "tags", "types-noeuds",
                                "types-relations"};
        int opened = 0;
        answers.onExec = [&](QDialog *d) {
            // The numeric chart on the type with the most nodes.
            if (auto *types = d->findChild<QComboBox *>(QStringLiteral("nodeTypeCombo")))
                types->setCurrentText(QStringLiteral("indicator"));
            // On the score every node has.
            if (auto *attribute = d->findChild<QComboBox *>(QStringLiteral("attributeCombo")))
                attribute->setCurrentText(QStringLiteral("score"));
            everyKind(d, names.value(opened++));
            return int(QDialog::Accepted);
        };
        for (const MainWindow::MenuCommand &command : MainWindow::dataVisualisationCommands())
            (w.*command.slot)();
        QCOMPARE(opened, 6);

        // No command opens the histogram: drawn on its own, on the score every node has.
        DataAnalysisAttributeNumChartDialog histogram(&w.currentTab()->graph, {}, &w);
        namedChild<QComboBox>(&histogram, "attributeCombo")->setCurrentText(QStringLiteral("score"));
        everyKind(&histogram, QStringLiteral("histogramme"));
    }

    void statisticsWindows()
    {
        MainWindow w;
        fillInvestigation(w);
        DialogAnswers answers;
        QString current;
        QStringList empty;
        answers.onExec = [&](QDialog *d) {
            d->show();
            if (namedChild<QTableWidget>(d, "barTable")->rowCount() == 0)
                empty.append(current);
            keep(d, current, false);
            return int(QDialog::Rejected);
        };
        for (const char *slot : {"chartNodesPerType", "chartEdgesPerLabel", "chartDegreeDistribution",
                                 "chartMediasPerNode", "chartTopDegree", "showStatsNodeTypes", "showStatsEdgeDirs",
                                 "showStatsDegree", "showStatsTimeline", "showStatsComponents", "showStatsMedias"}) {
            current = QString::fromLatin1(slot);
            QVERIFY(QMetaObject::invokeMethod(&w, slot));
        }
        QCOMPARE(answers.execTitles.size(), 11);
        QCOMPARE(empty, QStringList());
    }
};

KALVIO_TEST(TestChartPictures)
#include "tst_chartpictures.moc"

#include "common/testregistry.h"

#include "analysis/chartfixtures.h"

#include "analysis/chartblocks.h"

#include <QHorizontalBarSeries>
#include <QPointer>
#include <QTest>

#include <memory>

class TestChartBlocks : public QObject
{
    Q_OBJECT

    static ChartSettings settings()
    {
        ChartSettings s;
        s.barSetName = QStringLiteral("Nombre");
        s.valueAxisTitle = QStringLiteral("Nombre de nœuds");
        return s;
    }

private slots:
    void countAxis_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("ticks");
        QTest::newRow("0") << 0 << 1 << 2;
        QTest::newRow("1") << 1 << 1 << 2;
        QTest::newRow("7") << 7 << 7 << 8;
        QTest::newRow("10") << 10 << 10 << 11;
        QTest::newRow("11: step 2") << 11 << 12 << 7;
        QTest::newRow("20: step 2") << 20 << 20 << 11;
        QTest::newRow("25: step 3") << 25 << 27 << 10;
        QTest::newRow("100: step 10") << 100 << 100 << 11;
        QTest::newRow("101: step 11") << 101 << 110 << 11;
        QTest::newRow("negative") << -4 << 1 << 2;
    }

    void countAxis()
    {
        QFETCH(int, largest);
        QFETCH(int, top);
        QFETCH(int, ticks);
        QValueAxis axis;
        configureCountAxis(&axis, largest);
        QCOMPARE(axis.min(), 0.0);
        QCOMPARE(axis.max(), double(top));
        QCOMPARE(axis.tickCount(), ticks);
        QCOMPARE(axis.labelFormat(), QStringLiteral("%d"));
        QCOMPARE(axis.tickType(), QValueAxis::TicksFixed);
        QCOMPARE(axis.minorTickCount(), 0);
    }

    // Bars follow the sorted category texts and the largest always lies inside the axis.
    void barChartsOfCounts()
    {
        const CategoryCounts counts{{QStringLiteral("b"), 25}, {QStringLiteral("A"), 3}, {QStringLiteral("#x"), 1}};
        for (bool horizontal : {false, true}) {
            std::unique_ptr<QChart> chart(horizontal ? buildHorizontalBarChart(counts, settings())
                                                     : buildBarChart(counts, settings()));
            QCOMPARE(bars(chart.get()), (QStringList{"#x=1", "A=3", "b=25"}));
            QCOMPARE(valueAxis(chart.get())->max(), 27.0);
            QCOMPARE(valueAxis(chart.get())->tickCount(), 10);
            QCOMPARE(valueAxis(chart.get())->titleText(), QStringLiteral("Nombre de nœuds"));
            QCOMPARE(barSeries(chart.get())->barSets().first()->label(), QStringLiteral("Nombre"));
            QCOMPARE(qobject_cast<QHorizontalBarSeries *>(barSeries(chart.get())) != nullptr, horizontal);
            QCOMPARE(valueAxis(chart.get())->alignment(), horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        }
    }

    void emptyCounts()
    {
        std::unique_ptr<QChart> bars(buildBarChart({}, settings()));
        QVERIFY(barValues(bars.get()).isEmpty());
        QVERIFY(categoryAxis(bars.get())->categories().isEmpty());
        QCOMPARE(valueAxis(bars.get())->min(), 0.0);
        QCOMPARE(valueAxis(bars.get())->max(), 1.0);
        QCOMPARE(valueAxis(bars.get())->tickCount(), 2);
        std::unique_ptr<QChart> pie(buildPieChart({}, settings()));
        QVERIFY(pieSeries(pie.get()));
        QCOMPARE(pieSeries(pie.get())->count(), 0);
    }

    // Slices in sorted order ("#" before capitals before small letters), evenly spread hues.
    void pieSlices()
    {
        const CategoryCounts counts{{QStringLiteral("a"), 1}, {QStringLiteral("B"), 4}, {QStringLiteral("#a"), 2}};
        for (bool donut : {false, true}) {
            std::unique_ptr<QChart> chart(donut ? buildDonutChart(counts, settings()) : buildPieChart(counts, settings()));
            QCOMPARE(sliceLabels(chart.get()), (QStringList{"#a (2)", "B (4)", "a (1)"}));
            const QList<QPieSlice *> slices = pieSeries(chart.get())->slices();
            const int hues[] = {0, 120, 240};
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(slices.at(i)->brush().color().hslHue(), hues[i]);
                QCOMPARE(slices.at(i)->value(), double(counts.value(counts.keys().at(i))));
                QVERIFY(slices.at(i)->isLabelVisible());
            }
            QCOMPARE(pieSeries(chart.get())->holeSize(), donut ? 0.4 : 0.0);
        }
        QVERIFY(categoryPalette(0).isEmpty());
        QVERIFY(qAbs(categoryPalette(1, 0.65f).first().hslSaturationF() - 0.65f) < 0.001f);
    }

    void distinctLabels_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no repeat") << QStringList{"A", "B"} << QStringList{"A", "B"};
        QTest::newRow("repeats") << QStringList{"A", "A", "B", "A"} << QStringList{"A", "A (2)", "B", "A (3)"};
        QTest::newRow("suffix written") << QStringList{"A", "A", "A (2)"} << QStringList{"A", "A (3)", "A (2)"};
        QTest::newRow("null and empty") << QStringList{QString(), QStringLiteral("")} << QStringList{"", " (2)"};
    }

    void distinctLabels()
    {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, expected);
        QCOMPARE(distinctAxisLabels(labels), expected);
    }

    // The category axis would keep "A" once and the bar of 4 would lose its label.
    void repeatedLabelsKeepTheirBars()
    {
        BarChartLook look;
        std::unique_ptr<QChart> chart(buildEntryBarChart({"A", "A", "B"}, {2, 3, 4}, look));
        QCOMPARE(bars(chart.get()), (QStringList{"A=2", "A (2)=3", "B=4"}));
    }

    // Beyond the limit only the first entries are drawn, and the title says so.
    void entryLimit_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("at the limit") << kChartEntryLimit;
        QTest::newRow("beyond") << kChartEntryLimit + 500;
    }

    void entryLimit()
    {
        QFETCH(int, entries);
        CategoryCounts counts;
        for (int i = 0; i < entries; ++i)
            counts.insert(QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0')), i + 1);
        const QString title = entries > kChartEntryLimit
                                  ? QStringLiteral("1000 premières entrées affichées sur %1").arg(entries)
                                  : QString();
        std::unique_ptr<QChart> bar(buildBarChart(counts, settings()));
        QCOMPARE(barValues(bar.get()).size(), kChartEntryLimit);
        QCOMPARE(categoryAxis(bar.get())->count(), kChartEntryLimit);
        QCOMPARE(barValues(bar.get()).last(), double(kChartEntryLimit));
        QCOMPARE(valueAxis(bar.get())->max(), double(kChartEntryLimit));
        QCOMPARE(bar->title(), title);
        std::unique_ptr<QChart> pie(buildPieChart(counts, settings()));
        QCOMPARE(pieSeries(pie.get())->count(), kChartEntryLimit);
        QCOMPARE(pie->title(), title);
    }

    void replacedChartIsDeleted()
    {
        QChartView view;
        QPointer<QChart> first = buildBarChart({}, settings());
        replaceChart(&view, first);
        QPointer<QChart> second = buildPieChart({}, settings());
        replaceChart(&view, second);
        QVERIFY(first.isNull());
        QCOMPARE(view.chart(), second.data());
    }
};

KALVIO_TEST(TestChartBlocks)
#include "tst_chartblocks.moc"

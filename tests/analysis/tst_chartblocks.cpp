/*
 * Checks the chart builders by making bar, horizontal bar, pie and donut charts from category
 * counts or from label and value lists, then reading back bars, slices, axes and titles through
 * the chart fixtures. Most cases only inspect the returned QChart, which the test owns through
 * unique_ptr. The cases about painted text place the chart in a QChartView with replaceChart, show
 * it and wait for exposure before collecting what is drawn. Each data-driven case pairs a _data
 * slot that fills rows with the slot of the same name that fetches them.
 */
#include "common/testregistry.h"

#include "analysis/chartfixtures.h"

#include "analysis/chartblocks.h"

#include <QHorizontalBarSeries>
#include <QLegend>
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
    // The rows fit a step of ceil(largest / 10), with the top rounded up to a multiple of the
    // step. For example, 25 gives step 3, top 9 × 3 = 27 and 27 / 3 + 1 = 10 ticks, and 101 gives
    // step 11, top 110 and 11 ticks. Up to 10 the step is 1, so ticks = top + 1. Zero and negative
    // counts fall back to a 0..1 axis with 2 ticks.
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

    // Beyond the range, the axis must print whole numbers ("%d"), keep exactly the computed ticks
    // (TicksFixed) and draw no minor ticks, so every tick lands on an integer count.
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
        // The keys are given out of order and mix '#', a capital and a small letter, so the
        // expected bar order tests the sort rather than the insertion order.
        const CategoryCounts counts{{QStringLiteral("b"), 25}, {QStringLiteral("A"), 3}, {QStringLiteral("#x"), 1}};
        for (bool horizontal : {false, true}) {
            std::unique_ptr<QChart> chart(horizontal ? buildHorizontalBarChart(counts, settings())
                                                     : buildBarChart(counts, settings()));
            QCOMPARE(bars(chart.get()), (QStringList{"#x=1", "A=3", "b=25"}));
            // The largest count, 25, goes through the count-axis rule: step 3, top 27 and 10
            // ticks, as in the countAxis row "25: step 3".
            QCOMPARE(valueAxis(chart.get())->max(), 27.0);
            QCOMPARE(valueAxis(chart.get())->tickCount(), 10);
            QCOMPARE(valueAxis(chart.get())->titleText(), QStringLiteral("Nombre de nœuds"));
            QCOMPARE(barSeries(chart.get())->barSets().first()->label(), QStringLiteral("Nombre"));
            // Only the horizontal builder makes a QHorizontalBarSeries, and its value axis then
            // sits at the bottom instead of the left.
            QCOMPARE(qobject_cast<QHorizontalBarSeries *>(barSeries(chart.get())) != nullptr, horizontal);
            QCOMPARE(valueAxis(chart.get())->alignment(), horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        }
    }

    // Empty input still gives a usable chart: no bars or categories, and a 0..1 count axis with 2
    // ticks as in the countAxis row "0". The pie gets a series with no slices rather than no
    // series.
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
            // Three slices spread over the hue circle in 360 / 3 = 120 degree steps, starting at
            // 0.
            const int hues[] = {0, 120, 240};
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(slices.at(i)->brush().color().hslHue(), hues[i]);
                // counts.keys() comes back in the same sorted order as the slices, so the i-th key
                // gives the value expected for the i-th slice.
                QCOMPARE(slices.at(i)->value(), double(counts.value(counts.keys().at(i))));
                QVERIFY(slices.at(i)->isLabelVisible());
                QCOMPARE(slices.at(i)->labelPosition(), QPieSlice::LabelOutside);
            }
            // The donut differs from the pie only by a hole of 0.4, and both hide the legend since
            // each slice carries its own outside label.
            QCOMPARE(pieSeries(chart.get())->holeSize(), donut ? 0.4 : 0.0);
            QVERIFY(!chart->legend()->isVisible());
        }
        // categoryPalette(0) gives no colour at all, and its optional second argument sets the
        // saturation of the colours it makes.
        QVERIFY(categoryPalette(0).isEmpty());
        QVERIFY(qAbs(categoryPalette(1, 0.65f).first().hslSaturationF() - 0.65f) < 0.001f);
    }

    // The category text goes into "%1 (%2)" as it is: its own "%1" or "%2" is no place for the count.
    void pieLabelsKeepPlaceMarkers()
    {
        // With chained QString::arg, the count would replace the label's own lowest marker: "%1
        // (%2)".arg("a%1b").arg(5) gives "a5b (%2)" instead of "a%1b (5)".
        const CategoryCounts counts{{QStringLiteral("a%1b"), 5}, {QStringLiteral("%2"), 3}};
        std::unique_ptr<QChart> chart(buildPieChart(counts, settings()));
        QCOMPARE(sliceLabels(chart.get()), (QStringList{"%2 (3)", "a%1b (5)"}));
    }

    // A label seen again gets " (n)", where n is its occurrence number, and a suffix already
    // written elsewhere in the list is skipped. In {"A", "A", "A (2)"} the second "A" would become
    // "A (2)", which the third entry already holds, so it takes "A (3)". A null and an empty
    // string count as the same text, so the second one becomes " (2)".
    void distinctLabels_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no repeat") << QStringList{"A", "B"} << QStringList{"A", "B"};
        QTest::newRow("repeats") << QStringList{"A", "A", "B", "A"} << QStringList{"A", "A (2)", "B", "A (3)"};
        QTest::newRow("suffix written") << QStringList{"A", "A", "A (2)"} << QStringList{"A", "A (3)", "A (2)"};
        QTest::newRow("null and empty") << QStringList{QString(), QStringLiteral("")} << QStringList{"", " (2)"};
        QTest::newRow("place markers in the text") << QStringList{"a%1", "a%1", "%2"} << QStringList{"a%1", "a%1 (2)", "%2"};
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
        // The values 2, 3 and 4 differ, so each expected "label=value" pair shows which bar kept
        // which axis entry.
        std::unique_ptr<QChart> chart(buildEntryBarChart({"A", "A", "B"}, {2, 3, 4}, look));
        QCOMPARE(bars(chart.get()), (QStringList{"A=2", "A (2)=3", "B=4"}));
    }

    // Beyond the limit only the first entries are drawn, and the title says so.
    void entryLimit_data()
    {
        // One row sits exactly at the limit and one lies 500 entries beyond it.
        QTest::addColumn<int>("entries");
        QTest::newRow("at the limit") << kChartEntryLimit;
        QTest::newRow("beyond") << kChartEntryLimit + 500;
    }

    void entryLimit()
    {
        QFETCH(int, entries);
        CategoryCounts counts;
        // Keys padded to five digits sort in the same order as their index. The value i + 1 makes
        // the last drawn bar equal the limit only when the first entries are the ones kept.
        for (int i = 0; i < entries; ++i)
            counts.insert(QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0')), i + 1);
        // At the limit the title stays empty, and beyond it the title names the total number of
        // entries.
        const QString title = entries > kChartEntryLimit
                                  ? QStringLiteral("1000 premières entrées affichées sur %1").arg(entries)
                                  : QString();
        std::unique_ptr<QChart> bar(buildBarChart(counts, settings()));
        QCOMPARE(barValues(bar.get()).size(), kChartEntryLimit);
        QCOMPARE(categoryAxis(bar.get())->count(), kChartEntryLimit);
        QCOMPARE(barValues(bar.get()).last(), double(kChartEntryLimit));
        // The count axis is sized from the drawn entries only, so its top is the limit rather than
        // the larger values left out.
        QCOMPARE(valueAxis(bar.get())->max(), double(kChartEntryLimit));
        QCOMPARE(bar->title(), title);
        std::unique_ptr<QChart> pie(buildPieChart(counts, settings()));
        QCOMPARE(pieSeries(pie.get())->count(), kChartEntryLimit);
        QCOMPARE(pie->title(), title);
    }

    // Categories, titles and legends show their texts as written: "<sans type>" is not an
    // unknown tag, "x<y" is not cut at "<", "<b>gras</b>" is not bold. The counts keep them raw.
    void markupShownAsWritten()
    {
        const CategoryCounts counts{{QStringLiteral("<sans type>"), 3}, {QStringLiteral("x<y"), 2},
                                    {QStringLiteral("<b>gras</b>"), 1}, {QStringLiteral("a & b"), 1}};
        ChartSettings s = settings();
        s.valueAxisTitle = QStringLiteral("Nombre <i>de</i> nœuds");
        using Builder = QChart *(*)(const CategoryCounts &, const ChartSettings &);
        // Only the vertical bar chart's list also checks the value-axis title, which itself
        // carries an <i> tag.
        const QList<QPair<Builder, QStringList>> kinds{
            {buildBarChart, {"<sans type>", "x<y", "<b>gras</b>", "a & b", "Nombre <i>de</i> nœuds"}},
            {buildHorizontalBarChart, {"<sans type>", "x<y", "<b>gras</b>", "a & b"}},
            {buildPieChart, {"<sans type> (3)", "x<y (2)", "<b>gras</b> (1)", "a & b (1)"}},
            {buildDonutChart, {"<sans type> (3)", "x<y (2)", "<b>gras</b> (1)", "a & b (1)"}},
        };
        for (const auto &[build, expected] : kinds) {
            QChartView view;
            // Each kind gets a fresh view sized so the labels have room. The view is shown and
            // exposed before drawnTexts collects the painted texts.
            view.resize(1100, 700);
            replaceChart(&view, build(counts, s));
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            const QStringList drawn = drawnTexts(&view);
            for (const QString &text : expected)
                QVERIFY2(drawn.contains(text), qPrintable(text + QStringLiteral(" not in ") + drawn.join(QLatin1Char('|'))));
        }
    }

    // A long category keeps its whole text where the look asks for full labels; elsewhere the
    // axis shortens it to its room.
    void longLabels_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("full");
        QTest::newRow("vertical bars, full labels") << false << true;
        QTest::newRow("vertical bars, default") << false << false;
        QTest::newRow("horizontal bars") << true << false;
    }

    void longLabels()
    {
        QFETCH(bool, horizontal);
        QFETCH(bool, full);
        // The label opens with "<b>", so a full label also proves markup is kept. It is long
        // enough that the axis has to shorten it unless full labels are asked for.
        const QString longLabel = QStringLiteral("<b>") + QString(20, QLatin1Char('x'))
                                  + QStringLiteral(" un label bien trop long pour tenir sous son histogramme").repeated(3);
        BarChartLook look;
        look.horizontal = horizontal;
        // Vertical bars turn their labels. Horizontal bars never get full labels in these rows, so
        // truncation is expected there.
        look.turnedLabels = !horizontal;
        look.fullLabels = full;
        look.categoryTitle = QStringLiteral("Catégories");
        QChartView view;
        view.resize(700, 500);
        replaceChart(&view, buildEntryBarChart({QStringLiteral("court"), longLabel, QStringLiteral("x<y")}, {1, 2, 3}, look));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // In each row the axis truncation flag is the inverse of fullLabels.
        QCOMPARE(categoryAxis(view.chart())->truncateLabels(), !full);
        const QStringList drawn = drawnTexts(&view);
        QVERIFY(drawn.contains(QStringLiteral("court")));
        QVERIFY(drawn.contains(QStringLiteral("x<y")));
        QCOMPARE(drawn.contains(longLabel), full);
        // A shortened label is a drawn text ending in "..." whose remainder is a prefix of the
        // long label. Exactly one of "drawn whole" and "shortened" must hold.
        bool shortened = false;
        for (const QString &text : drawn)
            shortened = shortened || (text.endsWith(QStringLiteral("...")) && longLabel.startsWith(text.chopped(3)));
        QVERIFY2(shortened != full, qPrintable(drawn.join(QLatin1Char('|'))));
    }

    // Qt would draw a negative value as a positive share: the pie leaves such entries out and
    // its title says how many. A zero keeps its slice and label; bars draw every value.
    void pieLeavesOutNegativeValues_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("slices");
        QTest::addColumn<QString>("title");
        // The pie keeps a zero but not a negative, so {-5, 0, 55} keeps "b" and "c". The title
        // counts the left-out entries with singular or plural wording, and it stays empty when
        // none are left out, including the all-zero row.
        QTest::newRow("all above zero") << QList<double>{50, 5, 1} << QStringList{"a", "b", "c"} << QString();
        QTest::newRow("one negative") << QList<double>{-5, 55, 1} << QStringList{"b", "c"}
                                      << QStringLiteral("1 valeur négative non représentée");
        QTest::newRow("negative and zero") << QList<double>{-5, 0, 55} << QStringList{"b", "c"}
                                           << QStringLiteral("1 valeur négative non représentée");
        QTest::newRow("two negatives") << QList<double>{-5, 3, -0.5} << QStringList{"b"}
                                       << QStringLiteral("2 valeurs négatives non représentées");
        QTest::newRow("zeros only") << QList<double>{0, 0, 0} << QStringList{"a", "b", "c"} << QString();
        QTest::newRow("none at zero or above") << QList<double>{-1, -3, -2} << QStringList{}
                                               << QStringLiteral("3 valeurs négatives non représentées");
    }

    void pieLeavesOutNegativeValues()
    {
        QFETCH(QList<double>, values);
        QFETCH(QStringList, slices);
        QFETCH(QString, title);
        const QStringList labels{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        for (bool donut : {false, true}) {
            PieChartLook look;
            look.donut = donut;
            // The entry pie uses the given labels as they are, without adding the value to them.
            std::unique_ptr<QChart> pie(buildEntryPieChart(labels, values, look));
            QCOMPARE(sliceLabels(pie.get()), slices);
            QCOMPARE(shownText(pie->title()), title);
            // What is drawn is a share of the drawn values only.
            double sum = 0;
            double total = 0;
            for (QPieSlice *slice : pieSeries(pie.get())->slices()) {
                QVERIFY(slice->value() >= 0);
                QVERIFY(slice->isLabelVisible());
                sum += slice->percentage();
                total += slice->value();
            }
            // The percentages of the kept slices sum to 1. With a zero or empty total no share
            // exists, so the sum is not checked then.
            QVERIFY(total == 0 || qAbs(sum - 1.0) < 1e-9);
        }
        std::unique_ptr<QChart> bars(buildEntryBarChart(labels, values, BarChartLook()));
        // Bars take every value in the given order, negatives included.
        QCOMPARE(barValues(bars.get()), values);
    }

    // Each slice carries its text and value outside the pie, with no legend; a slice of 0 too.
    void pieLabelsOutside()
    {
        // One label carries markup and one is plain, and each must be painted with its count in
        // parentheses.
        const CategoryCounts counts{{QStringLiteral("montant"), 6}, {QStringLiteral("<b>Alice</b>"), 2}};
        for (bool donut : {false, true}) {
            QChartView view;
            view.resize(700, 500);
            replaceChart(&view, donut ? buildDonutChart(counts, settings()) : buildPieChart(counts, settings()));
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QChart *pie = view.chart();
            QVERIFY(!pie->legend()->isVisible());
            const QStringList drawn = drawnTexts(&view);
            for (const char *text : {"<b>Alice</b> (2)", "montant (6)"})
                QVERIFY2(drawn.contains(QString::fromUtf8(text)), qPrintable(drawn.join(QLatin1Char('|'))));
        }
        QChartView view;
        view.resize(700, 500);
        // The entry pie takes its labels as given, so "(0)" is part of the label text. This checks
        // that a slice of value 0 still paints its label.
        replaceChart(&view, buildEntryPieChart({QStringLiteral("rien (0)"), QStringLiteral("tout (4)")}, {0, 4}, PieChartLook()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QStringList drawn = drawnTexts(&view);
        QVERIFY2(drawn.contains(QStringLiteral("rien (0)")) && drawn.contains(QStringLiteral("tout (4)")),
                 qPrintable(drawn.join(QLatin1Char('|'))));
    }

    // Bars of values other than counts: "%g" labels over the range the series gives.
    void valueAxisFromTheSeries()
    {
        for (bool horizontal : {false, true}) {
            BarChartLook look;
            look.horizontal = horizontal;
            // One value is far beyond small counts and one is below zero. The axis spans exactly
            // the series' minimum and maximum instead of starting at 0 with whole-number ticks.
            std::unique_ptr<QChart> chart(buildEntryBarChart({QStringLiteral("a"), QStringLiteral("b")}, {-5, 1.7e9}, look));
            QValueAxis *axis = valueAxis(chart.get());
            QCOMPARE(axis->labelFormat(), QStringLiteral("%g"));
            QCOMPARE(axis->min(), -5.0);
            QCOMPARE(axis->max(), 1.7e9);
        }
    }

    void replacedChartIsDeleted()
    {
        QChartView view;
        // QPointer turns null when its QChart is destroyed, which shows that replaceChart deletes
        // the chart it replaces. The view is left holding the second chart.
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

/*
 * Checks the numeric side of the analysis code: the rule that reads an attribute as a number, the
 * mean and deviation line, the collection of labelled entries, the histogram classes, and the two
 * dialogs that chart per-node values and histograms. Graphs are built in memory with numericNode,
 * and the dialogs are constructed on them with a list of selected ids. The tests change the
 * dialogs' named child widgets, then read back the chart from shownChart and the statsLabel text.
 * Most dialog checks expect the chart to change right after a combo, check box, spin box or radio
 * button changes.
 */
#include "common/testregistry.h"

#include "analysis/chartfixtures.h"
#include "canvas/canvasfixtures.h"

#include "analysis/chartblocks.h"
#include "analysis/dataanalysisattributenumchartdialog.h"
#include "analysis/dataanalysisnodeattrnumchartdialog.h"
#include "analysis/histogramclasses.h"
#include "analysis/numericvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

// A node of `type` labelled `label` with the given attributes (key, value) in order.
Node numericNode(const QString &id, const QString &type, const QString &label,
                 const QList<QPair<QString, QString>> &attrs)
{
    Node n = makeNode(id);
    n.type = type;
    n.label = label;
    for (const auto &[key, value] : attrs)
        n.attrs.append({QString(), key, value});
    return n;
}

QString statsText(QDialog *d)
{
    return namedChild<QLabel>(d, "statsLabel")->text();
}

QStringList comboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// This is the statistics line for an empty set of values: no mean, no deviation and N = 0.
const QString kNoValue = QStringLiteral("Moyenne : n/a — Écart-type : n/a — N = 0");

} // namespace

class TestNumericCharts : public QObject
{
    Q_OBJECT

private slots:
    void numberRule_data()
    {
        // A number is a whole text in point-decimal form once the blanks around it are trimmed. A
        // sign and an exponent are accepted, but a decimal comma, a unit or other words are not.
        // Infinities, NaN and values beyond the double range such as 1e999 are refused too.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "12.5" << true << 12.5;
        QTest::newRow("blanks around") << " 12.5 " << true << 12.5;
        QTest::newRow("exponent") << "1.25e1" << true << 12.5;
        QTest::newRow("negative") << "-3" << true << -3.0;
        QTest::newRow("comma") << "12,5" << false << 0.0;
        QTest::newRow("unit") << "12 kg" << false << 0.0;
        QTest::newRow("n/a") << "n/a" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("-inf") << "-inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("overflow") << "1e999" << false << 0.0;
    }

    void numberRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const std::optional<double> number = attributeNumber(text);
        QCOMPARE(number.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(*number, value);
    }

    // Population deviation, point as separator even under a French default locale.
    void statisticsLine_data()
    {
        // The deviation divides by N, not N - 1. For {1, 2}, the mean is 1.5 and the squared gaps
        // are 0.25 and 0.25, so the deviation is sqrt(0.5 / 2) = 0.5. The last row keeps only "1"
        // and "2", the texts numberRule accepts.
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QStringList() << kNoValue;
        QTest::newRow("one") << QStringList{"7"} << QStringLiteral("Moyenne : 7.000 — Écart-type : 0.000 — N = 1");
        QTest::newRow("two") << QStringList{"1", "2"}
                             << QStringLiteral("Moyenne : 1.500 — Écart-type : 0.500 — N = 2");
        QTest::newRow("others left out") << QStringList{"1", "12,5", "2", "n/a", "inf", "nan"}
                                         << QStringLiteral("Moyenne : 1.500 — Écart-type : 0.500 — N = 2");
    }

    void statisticsLine()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, line);
        Graph g;
        for (int i = 0; i < values.size(); ++i)
            addNode(g, numericNode(QStringLiteral("n%1").arg(i), QStringLiteral("IP"), QString(),
                                   {{QStringLiteral("score"), values.at(i)}}));
        for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::French, QLocale::France)}) {
            // Each dialog is built under the locale being tried, and the default goes back to C
            // right after, before any comparison can fail. This keeps a French default from
            // leaking into later tests.
            QLocale::setDefault(locale);
            DataAnalysisNodeAttrNumChartDialog chart(&g, {});
            DataAnalysisAttributeNumChartDialog histogram(&g, {});
            QLocale::setDefault(QLocale::c());
            QCOMPARE(statsText(&chart), line);
            QCOMPARE(statsText(&histogram), line);
        }
    }

    // Only values that are numbers are plotted, with their node's label.
    void plottedEntries()
    {
        Graph g;
        // Only the first three texts are numbers, all equal to 12.5. The others are dropped from
        // both the bars and the statistics.
        const char *values[] = {"12.5", " 12.5 ", "1.25e1", "12,5", "n/a", "inf", "nan"};
        for (int i = 0; i < 7; ++i)
            addNode(g, numericNode(QStringLiteral("n%1").arg(i), QStringLiteral("IP"), QStringLiteral("v%1").arg(i),
                                   {{QStringLiteral("score"), QString::fromLatin1(values[i])}}));
        DataAnalysisNodeAttrNumChartDialog d(&g, {});
        // The bars are sorted before comparing, so the result does not depend on the order in
        // which nodes are plotted.
        QStringList plotted = bars(shownChart(&d));
        plotted.sort();
        QCOMPARE(plotted, (QStringList{"v0=12.5", "v1=12.5", "v2=12.5"}));
        QCOMPARE(statsText(&d), QStringLiteral("Moyenne : 12.500 — Écart-type : 0.000 — N = 3"));
    }

    // Equal labels stay apart (each with its own axis entry) until merged into their sum.
    void mergedLabels()
    {
        Graph g;
        const QString ip = QStringLiteral("IP");
        // Two nodes share the label "A" and one has "a". Labels are matched by exact text, so "a"
        // stays apart.
        addNode(g, numericNode(QStringLiteral("1"), ip, QStringLiteral("A"), {{QStringLiteral("v"), QStringLiteral("2")}}));
        addNode(g, numericNode(QStringLiteral("2"), ip, QStringLiteral("A"), {{QStringLiteral("v"), QStringLiteral("3")}}));
        addNode(g, numericNode(QStringLiteral("3"), ip, QStringLiteral("a"), {{QStringLiteral("v"), QStringLiteral("4")}}));
        addNode(g, numericNode(QStringLiteral("4"), ip, QStringLiteral("B"), {{QStringLiteral("v"), QStringLiteral("1")}}));
        DataAnalysisNodeAttrNumChartDialog d(&g, {});
        QStringList apart = bars(shownChart(&d));
        apart.sort();
        // Which of the two "A" nodes gets the " (2)" suffix depends on plotting order, so both
        // outcomes are accepted.
        QVERIFY2(apart == (QStringList{"A (2)=2", "A=3", "B=1", "a=4"}) ||
                     apart == (QStringList{"A (2)=3", "A=2", "B=1", "a=4"}),
                 qPrintable(apart.join(QLatin1Char(' '))));
        namedChild<QCheckBox>(&d, "mergeBox")->setChecked(true);
        QCOMPARE(bars(shownChart(&d)), (QStringList{"A=5", "B=1", "a=4"}));
        // The statistics follow the merged values 5, 1 and 4: the mean is 10 / 3 = 3.333, the
        // squared gaps 2.778, 5.444 and 0.444 sum to 8.667, and sqrt(8.667 / 3) = 1.700.
        QCOMPARE(statsText(&d), QStringLiteral("Moyenne : 3.333 — Écart-type : 1.700 — N = 3"));
        // Pie slices keep the labels as they are.
        namedChild<QComboBox>(&d, "chartType")->setCurrentIndex(2);
        QCOMPARE(sliceLabels(shownChart(&d)), (QStringList{"A (5)", "B (1)", "a (4)"}));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("nodeLabel");
        QTest::addColumn<QStringList>("attrs");
        QTest::addColumn<QString>("labelKey");
        QTest::addColumn<QString>("expected");
        // attrs is a flat list of key, value pairs. The label comes from the trimmed label
        // attribute when it is present and not blank, otherwise from the node label, and from the
        // id when the node label is blank. Only the first "v" attribute counts. When it is not a
        // number the node gives no entry, even with a later numeric "v", and the empty expected
        // string stands for no entry.
        const QStringList valueOnly{"v", "5"};
        QTest::newRow("node label") << "Hôte" << valueOnly << "" << "Hôte=5";
        QTest::newRow("blank label: the id") << "  " << valueOnly << "" << "id1=5";
        QTest::newRow("label attribute") << "Hôte" << QStringList{"v", "5", "pays", " FR "} << "pays" << "FR=5";
        QTest::newRow("blank label attribute") << "Hôte" << QStringList{"v", "5", "pays", " "} << "pays" << "Hôte=5";
        QTest::newRow("label attribute missing") << "Hôte" << QStringList{"v", "5", "autre", "x"} << "pays"
                                                 << "Hôte=5";
        QTest::newRow("first value only") << "Hôte" << QStringList{"v", "5", "v", "9"} << "" << "Hôte=5";
        QTest::newRow("first value no number") << "Hôte" << QStringList{"v", "x", "v", "9", "w", "1"} << ""
                                               << "";
    }

    void labels()
    {
        QFETCH(QString, nodeLabel);
        QFETCH(QStringList, attrs);
        QFETCH(QString, labelKey);
        QFETCH(QString, expected);
        QList<QPair<QString, QString>> pairs;
        // Pairs are read two at a time, so an odd trailing key would be dropped.
        for (int i = 0; i + 1 < attrs.size(); i += 2)
            pairs.append({attrs.at(i), attrs.at(i + 1)});
        Graph g;
        addNode(g, numericNode(QStringLiteral("id1"), QStringLiteral("IP"), nodeLabel, pairs));
        NumericEntryQuery query;
        query.type = QStringLiteral("IP");
        query.attribute = QStringLiteral("v");
        query.labelKey = labelKey;
        const QList<NumericEntry> entries = collectNumericEntries(g, query);
        QCOMPARE(entries.isEmpty() ? QString() : QStringLiteral("%1=%2").arg(entries.first().label).arg(entries.first().value),
                 expected);
    }

    // Types are trimmed and compared exactly; the combos follow the chosen type.
    void typesAndKeys()
    {
        Graph g;
        // The types "IP" and "ip" stay distinct. "  " and a null type both trim to empty and fall
        // under "<sans type>", which comes first.
        addNode(g, numericNode(QStringLiteral("1"), QStringLiteral("IP"), QStringLiteral("x"),
                               {{QStringLiteral("score"), QStringLiteral("1")}, {QStringLiteral("pays"), QStringLiteral("FR")}}));
        addNode(g, numericNode(QStringLiteral("2"), QStringLiteral("ip"), QStringLiteral("y"),
                               {{QStringLiteral("Poids"), QStringLiteral("2")}}));
        addNode(g, numericNode(QStringLiteral("3"), QStringLiteral("  "), QStringLiteral("z"),
                               {{QStringLiteral("taille"), QStringLiteral("3")}}));
        addNode(g, numericNode(QStringLiteral("4"), QString(), QStringLiteral("w"),
                               {{QStringLiteral("taille"), QStringLiteral("4")}}));
        DataAnalysisNodeAttrNumChartDialog d(&g, {});
        auto *types = namedChild<QComboBox>(&d, "nodeTypeCombo");
        auto *keys = namedChild<QComboBox>(&d, "attributeCombo");
        auto *labels = namedChild<QComboBox>(&d, "labelCombo");
        QCOMPARE(comboTexts(types), (QStringList{"<sans type>", "IP", "ip"}));
        // The first type is selected at start, so the key combo lists only "taille" and the chart
        // shows the bars of nodes 3 and 4.
        QCOMPARE(comboTexts(keys), QStringList{"taille"});
        QCOMPARE(bars(shownChart(&d)).size(), 2);
        types->setCurrentIndex(1);
        QCOMPARE(comboTexts(keys), QStringList{"score"});
        // Only numeric keys enter the attribute combo. Every key of the type, "pays" included, is
        // offered as a label source after the node label.
        QCOMPARE(comboTexts(labels), (QStringList{"Label du nœud", "Attribut : pays", "Attribut : score"}));
        QCOMPARE(bars(shownChart(&d)), QStringList{"x=1"});
        labels->setCurrentIndex(1);
        QCOMPARE(bars(shownChart(&d)), QStringList{"FR=1"});
        types->setCurrentIndex(2);
        QCOMPARE(bars(shownChart(&d)), QStringList{"y=2"});
        // Changing the type resets the label choice to the node label.
        QCOMPARE(labels->currentIndex(), 0);
    }

    void emptyGraph()
    {
        Graph g;
        DataAnalysisNodeAttrNumChartDialog d(&g, {});
        QCOMPARE(namedChild<QComboBox>(&d, "nodeTypeCombo")->count(), 0);
        QCOMPARE(namedChild<QComboBox>(&d, "attributeCombo")->count(), 0);
        QCOMPARE(comboTexts(namedChild<QComboBox>(&d, "labelCombo")), QStringList{"Label du nœud"});
        QVERIFY(barValues(shownChart(&d)).isEmpty());
        QCOMPARE(statsText(&d), kNoValue);
        // With no selected ids, the limit box is disabled.
        QVERIFY(!namedChild<QCheckBox>(&d, "limitBox")->isEnabled());
    }

    void limitToSelection()
    {
        Graph g;
        for (int i = 1; i <= 3; ++i)
            addNode(g, numericNode(QStringLiteral("n%1").arg(i), QStringLiteral("IP"), QStringLiteral("n%1").arg(i),
                                   {{QStringLiteral("v"), QString::number(i)}}));
        // Selecting two of the three nodes enables the limit box, but the chart still shows all
        // three nodes until the box is checked.
        DataAnalysisNodeAttrNumChartDialog d(&g, {QStringLiteral("n2"), QStringLiteral("n3")});
        auto *limit = namedChild<QCheckBox>(&d, "limitBox");
        QVERIFY(limit->isEnabled());
        QCOMPARE(barValues(shownChart(&d)).size(), 3);
        limit->setChecked(true);
        QStringList plotted = bars(shownChart(&d));
        plotted.sort();
        QCOMPARE(plotted, (QStringList{"n2=2", "n3=3"}));
    }

    // The combo's data decides the kind: 0 bars, 1 horizontal bars, 2 pie, 3 donut.
    void chartKinds()
    {
        Graph g;
        addNode(g, numericNode(QStringLiteral("n"), QStringLiteral("IP"), QStringLiteral("A"),
                               {{QStringLiteral("v"), QStringLiteral("1234567")}}));
        DataAnalysisNodeAttrNumChartDialog d(&g, {});
        auto *kind = namedChild<QComboBox>(&d, "chartType");
        // "%g" over the series' own range; the turned labels are never shortened.
        QCOMPARE(valueAxis(shownChart(&d))->labelFormat(), QStringLiteral("%g"));
        QCOMPARE(valueAxis(shownChart(&d))->max(), 1234567.0);
        QVERIFY(!categoryAxis(shownChart(&d))->truncateLabels());
        kind->setCurrentIndex(1);
        QVERIFY(qobject_cast<QHorizontalBarSeries *>(barSeries(shownChart(&d))));
        QCOMPARE(valueAxis(shownChart(&d))->labelFormat(), QStringLiteral("%g"));
        QVERIFY(categoryAxis(shownChart(&d))->truncateLabels());
        kind->setCurrentIndex(2);
        // The pie label uses "%g", which keeps six significant digits, so 1234567 becomes
        // 1.23457e+06.
        QCOMPARE(sliceLabels(shownChart(&d)), QStringList{"A (1.23457e+06)"});
        QCOMPARE(pieSeries(shownChart(&d))->holeSize(), 0.0);
        QVERIFY(pieSeries(shownChart(&d))->slices().first()->isLabelVisible());
        QVERIFY(!shownChart(&d)->legend()->isVisible());
        kind->setCurrentIndex(3);
        QCOMPARE(pieSeries(shownChart(&d))->holeSize(), 0.4);
    }

    // A pie would draw a negative value as a share: it is left out and the title says so; a
    // zero keeps its slice; bars and statistics keep every value.
    void negativeValuesLeftOutOfPies()
    {
        Graph g;
        const QList<QPair<QString, QString>> values{{"A", "-5"}, {"B", "55"}, {"C", "0"}};
        for (const auto &[label, value] : values)
            addNode(g, numericNode(label, QStringLiteral("IP"), label, {{QStringLiteral("montant"), value}}));
        DataAnalysisNodeAttrNumChartDialog d(&g, {});
        auto *kind = namedChild<QComboBox>(&d, "chartType");
        QCOMPARE(barValues(shownChart(&d)).size(), 3);
        // Bars keep the negative value, so the value axis runs down to -5.
        QCOMPARE(valueAxis(shownChart(&d))->min(), -5.0);
        for (int k : {2, 3}) {
            kind->setCurrentIndex(k);
            QStringList slices = sliceLabels(shownChart(&d));
            slices.sort();
            QCOMPARE(slices, (QStringList{"B (55)", "C (0)"}));
            QCOMPARE(shownText(shownChart(&d)->title()), QStringLiteral("1 valeur négative non représentée"));
        }
        // The statistics keep -5, 55 and 0: the mean is 50 / 3 = 16.667, the squared gaps 469.44,
        // 1469.44 and 277.78 sum to 2216.67, and sqrt(2216.67 / 3) = 27.183.
        QCOMPARE(statsText(&d), QStringLiteral("Moyenne : 16.667 — Écart-type : 27.183 — N = 3"));
    }

    // A large type draws its first entries only; the statistics still cover every value.
    void entryLimit()
    {
        Graph g;
        // Every node has the value 2, so a mean of 2 and a deviation of 0 with N equal to the full
        // count show that the statistics are not cut at the limit.
        const int count = kChartEntryLimit + 200;
        for (int i = 0; i < count; ++i)
            addNode(g, numericNode(QStringLiteral("n%1").arg(i), QStringLiteral("IP"), QStringLiteral("n%1").arg(i),
                                   {{QStringLiteral("v"), QStringLiteral("2")}}));
        DataAnalysisNodeAttrNumChartDialog d(&g, {});
        QCOMPARE(barValues(shownChart(&d)).size(), kChartEntryLimit);
        QCOMPARE(shownChart(&d)->title(), QStringLiteral("1000 premières entrées affichées sur %1").arg(count));
        QCOMPARE(statsText(&d), QStringLiteral("Moyenne : 2.000 — Écart-type : 0.000 — N = %1").arg(count));
    }

    void histogramClasses_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("classes");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<QString>("lastLabel");
        // Equal values get a range of width 1 starting at that value. Three 5s with 10 classes
        // give width 0.1, from [5.00; 5.10) to [5.90; 6.00), and two 0s with 3 classes give width
        // 1/3. The maximum falls into the last class, as 10 does in the "0 5 10" row. A class
        // count of 0 still gives one class over the whole range.
        QTest::newRow("all 5") << QList<double>{5, 5, 5} << 10 << QList<int>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}
                               << "[5.00; 5.10)" << "[5.90; 6.00)";
        QTest::newRow("all 0") << QList<double>{0, 0} << 3 << QList<int>{2, 0, 0} << "[0.00; 0.33)"
                               << "[0.67; 1.00)";
        QTest::newRow("0 5 10") << QList<double>{0, 5, 10} << 10 << QList<int>{1, 0, 0, 0, 0, 1, 0, 0, 0, 1}
                                << "[0.00; 1.00)" << "[9.00; 10.00)";
        QTest::newRow("negative count") << QList<double>{1, 3} << 0 << QList<int>{2} << "[1.00; 3.00)"
                                        << "[1.00; 3.00)";
        // 1 is lost at this magnitude: 1e18 + 1 == 1e18.
        QTest::newRow("all 1e18") << QList<double>{1e18, 1e18, 1e18} << 10
                                  << QList<int>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0} << "" << "";
        // 1e308 - (-1e308) overflows to infinity, so for this row and the 1e18 one only the
        // counts, the width and the absence of inf and nan in the labels are checked.
        QTest::newRow("whole double range") << QList<double>{-1e308, 0, 1e308} << 10
                                            << QList<int>{1, 0, 0, 0, 0, 1, 0, 0, 0, 1} << "" << "";
    }

    void histogramClasses()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, classes);
        QFETCH(QList<int>, counts);
        QFETCH(QString, firstLabel);
        QFETCH(QString, lastLabel);
        const HistogramClasses h = ::histogramClasses(values, classes);
        QCOMPARE(h.counts, counts);
        // Every row, the extreme ones included, must give a finite positive width and one label
        // per class.
        QVERIFY(std::isfinite(h.width) && h.width > 0);
        QCOMPARE(h.labels.size(), counts.size());
        if (!firstLabel.isEmpty()) {
            QCOMPARE(h.labels.first(), firstLabel);
            QCOMPARE(h.labels.last(), lastLabel);
        }
        for (const QString &label : h.labels)
            QVERIFY2(!label.contains(QLatin1String("inf")) && !label.contains(QLatin1String("nan")), qPrintable(label));
    }

    // Classes narrower than 0.01 print equal bounds: each class keeps its own axis entry.
    void narrowClassesKeepTheirBars()
    {
        Graph g;
        // The values 0 and 0.05 over the default 10 classes give classes 0.005 wide. Printed with
        // two decimals, several of them show the same text, yet the axis must still hold 10
        // entries, one per bar.
        addNode(g, numericNode(QStringLiteral("a"), QString(), QString(), {{QStringLiteral("x"), QStringLiteral("0")}}));
        addNode(g, numericNode(QStringLiteral("b"), QString(), QString(), {{QStringLiteral("x"), QStringLiteral("0.05")}}));
        DataAnalysisAttributeNumChartDialog d(&g, {});
        const QStringList plotted = bars(shownChart(&d));
        QCOMPARE(plotted.size(), 10);
        QCOMPARE(plotted.first(), QStringLiteral("[0.00; 0.01)=1"));
        QCOMPARE(plotted.last().section(QLatin1Char('='), 1), QStringLiteral("1"));
        QCOMPARE(categoryAxis(shownChart(&d))->count(), 10);
    }

    // The dialog's histogram: classes from the spin box, the nodes or the relations.
    void histogramDialog()
    {
        Graph g;
        // The nodes carry taille 0, 5 and 10, while the four relations carry poids 1e18 and no
        // node does.
        for (int i = 0; i < 3; ++i)
            addNode(g, numericNode(QStringLiteral("n%1").arg(i), QString(), QString(),
                                   {{QStringLiteral("taille"), QString::number(i * 5)}}));
        for (int i = 0; i < 4; ++i) {
            Edge e = makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("n0"), QStringLiteral("n1"));
            e.attrs = {{QString(), QStringLiteral("poids"), QStringLiteral("1e18")}};
            addEdge(g, e);
        }
        DataAnalysisAttributeNumChartDialog d(&g, {QStringLiteral("n0")});
        auto *keys = namedChild<QComboBox>(&d, "attributeCombo");
        // The key combo lists keys from both nodes and relations, and it starts on "poids", which
        // the nodes lack.
        QCOMPARE(comboTexts(keys), (QStringList{"poids", "taille"}));
        QCOMPARE(namedChild<QSpinBox>(&d, "classesSpin")->minimum(), 3);
        QCOMPARE(namedChild<QSpinBox>(&d, "classesSpin")->maximum(), 100);
        // A key found only on relations gives nothing from the nodes.
        QCOMPARE(shownChart(&d)->title(), QStringLiteral("Histogramme"));
        QVERIFY(shownChart(&d)->series().isEmpty());
        QCOMPARE(statsText(&d), kNoValue);

        keys->setCurrentIndex(1);
        // Ten classes of width 1 over 0..10 put 0 in the first class, 5 in the sixth and 10 in the
        // last.
        QCOMPARE(barValues(shownChart(&d)), (QList<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
        QCOMPARE(categoryAxis(shownChart(&d))->categories().last(), QStringLiteral("[9.00; 10.00)"));
        QCOMPARE(categoryAxis(shownChart(&d))->titleText(), QStringLiteral("taille"));
        QVERIFY(!categoryAxis(shownChart(&d))->truncateLabels());
        // Whole counts on the value axis: one tick per count up to the largest.
        QCOMPARE(valueAxis(shownChart(&d))->max(), 1.0);
        // The largest class holds 1, so the count axis runs 0..1 with 2 ticks, following the same
        // rule as the countAxis rows.
        QCOMPARE(valueAxis(shownChart(&d))->tickCount(), 2);
        namedChild<QSpinBox>(&d, "classesSpin")->setValue(5);
        // Five classes of width 2 put 0 in [0; 2), 5 in [4; 6) and 10 in the last class.
        QCOMPARE(barValues(shownChart(&d)), (QList<double>{1, 0, 1, 0, 1}));
        namedChild<QCheckBox>(&d, "limitBox")->setChecked(true);
        // The limit box keeps only the selected node n0, whose value is 0.
        QCOMPARE(statsText(&d), QStringLiteral("Moyenne : 0.000 — Écart-type : 0.000 — N = 1"));

        // Relations ignore the limit box; equal huge values still fill finite classes.
        namedChild<QRadioButton>(&d, "edgesButton")->setChecked(true);
        keys->setCurrentIndex(0);
        namedChild<QSpinBox>(&d, "classesSpin")->setValue(10);
        // The four equal 1e18 values all fall in the first class.
        QCOMPARE(barValues(shownChart(&d)), (QList<double>{4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        namedChild<QComboBox>(&d, "chartType")->setCurrentIndex(1);
        QCOMPARE(shownChart(&d)->title(), QStringLiteral("Histogramme (horizontal)"));
        QVERIFY(qobject_cast<QHorizontalBarSeries *>(barSeries(shownChart(&d))));
        QVERIFY(categoryAxis(shownChart(&d))->truncateLabels());
        // The statistics print in fixed notation with three decimals, so 1e18 shows every digit.
        QCOMPARE(statsText(&d), QStringLiteral("Moyenne : 1000000000000000000.000 — Écart-type : 0.000 — N = 4"));
    }
};

KALVIO_TEST(TestNumericCharts)
#include "tst_numericcharts.moc"

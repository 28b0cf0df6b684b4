/*
 * Drives MultiCheckComboBox through its public calls and real mouse clicks. It checks the summary
 * shown on the face, the list of checked texts and the selectionChanged signal. The summary rows
 * set the expected face text for each mix of items and checks. pressesKeepTheListOpen covers how
 * clicks in the open list, hidePopup, closePopup, the face and the arrow each affect the popup.
 */
#include "common/testregistry.h"

#include "analysis/multicheckcombobox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

class TestMultiCheckComboBox : public QObject
{
    Q_OBJECT

private slots:
    void summary_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("face");
        // With six items, two checked names are joined in item order ("b, e" from {"e", "b"}).
        // With seven items a count is shown instead. No items and all items both read "Tous", and
        // none checked reads "Aucun".
        const QStringList six{"a", "b", "c", "d", "e", "f"};
        const QStringList seven = six + QStringList{"g"};
        QTest::newRow("empty") << QStringList() << QStringList() << "Tous";
        QTest::newRow("none of three") << QStringList{"a", "b", "c"} << QStringList() << "Aucun";
        QTest::newRow("two of six") << six << QStringList{"e", "b"} << "b, e";
        QTest::newRow("two of seven") << seven << QStringList{"a", "g"} << "2 sélectionné(s)";
        QTest::newRow("all of seven") << seven << seven << "Tous";
        QTest::newRow("unknown text checks nothing") << QStringList{"a", "b"} << QStringList{"z"} << "Aucun";
        QTest::newRow("case matters") << QStringList{"ip", "IP"} << QStringList{"IP"} << "IP";
    }
    void summary()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, checked);
        QFETCH(QString, face);
        MultiCheckComboBox combo;
        QSignalSpy changed(&combo, &MultiCheckComboBox::selectionChanged);
        combo.setItems(items, checked);
        QCOMPARE(combo.lineEdit()->text(), face);
        QCOMPARE(combo.currentText(), face);
        // setItems emits selectionChanged exactly once, carrying the same list that checkedItems
        // returns.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toStringList(), combo.checkedItems());
    }

    void duplicatesAreRowsOfTheirOwn()
    {
        MultiCheckComboBox combo;
        // Each "x" is its own row, so checking "x" checks both rows and checkedItems lists it
        // twice.
        combo.setItems({"x", "y", "x"}, {"x"});
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.checkedItems(), (QStringList{"x", "x"}));
        combo.setCheckedItems({"y"});
        QCOMPARE(combo.checkedItems(), QStringList{"y"});
        QCOMPARE(combo.lineEdit()->text(), QStringLiteral("y"));
        // Owners may replace the summaries.
        combo.noneText = QStringLiteral("Tous");
        combo.setCheckedItems({});
        QCOMPARE(combo.lineEdit()->text(), QStringLiteral("Tous"));
    }

    void pressesKeepTheListOpen()
    {
        MultiCheckComboBox combo;
        combo.setItems({"a", "b", "c"}, {"a"});
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        QAbstractItemView *list = combo.view();
        QTRY_VERIFY(list->isVisible());
        QSignalSpy changed(&combo, &MultiCheckComboBox::selectionChanged);
        // This is the centre of the second row ("b"), used for every click so that each press
        // toggles the same row.
        const QPoint at = list->visualRect(list->model()->index(1, 0)).center();

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(combo.checkedItems(), (QStringList{"a", "b"}));
        QVERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(combo.checkedItems(), QStringList{"a"});
        QVERIFY(list->isVisible());
        // There is one signal per press, each carrying the checked list as it stood after that
        // press.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toStringList(), (QStringList{"a", "b"}));
        QCOMPARE(changed.at(1).at(0).toStringList(), QStringList{"a"});
        QCOMPARE(combo.lineEdit()->text(), QStringLiteral("a"));

        // The hide request right after a press is ignored, the next one closes the list.
        combo.hidePopup();
        QVERIFY(list->isVisible());
        combo.hidePopup();
        QTRY_VERIFY(!list->isVisible());
        // closePopup closes whatever the last press.
        combo.showPopup();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        combo.closePopup();
        QTRY_VERIFY(!list->isVisible());
        // The face only shows the summary: a click on it opens nothing; the arrow opens the list.
        QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
        // Gives a popup time to appear before checking that none did.
        QTest::qWait(50);
        QVERIFY(!list->isVisible());
        QStyleOptionComboBox option;
        option.initFrom(&combo);
        // The combo has a line edit, so the arrow rectangle is asked for as for an editable combo.
        option.editable = true;
        const QRect arrow = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &combo);
        QTest::mouseClick(&combo, Qt::LeftButton, {}, arrow.center());
        QTRY_VERIFY(list->isVisible());
    }
};

KALVIO_TEST(TestMultiCheckComboBox)
#include "tst_multicheckcombobox.moc"

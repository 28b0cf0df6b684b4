/*
 * Tests a search widget whose scope and field combo boxes, query line edit and search button are
 * found by object name. The choices test checks the starting indexes, the labels, and that each
 * combo item's data equals its position. The request test is data-driven: it sets both combos and
 * the typed text, then triggers a search twice, once with the button and once with Return. Each
 * time, searchRequested must carry the selected scope, the selected field and the query trimmed at
 * both ends.
 */
#include "common/testregistry.h"

#include "analysis/searchwidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestSearchWidget : public QObject
{
    Q_OBJECT

private slots:
    void choices()
    {
        SearchWidget w;
        auto *scope = w.findChild<QComboBox *>(QStringLiteral("scopeCombo"));
        auto *field = w.findChild<QComboBox *>(QStringLiteral("fieldCombo"));
        auto *query = w.findChild<QLineEdit *>(QStringLiteral("queryEdit"));
        auto *button = w.findChild<QPushButton *>(QStringLiteral("searchButton"));
        // findChild returns null when no child has that name, so this check stops the test before
        // any pointer below is dereferenced.
        QVERIFY(scope && field && query && button);
        QCOMPARE(scope->currentIndex(), 0);
        QCOMPARE(field->currentIndex(), 0);
        QCOMPARE(query->placeholderText(), QStringLiteral("Rechercher…"));
        QCOMPARE(button->text(), QStringLiteral("Rechercher"));
        const QStringList scopes = {QStringLiteral("Nœuds"), QStringLiteral("Relations")};
        const QStringList fields = {QStringLiteral("Label"), QStringLiteral("Attributs"),
                                    QStringLiteral("Description")};
        QCOMPARE(scope->count(), scopes.size());
        QCOMPARE(field->count(), fields.size());
        for (int i = 0; i < scopes.size(); ++i) {
            QCOMPARE(scope->itemText(i), scopes.at(i));
            // Each item's data equals its index, so a selected index maps directly onto the enum
            // value the signal carries, as the request rows expect.
            QCOMPARE(scope->itemData(i).toInt(), i);
        }
        for (int i = 0; i < fields.size(); ++i) {
            QCOMPARE(field->itemText(i), fields.at(i));
            QCOMPARE(field->itemData(i).toInt(), i);
        }
    }

    void request_data()
    {
        QTest::addColumn<int>("scopeIndex");
        QTest::addColumn<int>("fieldIndex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("query");
        // Only the ends of the text are trimmed: "  résolu vers \t" becomes "résolu vers", and " a
        // b " keeps its double inner space. A blank or empty text still emits the signal, with an
        // empty query.
        QTest::newRow("defaults") << 0 << 0 << "evil.com" << int(SearchWidget::ScopeNodes)
                                  << int(SearchWidget::FieldLabel) << "evil.com";
        QTest::newRow("relations, attributes, trimmed")
            << 1 << 1 << "  résolu vers \t" << int(SearchWidget::ScopeRelations)
            << int(SearchWidget::FieldAttributes) << QStringLiteral("résolu vers");
        QTest::newRow("description, inner blanks kept")
            << 0 << 2 << " a  b " << int(SearchWidget::ScopeNodes) << int(SearchWidget::FieldDescription)
            << "a  b";
        QTest::newRow("blanks sent empty") << 1 << 0 << "   " << int(SearchWidget::ScopeRelations)
                                           << int(SearchWidget::FieldLabel) << "";
        QTest::newRow("empty") << 0 << 0 << "" << int(SearchWidget::ScopeNodes)
                               << int(SearchWidget::FieldLabel) << "";
    }

    // The button and Return make the same request; the typed text stays.
    void request()
    {
        QFETCH(int, scopeIndex);
        QFETCH(int, fieldIndex);
        QFETCH(QString, typed);
        QFETCH(int, scope);
        QFETCH(int, field);
        QFETCH(QString, query);
        SearchWidget w;
        w.findChild<QComboBox *>(QStringLiteral("scopeCombo"))->setCurrentIndex(scopeIndex);
        w.findChild<QComboBox *>(QStringLiteral("fieldCombo"))->setCurrentIndex(fieldIndex);
        auto *edit = w.findChild<QLineEdit *>(QStringLiteral("queryEdit"));
        edit->setText(typed);

        // The spy is attached after the combos and text are set, so it records only the two
        // triggers below.
        QSignalSpy spy(&w, &SearchWidget::searchRequested);
        w.findChild<QPushButton *>(QStringLiteral("searchButton"))->click();
        QTest::keyClick(edit, Qt::Key_Return);
        // One emission per trigger, blank rows included, so neither path skips an empty query.
        QCOMPARE(spy.size(), 2);
        for (const QList<QVariant> &args : spy) {
            QCOMPARE(args.at(0).value<SearchWidget::Scope>(), SearchWidget::Scope(scope));
            QCOMPARE(args.at(1).value<SearchWidget::Field>(), SearchWidget::Field(field));
            QCOMPARE(args.at(2).toString(), query);
        }
        // Trimming applies only to the emitted query and never writes back into the edit.
        QCOMPARE(edit->text(), typed);
    }
};

KALVIO_TEST(TestSearchWidget)
#include "tst_searchwidget.moc"

/*
 * Tests the option dialogs of the two EVM components, the transaction-count confirmation dialog
 * and the component's confirmation helper, reaching widgets through their object names with
 * namedChild and pressButton. While a DialogAnswers object is alive, its onExec callback chooses
 * each nested exec's result and colorAnswer gives the colour picker's answer, so no slot waits for
 * a user; execTitles and the colour fields record what was asked. Data-driven slots pair a _data
 * table with a body that fetches its columns, so the funder and transactions dialogs pass through
 * the same checks.
 */
#include "common/dialoganswers.h"
#include "common/scopedconfig.h"
#include "common/testregistry.h"

#include "components/blockchain/componentethfundedbydialog.h"
#include "components/blockchain/componentethtotx.h"
#include "components/blockchain/componentethtotxconfirmdialog.h"
#include "components/blockchain/componentethtotxdialog.h"
#include "model/configfile.h"
#include "model/graph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// The options dialog of either EVM component.
std::unique_ptr<EvmOptionsDialog> makeDialog(bool funder)
{
    // true builds the funder walk's dialog and false the transactions one; both come back through
    // the EvmOptionsDialog base, so a test can call the same accessors on either.
    if (funder)
        return std::make_unique<ComponentEthFundedByDialog>();
    return std::make_unique<ComponentEthToTxDialog>();
}

} // namespace

// Each slot builds its own dialogs and answers, so no state carries from one slot to the next.
class TestEvmDialogs : public QObject
{
    Q_OBJECT

private slots:
    // One row per dialog kind, with the relation type expected on the default chain and the one
    // expected after choosing the third entry (chain id 137).
    void chainList_data()
    {
        QTest::addColumn<bool>("funder");
        QTest::addColumn<QString>("relationType");
        QTest::addColumn<QString>("polygonRelationType");
        QTest::newRow("funder walk") << true << "FINANCEMENT ETH" << "FINANCEMENT MATIC";
        QTest::newRow("transactions") << false << "Txn ETH" << "Txn MATIC";
    }

    // Eight chains, Ethereum first and Fantom last; choosing one names the types after its coin.
    void chainList()
    {
        QFETCH(bool, funder);
        QFETCH(QString, relationType);
        QFETCH(QString, polygonRelationType);
        const std::unique_ptr<EvmOptionsDialog> d = makeDialog(funder);
        auto *combo = namedChild<QComboBox>(d.get(), "chainCombo");
        QCOMPARE(combo->count(), 8);
        QCOMPARE(combo->itemText(0), QStringLiteral("Ethereum Mainnet (id=1)"));
        QCOMPARE(combo->itemText(1), QStringLiteral("BNB Smart Chain (id=56)"));
        QCOMPARE(combo->itemText(7), QStringLiteral("Fantom (id=250)"));
        // Each item's data holds the chain id written in its text, as the last entry shows with
        // 250.
        QCOMPARE(combo->itemData(7).toInt(), 250);
        // At most the free plan's 1,000 records a request.
        QCOMPARE(namedChild<QSpinBox>(d.get(), "offsetSpin")->maximum(), 1000);
        // The spin starts at its maximum; the funder run's first query carries offset=1000 with
        // this default.
        QCOMPARE(namedChild<QSpinBox>(d.get(), "offsetSpin")->value(), 1000);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(d->chainId(), 1);
        QCOMPARE(d->nodeType(), QStringLiteral("ADRESSE ETH"));
        QCOMPARE(d->relationType(), relationType);

        // Text typed into the node type field does not survive a chain change: the checks below
        // find it rewritten to the new coin's type.
        namedChild<QLineEdit>(d.get(), "nodeTypeEdit")->setText(QStringLiteral("typed"));
        combo->setCurrentIndex(2);
        QCOMPARE(d->chainId(), 137);
        QCOMPARE(d->symbol(), QStringLiteral("MATIC"));
        QCOMPARE(d->nodeType(), QStringLiteral("ADRESSE MATIC"));
        QCOMPARE(d->relationType(), polygonRelationType);
        // Indexes outside the eight entries, -1 below and 8 one past the end, are ignored: chain
        // id and node type keep the values of the index-2 chain.
        d->onChainChanged(-1);
        d->onChainChanged(8);
        QCOMPARE(d->chainId(), 137);
        QCOMPARE(d->nodeType(), QStringLiteral("ADRESSE MATIC"));
        combo->setCurrentIndex(7);
        QCOMPARE(d->symbol(), QStringLiteral("FTM"));
    }

    // OK without a key warns and keeps the dialog open; the configured key is proposed.
    void keyRequired()
    {
        ScopedConfig config;
        DialogAnswers answers;
        QStringList boxes;
        // Each nested exec is recorded as "title|text" for a message box, or as the dialog's title
        // otherwise, and answered Ok so the run goes on.
        answers.onExec = [&boxes](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            boxes.append(box ? box->windowTitle() + QLatin1Char('|') + box->text() : d->windowTitle());
            return int(QMessageBox::Ok);
        };
        // An empty stored key makes the key field start empty, so pressing OK reaches the
        // missing-key path.
        ConfigFile::setApiKey(QStringLiteral("Etherscan"), QString());
        for (const bool funder : {true, false}) {
            // Cleared each round so the comparison sees only the warnings of the dialog under
            // test.
            boxes.clear();
            const std::unique_ptr<EvmOptionsDialog> d = makeDialog(funder);
            QSignalSpy accepted(d.get(), &QDialog::accepted);
            auto *key = namedChild<QLineEdit>(d.get(), "keyEdit");
            QCOMPARE(key->echoMode(), QLineEdit::Password);
            QStringList labels;
            for (const QLabel *label : d->findChildren<QLabel *>())
                labels.append(label->text());
            for (const char *text : {"API key Etherscan", "Timeout (ms)", "<b>Providers &amp; API</b>"})
                QVERIFY2(labels.contains(QLatin1String(text)), text);
            QVERIFY(key->text().isEmpty());
            // Blanks alone count as no key: OK shows exactly one warning, no accepted signal fires
            // and the result stays Rejected.
            key->setText(QStringLiteral("   "));
            pressButton(d.get(), QDialogButtonBox::Ok);
            QCOMPARE(boxes, QStringList{QStringLiteral("API key manquante|Merci de renseigner votre clé Etherscan.")});
            QCOMPARE(accepted.count(), 0);
            QCOMPARE(d->result(), int(QDialog::Rejected));
            // Surrounding blanks are trimmed: the dialog accepts once and apiKey returns the bare
            // text.
            key->setText(QStringLiteral(" abc "));
            pressButton(d.get(), QDialogButtonBox::Ok);
            QCOMPARE(accepted.count(), 1);
            QCOMPARE(d->apiKey(), QStringLiteral("abc"));
        }
        // A stored key is copied into the field of a dialog built afterwards.
        ConfigFile::setApiKey(QStringLiteral("Etherscan"), QStringLiteral("configured"));
        QCOMPARE(namedChild<QLineEdit>(makeDialog(false).get(), "keyEdit")->text(), QStringLiteral("configured"));
    }

    // The default node colour is #ffd27f; an invalid colour from the picker keeps it, a valid one
    // replaces it and also tints the button.
    void colour()
    {
        DialogAnswers answers;
        ComponentEthToTxDialog d;
        QCOMPARE(d.nodeColor(), QColor(QStringLiteral("#ffd27f")));
        answers.colorAnswer = QColor();
        d.chooseColor();
        QCOMPARE(d.nodeColor(), QColor(QStringLiteral("#ffd27f")));
        answers.colorAnswer = QColor(QStringLiteral("#123456"));
        // Clicking the button opens the picker with the current colour and its title, then writes
        // the chosen colour into the button's style sheet.
        namedChild<QPushButton>(&d, "colorButton")->click();
        QCOMPARE(answers.colorInitial, QColor(QStringLiteral("#ffd27f")));
        QCOMPARE(answers.colorTitle, QStringLiteral("Choisir une couleur"));
        QCOMPARE(d.nodeColor(), QColor(QStringLiteral("#123456")));
        QVERIFY(namedChild<QPushButton>(&d, "colorButton")->styleSheet().contains(QStringLiteral("#123456")));
    }

    // The rows trace the spin bounds: the maximum is the count kept within 1 to 1000 and the start
    // value is the smaller of the count and 10, but at least 1; 0 gives 1/1, 5 gives 5/5, 25 gives
    // 25/10 and 25000 gives 1000/10.
    void confirmation_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("none") << "Wallet" << qint64(0) << "Confirmation – Wallet" << "0 transaction(s) trouvée(s)." << 1 << 1;
        QTest::newRow("five") << "Wallet" << qint64(5) << "Confirmation – Wallet" << "5 transaction(s) trouvée(s)." << 5 << 5;
        // An empty label gives a default word in the title.
        QTest::newRow("25") << "" << qint64(25) << "Confirmation – Adresse" << "25 transaction(s) trouvée(s)." << 25 << 10;
        QTest::newRow("25000") << "W" << qint64(25000) << "Confirmation – W" << "25000 transaction(s) trouvée(s)." << 1000 << 10;
        // 4294967301 is 2^32 + 5: it is printed whole and still caps the spin at 1000, where a
        // count cut to 32 bits would have given 5.
        QTest::newRow("beyond 32 bits") << "W" << qint64(4294967301LL) << "Confirmation – W"
                                        << "4294967301 transaction(s) trouvée(s)." << 1000 << 10;
    }

    void confirmation()
    {
        QFETCH(QString, label);
        QFETCH(qint64, count);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(int, value);
        ComponentEthToTxConfirmDialog d(label, count);
        QCOMPARE(d.windowTitle(), title);
        QCOMPARE(namedChild<QLabel>(&d, "countLabel")->text(), text);
        auto *spin = namedChild<QSpinBox>(&d, "countSpin");
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->value(), value);
        // The balance box starts ticked.
        QVERIFY(d.addBalance());
    }

    // Cancel gives 0 and leaves the caller's balance choice; OK gives the number and the box.
    void askConfirmation()
    {
        DialogAnswers answers;
        Graph graph;
        ComponentEthToTx component(nullptr, &graph, {}, nullptr);
        // A rejecting exec makes the helper return 0 and leaves *balance at the true it was given.
        answers.onExec = [](QDialog *) { return int(QDialog::Rejected); };
        bool balance = true;
        QCOMPARE(component.askConfirmationPerNode(QStringLiteral("W"), 25, &balance), 0);
        QVERIFY(balance);
        // The accepting answer sets the spin to 7 and unticks the balance box before returning, so
        // the helper reads both widgets after the exec ends.
        answers.onExec = [](QDialog *d) {
            namedChild<QSpinBox>(d, "countSpin")->setValue(7);
            namedChild<QCheckBox>(d, "balanceCheck")->setChecked(false);
            return int(QDialog::Accepted);
        };
        QCOMPARE(component.askConfirmationPerNode(QStringLiteral("W"), 25, &balance), 7);
        QVERIFY(!balance);
        // Each call opens one dialog, titled from the label passed in.
        QCOMPARE(answers.execTitles, (QStringList{QStringLiteral("Confirmation – W"), QStringLiteral("Confirmation – W")}));
    }
};

KALVIO_TEST(TestEvmDialogs)
#include "tst_evmdialogs.moc"

/*
 * Checks the Solana component's rules one at a time: whether a text is a Base58 address, which
 * address a node yields, how lamports print as SOL, how JSON values read as whole numbers or
 * lamports, the confirmation dialog's limits, shortening in the middle, and the options dialog.
 * Each `_data` slot builds rows that its paired slot reads back with QFETCH. The address test also
 * runs the component through SolRunFixture, then reads back the graph, the fake server's requests
 * and the recorded log.
 */
#include "solrunfixture.h"

#include "common/scopedconfig.h"
#include "common/testregistry.h"

#include "components/blockchain/solanavalues.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <limits>

// The address, amount and confirmation rules of the Solana component.
class TestSolRules : public QObject
{
    Q_OBJECT

private slots:
    void base58Address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("address");
        // Together with the 31- and 49-character rows, these rows fix the accepted length at 32 to
        // 48 characters inclusive.
        QTest::newRow("32 characters") << QString(32, QLatin1Char('1')) << true;
        QTest::newRow("48 characters") << QString(48, QLatin1Char('z')) << true;
        // Whitespace around the address is accepted, and normalisation then returns the trimmed
        // text.
        QTest::newRow("trimmed") << "  " + solAddress(1) + "\t" << true;
        QTest::newRow("31 characters") << QString(31, QLatin1Char('1')) << false;
        QTest::newRow("49 characters") << QString(49, QLatin1Char('z')) << false;
        for (const char *c : {"0", "O", "I", "l", "+", "/"})
            QTest::newRow(c) << QString(solAddress(1)).replace(3, 1, QLatin1String(c)) << false;
        QTest::newRow("space inside") << QString(solAddress(1)).replace(10, 1, QLatin1Char(' ')) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void base58Address()
    {
        QFETCH(QString, text);
        QFETCH(bool, address);
        QCOMPARE(isBase58Address(text), address);
        // A valid address normalises to its trimmed form and an invalid one to an empty string.
        QCOMPARE(normaliseSolAddress(text), address ? text.trimmed() : QString());
    }

    // The address of a node, and what the run writes on it before its first request.
    void addressOfNode_data()
    {
        // The loop that appends these pairs drops an unpaired last key.
        QTest::addColumn<QStringList>("attributes"); // key, value, key, value…
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("addressValues"); // "adresse" values after the run
        const QString a = solAddress(1);
        const QString b = solAddress(2);
        // The label's leading space is trimmed, and the run writes the address as a new "adresse"
        // attribute.
        QTest::newRow("label") << QStringList() << " " + a << a << QStringList{a};
        QTest::newRow("invalid adresse falls to the label")
            << QStringList{"adresse", "0xnot-solana"} << a << a << QStringList{"0xnot-solana"};
        // " PubKey " matches once trimmed and lowercased, and the run adds an "adresse" holding b.
        QTest::newRow("pubkey adds adresse") << QStringList{" PubKey ", b} << a << b << QStringList{b};
        QTest::newRow("address before label") << QStringList{"address", " " + b} << a << b << QStringList{b};
        // Attributes are tried in order: "bad" is skipped and pubkey b wins over the later a.
        // After the run only the two existing "adresse" values remain.
        QTest::newRow("first valid attribute")
            << QStringList{"adresse", "bad", "pubkey", b, "adresse", a} << QString() << b << QStringList{"bad", a};
        // With no usable source the address is empty, so the run logs the skip and sends nothing.
        QTest::newRow("none") << QStringList{"adresse", "bad"} << "label" << QString() << QStringList{"bad"};
    }

    void addressOfNode()
    {
        QFETCH(QStringList, attributes);
        QFETCH(QString, label);
        QFETCH(QString, address);
        QFETCH(QStringList, addressValues);
        SolRunFixture f;
        Node &n = f.addSolNode(QStringLiteral("n"), label);
        for (int i = 0; i + 1 < attributes.size(); i += 2)
            n.attrs.append(Attribute{QString::number(i), attributes[i], attributes[i + 1]});
        QCOMPARE(solAddressOfNode(n), address);

        // The run stops at the list (404): only the address attribute is written.
        f.run({QStringLiteral("n")});
        QStringList values;
        // Trimming and lowercasing here match keys the same way the lookup does.
        for (const Attribute &attr : f.graph.nodes[QStringLiteral("n")].attrs) {
            if (attr.key.trimmed().toLower() == QLatin1String("adresse"))
                values.append(attr.value);
        }
        QCOMPARE(values, addressValues);
        if (address.isEmpty()) {
            QCOMPARE(f.recorded.log, QStringList{"[SKIP] n : attribut 'adresse' manquant"});
            QVERIFY(f.server.requests().isEmpty());
        } else {
            QCOMPARE(f.server.requests().size(), 1);
            // The one request sent carries the found address as its first JSON-RPC parameter.
            QCOMPARE(rpcParams(f.server.requests().first()).at(0).toString(), address);
        }
    }

    void lamports_data()
    {
        QTest::addColumn<qint64>("lamports");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("sol");
        // 1,500,000,000 lamports are 1.5 SOL, written with the requested 8 decimals.
        QTest::newRow("1.5") << qint64(1500000000) << 8 << "1.50000000";
        // 123 lamports are 0.000000123 SOL, and the 9th digit is cut off rather than rounded.
        QTest::newRow("123") << qint64(123) << 8 << "0.00000012";
        // A value that cuts to zero keeps its minus sign.
        QTest::newRow("-1") << qint64(-1) << 8 << "-0.00000000";
        QTest::newRow("-2.5") << qint64(-2500000000) << 8 << "-2.50000000";
        QTest::newRow("not rounded") << qint64(999999999) << 8 << "0.99999999";
        QTest::newRow("0 decimals") << qint64(1000000000) << 0 << "1";
        QTest::newRow("9 decimals") << qint64(1) << 9 << "0.000000001";
        // A decimal count of -1 prints with 9 decimals, as in the row above.
        QTest::newRow("other count") << qint64(1) << -1 << "0.000000001";
        // The maximum, 9223372036854775807, is 9223372036.854775807 SOL, and cutting to 8 decimals
        // drops the final 7.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << 8 << "9223372036.85477580";
        // The minimum prints in full, so its magnitude is never negated into an overflow.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << 9 << "-9223372036.854775808";
    }

    void lamports()
    {
        QFETCH(qint64, lamports);
        QFETCH(int, decimals);
        QFETCH(QString, sol);
        QCOMPARE(lamportsToSol(lamports, decimals), sol);
    }

    // Whole numbers of the service, and SOL amounts in lamports: what does not read is nothing.
    void numbers_data()
    {
        // Each row is an object whose key "v" holds the value under test.
        QTest::addColumn<QByteArray>("json"); // {"v": …}
        QTest::addColumn<QString>("asInteger");
        QTest::addColumn<QString>("asSol");
        // 5000 SOL times 1e9 gives 5,000,000,000,000 lamports.
        QTest::newRow("number") << QByteArray(R"({"v":5000})") << "5000" << "5000000000000";
        QTest::newRow("text") << QByteArray(R"({"v":" 42 "})") << "42" << "42000000000";
        QTest::newRow("negative text") << QByteArray(R"({"v":"-7"})") << "-7" << "-7000000000";
        // 2.5 is not whole, so it gives no integer, but 2.5 SOL reads as 2,500,000,000 lamports.
        QTest::newRow("fraction") << QByteArray(R"({"v":2.5})") << "" << "2500000000";
        // -0.0000000005 SOL is -0.5 lamport, which rounds to -1.
        QTest::newRow("half away from zero") << QByteArray(R"({"v":-0.0000000005})") << "" << "-1";
        QTest::newRow("letters") << QByteArray(R"({"v":"abc"})") << "" << "";
        // The value is 2^63, one past qint64's maximum.
        QTest::newRow("beyond 64 bits") << QByteArray(R"({"v":"9223372036854775808"})") << "" << "";
        // Past 2^53 a double would change the last digits.
        QTest::newRow("every digit") << QByteArray(R"({"v":12345678901234567})") << "12345678901234567" << "";
        // 1e10 is whole, but 1e10 × 1e9 = 1e19 lamports exceeds qint64's maximum of about 9.22e18.
        QTest::newRow("SOL beyond 64 bits") << QByteArray(R"({"v":1e10})") << "10000000000" << "";
        QTest::newRow("huge number") << QByteArray(R"({"v":1e300})") << "" << "";
        QTest::newRow("bool") << QByteArray(R"({"v":true})") << "" << "";
        QTest::newRow("null") << QByteArray(R"({"v":null})") << "" << "";
    }

    void numbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, asInteger);
        QFETCH(QString, asSol);
        const QJsonValue v = QJsonDocument::fromJson(json).object().value("v");
        const std::optional<qint64> integer = jsonInt64(v);
        QCOMPARE(integer ? QString::number(*integer) : QString(), asInteger);
        const std::optional<qint64> lamports = solToLamports(v);
        QCOMPARE(lamports ? QString::number(*lamports) : QString(), asSol);
    }

    void confirmation_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // From these rows, the maximum is the count clamped to 1..2000 and the first value is that
        // maximum capped at 10, so a count of 0 still allows one transaction.
        QTest::newRow("0") << qint64(0) << 1 << 1;
        QTest::newRow("5") << qint64(5) << 5 << 5;
        QTest::newRow("25") << qint64(25) << 25 << 10;
        QTest::newRow("2500") << qint64(2500) << 2000 << 10;
        // The low 32 bits of 0x100000005 are 5, but the spin box still gets 2000, so the count is
        // clamped and not truncated to 32 bits.
        QTest::newRow("beyond 32 bits") << qint64(0x100000005LL) << 2000 << 10;
    }

    void confirmation()
    {
        QFETCH(qint64, count);
        QFETCH(int, maximum);
        QFETCH(int, value);
        ComponentSolToTxConfirmDialog dialog(QStringLiteral("wallet"), count);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Confirmation – wallet"));
        QCOMPARE(namedChild<QLabel>(&dialog, "countLabel")->text(),
                 QStringLiteral("%1 transaction(s) détectée(s) (approx).").arg(count));
        auto *spin = namedChild<QSpinBox>(&dialog, "countSpin");
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(dialog.transactionCount(), value);
        QVERIFY(dialog.addBalance());
        // An empty wallet name puts "Adresse" in the title.
        QCOMPARE(ComponentSolToTxConfirmDialog(QString(), 3).windowTitle(), QStringLiteral("Confirmation – Adresse"));
    }

    void shortenMiddle()
    {
        // Fourteen characters come back unchanged, while fifteen keep 7 at each end around "…".
        QCOMPARE(ComponentSolToTx::shortenMiddle(QStringLiteral("12345678901234")), QStringLiteral("12345678901234"));
        QCOMPARE(ComponentSolToTx::shortenMiddle(QStringLiteral("123456789012345")), QStringLiteral("1234567…9012345"));
        // A character beyond U+FFFF that a cut would part is left out whole.
        QCOMPARE(ComponentSolToTx::shortenMiddle(QStringLiteral("123456😀890😀234567")), QStringLiteral("123456…234567"));
        // Here the seventh unit completes the surrogate pair on each side, so both emoji are kept
        // whole.
        QCOMPARE(ComponentSolToTx::shortenMiddle(QStringLiteral("12345😀890😀23456")), QStringLiteral("12345😀…😀23456"));
    }

    // The options dialog: its presets, what askOptions copies, and an empty base URL refused.
    void optionsDialog()
    {
        SolRunFixture f;
        // A key kept for another service is not offered to the endpoint.
        ScopedConfig config;
        // A key stored under "Solscan" must leave apiKey() empty, as the check further down
        // confirms.
        ConfigFile::setApiKey(QStringLiteral("Solscan"), QStringLiteral("solscan-key"));
        ComponentSolToTxDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Transactions (Sol)"));
        QCOMPARE(dialog.baseUrl(), f.server.baseUrl());
        QVERIFY(namedChild<QLabel>(&dialog, "helpLabel")
                    ->text()
                    .startsWith(QStringLiteral("Utilise l'API Sol (127.0.0.1).\n")));
        QCOMPARE(namedChild<QLineEdit>(&dialog, "apiKeyEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.apiKey(), QString());
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels.append(label->text());
        QVERIFY(labels.contains(QStringLiteral("Base URL")) && labels.contains(QStringLiteral("API key (x-api-key)")));
        // These are the defaults the dialog shows before anything is edited.
        QCOMPARE(dialog.timeoutMs(), 8000);
        QCOMPARE(dialog.preCountMax(), 500);
        QCOMPARE(dialog.batchSize(), 8);
        QCOMPARE(dialog.destinationNodeType(), QStringLiteral("ADRESSE SOLANA (SOLSCAN)"));
        QCOMPARE(dialog.labelTemplate(), QStringLiteral("%AMOUNT_SOL • %SIG_SHORT"));
        QCOMPARE(dialog.relationType(), QStringLiteral("Txn SOLSCAN"));
        QCOMPARE(dialog.nodeColor(), QColor(QStringLiteral("#a0d7ff")));

        // The colour button's picker returns this colour and records its title, which is checked
        // below.
        f.answers.colorAnswer = QColor(QStringLiteral("#123456"));
        f.options = [](ComponentSolToTxDialog *d) {
            namedChild<QPushButton>(d, "colorButton")->click();
            namedChild<QLineEdit>(d, "nodeTypeEdit")->setText(QStringLiteral(" MY TYPE "));
            namedChild<QSpinBox>(d, "batchSpin")->setValue(3);
        };
        ComponentSolToTx component(&f.parent, &f.graph, {}, nullptr);
        SolToTxOptions options;
        QVERIFY(component.askOptions(options));
        // The key that comes out is the fixture's key, not the "solscan-key" stored above.
        QCOMPARE(options.apiKey, SolRunFixture::kKey);
        QCOMPARE(options.color, QColor(QStringLiteral("#123456")));
        // The node type comes back trimmed.
        QCOMPARE(options.nodeType, QStringLiteral("MY TYPE"));
        QCOMPARE(options.batchSize, 3);
        QCOMPARE(f.answers.colorTitle, QStringLiteral("Choisir une couleur"));

        // Empty base URL: the warning, the dialog stays open, the options are left alone.
        QStringList warnings;
        f.options = [](ComponentSolToTxDialog *d) { namedChild<QLineEdit>(d, "providerEdit")->setText(QStringLiteral("  ")); };
        // The previous handler is captured by value: message boxes are recorded and answered Ok,
        // and every other dialog goes to that handler.
        f.answers.onExec = [&, previous = f.answers.onExec](QDialog *d) {
            if (qobject_cast<QMessageBox *>(d)) {
                warnings.append(d->windowTitle() + " / " + static_cast<QMessageBox *>(d)->text());
                return int(QMessageBox::Ok);
            }
            return previous(d);
        };
        SolToTxOptions untouched;
        // The sentinel value 99 shows that a refused askOptions leaves the options untouched.
        untouched.batchSize = 99;
        QVERIFY(!component.askOptions(untouched));
        QCOMPARE(warnings, QStringList{"Base URL manquante / Merci de renseigner l'URL de l'API Sol."});
        QCOMPARE(untouched.batchSize, 99);
    }
};

KALVIO_TEST(TestSolRules)
#include "tst_solrules.moc"

/*
 * Checks the AS-to-prefix component in two ways. readPrefixAnswer is called directly on reply
 * bodies of both accepted shapes. Whole runs go through the run fixture, with kFirstForm served
 * from a fake HTTP server at kPath; they check the single request, the per-node confirmation, the
 * attributes written, and the prefix nodes and relations created or reused. Most runs are repeated
 * to show that a second pass adds nothing. The choices test drives the confirmation's boxes and
 * acceptance through fixture fields set before each run.
 */
#include "asrunfixture.h"

#include "common/testregistry.h"

#include "components/network/componentastocidr.h"

#include <QTest>

namespace {

// The only path the fake server answers; a run on an AS node whose number is 13335 must request
// exactly this path, whether the number comes from an attribute or from the label.
const QString kPath = QStringLiteral("/asn/13335/prefixes");

// First form: IPv4, then IPv6 with the IPv4 prefix again and a plain string (skipped).
const QByteArray kFirstForm = R"({"status":"OK","data":{
    "ipv4_prefixes":[{"prefix":" 1.2.3.0/24 "},{"prefix":""},{"name":"no prefix"}],
    "ipv6_prefixes":[{"prefix":"2001:db8::/32"},"3.3.3.0/24",{"prefix":"1.2.3.0/24"}]}})";

} // namespace

// Qt Test class registered through KALVIO_TEST; each private slot is a test, and each slot ending
// in _data supplies the rows for the slot of the same name.
class TestAsToCidr : public QObject
{
    Q_OBJECT

private slots:
    // The reply forms, in the reply's order after duplicates and empty prefixes are dropped.
    void answers_data()
    {
        // An empty error column means readPrefixAnswer must succeed and return the listed
        // prefixes; a non-empty one is the exact message expected with a false return.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("prefixes");
        QTest::addColumn<QString>("error");
        QTest::newRow("first form") << kFirstForm << QStringList{"1.2.3.0/24", "2001:db8::/32"} << QString();
        QTest::newRow("second form") << QByteArray(R"({"prefixes":["9.9.0.0/16"," 1.0.0.0/8 ",5,"","1.0.0.0/8",{}]})")
                                     << QStringList{"9.9.0.0/16", "1.0.0.0/8"} << QString();
        // Duplicates keep their first position, so b, a, c, a reads as b, a, c.
        QTest::newRow("order of the reply") << QByteArray(R"({"prefixes":["b","a","c","a"]})")
                                            << QStringList{"b", "a", "c"} << QString();
        // A status of ok whose data is an object with no prefix arrays succeeds with an empty
        // list; the status is accepted as "OK" or "ok".
        QTest::newRow("ok, nothing") << QByteArray(R"({"status":"ok","data":{}})") << QStringList() << QString();
        QTest::newRow("data is an array") << QByteArray(R"({"status":"ok","data":[]})") << QStringList()
                                          << "Format provider inconnu";
        // A status other than ok, with no top-level prefixes, is refused with the unknown-format
        // message.
        QTest::newRow("status error") << QByteArray(R"({"status":"error","data":{"ipv4_prefixes":[]}})")
                                      << QStringList() << "Format provider inconnu";
        // A top-level prefixes array is read even when the status is error.
        QTest::newRow("status error, prefixes") << QByteArray(R"({"status":"error","prefixes":["1.0.0.0/8"]})")
                                                << QStringList{"1.0.0.0/8"} << QString();
        // A body that is not a JSON object, whether an array root or not JSON at all, fails with
        // the invalid-reply message.
        QTest::newRow("root array") << QByteArray(R"(["1.0.0.0/8"])") << QStringList() << "Réponse invalide";
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringList() << "Réponse invalide";
    }

    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, prefixes);
        QFETCH(QString, error);
        QStringList read;
        QString message;
        // The return must be true exactly when no error is expected, and the message must stay
        // empty on success; prefixes are compared only on success.
        QCOMPARE(readPrefixAnswer(body, &read, &message), error.isEmpty());
        QCOMPARE(message, error);
        if (error.isEmpty())
            QCOMPARE(read, prefixes);
    }

    // The request, the confirmation, the attributes and the log line; a second run adds nothing.
    void attributesAfterConfirmation()
    {
        AsRunFixture f;
        f.server.answer(kPath, FakeHttpResponse::json(kFirstForm));
        // The type " as " has blanks and lower case, so AS nodes are recognised by trimmed type in
        // any case; the ASN attribute supplies the 13335 that builds kPath.
        Node &as = f.addNode(QStringLiteral("n1"), QStringLiteral("Orlanet"), QStringLiteral(" as "));
        as.attrs = {{QStringLiteral("a"), QStringLiteral("ASN"), QStringLiteral("13335")},
                    {QStringLiteral("b"), QStringLiteral(" CIDR "), QStringLiteral("2001:db8::/32 ")}};
        f.run<ComponentAsToCidr>({QStringLiteral("n1")});

        // One node, one request, with the number taken from the ASN attribute.
        QCOMPARE(f.server.paths(), QStringList{kPath});
        // The title uses the node's label, and the message counts the two prefixes read from
        // kFirstForm.
        QCOMPARE(f.confirmTitles, QStringList{QStringLiteral("Confirmation – Orlanet")});
        QCOMPARE(f.confirmMessages.first(), QStringLiteral("CIDR trouvés pour ce nœud AS : <b>2</b>.<br>"
                                                           "Souhaitez-vous poursuivre pour ce nœud ?"));
        // The log line writes the number in AS form and the prefix count, whatever boxes the user
        // left checked.
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] AS13335 → 2 CIDR (appliqués selon votre choix)")});
        QCOMPARE(f.recorded.pauses, (QList<QPair<int, int>>{{150, 3}}));
        // The existing value with a trailing blank does not stand for the bare prefix.
        QCOMPARE(attributePairs(f.graph.nodes.value(QStringLiteral("n1"))),
                 (QList<QPair<QString, QString>>{{"ASN", "13335"},
                                                 {" CIDR ", "2001:db8::/32 "},
                                                 {"cidr", "1.2.3.0/24"},
                                                 {"cidr", "2001:db8::/32"}}));
        QCOMPARE(f.graph.nodes.size(), 1); // creation was not offered

        // The second run finds both "cidr" values already present, so the attribute count stays at
        // four.
        f.run<ComponentAsToCidr>({QStringLiteral("n1")});
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n1")).attrs.size(), 4);
    }

    // Prefix nodes: created with the AS node's size, the colour and a "cidr" attribute, or
    // reused by type (any case) and exact label; relations added once per label.
    void prefixNodes()
    {
        AsRunFixture f;
        f.server.answer(kPath, FakeHttpResponse::json(kFirstForm));
        // The AS node's size of 3.0 must be copied by a created prefix node.
        f.addAsNode(QStringLiteral("as"), QStringLiteral("AS"), QStringLiteral("AS13335"), QStringLiteral("AS"), 3.0);
        // Type " cidr " with a label equal to a prefix makes this node the one reused; "other" has
        // the other prefix's label but type IP, so it is not reused.
        f.addNode(QStringLiteral("known"), QStringLiteral("2001:db8::/32"), QStringLiteral(" cidr "));
        f.addNode(QStringLiteral("other"), QStringLiteral("1.2.3.0/24"), QStringLiteral("IP"));
        // An inverse relation with the default label from the AS node; a directed one is still
        // added next to it.
        f.addRelation(QStringLiteral("inverse"), QStringLiteral("as"), QStringLiteral("known"),
                      QStringLiteral("a la plage d'IP"), EdgeDirection::DirectedInverse);
        // Creation must be offered in the options, or no node is made, as
        // attributesAfterConfirmation shows.
        f.offerCreation();
        f.run<ComponentAsToCidr>({QStringLiteral("as")});

        QCOMPARE(f.graph.nodes.size(), 4);
        Node made;
        for (const Node &n : std::as_const(f.graph.nodes)) {
            if (n.label == QStringLiteral("1.2.3.0/24") && n.id != QStringLiteral("other"))
                made = n;
        }
        QCOMPARE(made.type, QStringLiteral("CIDR"));
        QCOMPARE(made.color, QColor(QStringLiteral("#a0d8ef")));
        QCOMPARE(made.size, 3.0);
        QCOMPARE(attributePairs(made), (QList<QPair<QString, QString>>{{"cidr", "1.2.3.0/24"}}));
        QVERIFY(f.graph.nodes.value(QStringLiteral("known")).attrs.isEmpty()); // reused unchanged
        // The inverse relation does not stand for the directed one.
        QCOMPARE(f.graph.edges.size(), 3);
        QSet<QString> targets;
        for (const Edge &e : std::as_const(f.graph.edges)) {
            if (e.id == QStringLiteral("inverse"))
                continue;
            QCOMPARE(e.src, QStringLiteral("as"));
            QCOMPARE(e.label, QStringLiteral("a la plage d'IP"));
            QCOMPARE(e.direction, EdgeDirection::Directed);
            targets.insert(e.dst);
        }
        QCOMPARE(targets, (QSet<QString>{made.id, QStringLiteral("known")}));

        // Again: nothing new. With another label: one more relation per prefix.
        f.run<ComponentAsToCidr>({QStringLiteral("as")});
        QCOMPARE(f.graph.nodes.size(), 4);
        QCOMPARE(f.graph.edges.size(), 3);
        // Changes the options for the next run: creation on, another relation label and another
        // node type.
        f.options = [](ComponentOptionsDialog *d) {
            namedChild<QCheckBox>(d, "createNodesCheck")->setChecked(true);
            namedChild<QLineEdit>(d, "edgeLabelEdit")->setText(QStringLiteral("annonce"));
            namedChild<QLineEdit>(d, "nodeTypeEdit")->setText(QStringLiteral("PLAGE"));
        };
        f.run<ComponentAsToCidr>({QStringLiteral("as")});
        // Another type: CIDR nodes are no longer reused.
        QCOMPARE(f.graph.nodes.size(), 6);
        // Two more relations labelled "annonce", one per prefix, to the two new PLAGE nodes.
        QCOMPARE(f.graph.edges.size(), 5);
        int ranges = 0;
        for (const Node &n : std::as_const(f.graph.nodes))
            ranges += n.type == QStringLiteral("PLAGE") ? 1 : 0;
        QCOMPARE(ranges, 2);
    }

    // What the confirmation offers and what the user's choices write.
    void choices()
    {
        AsRunFixture f;
        // AS 7 gets an empty list, so it is logged as INFO and never confirmed.
        f.server.answer(kPath, FakeHttpResponse::json(R"({"prefixes":["1.2.3.0/24"]})"));
        f.server.answer(QStringLiteral("/asn/7/prefixes"), FakeHttpResponse::json(R"({"prefixes":[]})"));
        // This AS node has no label, so the title falls back to the number in AS form.
        f.addAsNode(QStringLiteral("as"), QString(), QStringLiteral("13335"));
        f.addAsNode(QStringLiteral("seven"), QStringLiteral("Seven"), QStringLiteral("AS7"));
        bool createOffered = true;
        // Records whether the create box was visible; it starts true so that a run with no
        // confirmation at all fails the check below.
        f.duringConfirm = [&createOffered](ComponentConfirmDialog *d) {
            createOffered = !namedChild<QCheckBox>(d, "createNodesCheck")->isHidden();
        };
        // Creation not offered in the options: no create box, whatever happens next.
        f.run<ComponentAsToCidr>({QStringLiteral("as"), QStringLiteral("seven")});
        QVERIFY(!createOffered);
        QCOMPARE(f.confirmTitles, QStringList{QStringLiteral("Confirmation – AS13335")}); // no label
        QCOMPARE(f.graph.nodes.size(), 2);
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[OK] AS13335 → 1 CIDR (appliqués selon votre choix)"),
                                              QStringLiteral("[INFO] AS7 — aucun CIDR trouvé")}));

        // Both boxes unchecked: nothing written, the line is still there.
        f.recorded.log.clear();
        // From here creation is offered, and both of the confirmation's boxes are left unchecked
        // through the fixture fields.
        f.offerCreation();
        f.addAttributes = false;
        f.createNodes = false;
        // The order is reversed, so the AS13335 line comes last in the log.
        f.run<ComponentAsToCidr>({QStringLiteral("seven"), QStringLiteral("as")});
        QVERIFY(createOffered);
        QCOMPARE(f.graph.nodes.size(), 2);
        QCOMPARE(f.graph.nodes.value(QStringLiteral("as")).attrs.size(), 2); // "asn" and the first run's "cidr"
        QCOMPARE(f.recorded.log.last(), QStringLiteral("[OK] AS13335 → 1 CIDR (appliqués selon votre choix)"));

        // Refused: the node is left alone.
        f.recorded.log.clear();
        // Refusing logs SKIP and writes nothing, even with both boxes checked.
        f.confirmAccept = false;
        f.addAttributes = true;
        f.createNodes = true;
        f.run<ComponentAsToCidr>({QStringLiteral("as")});
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[SKIP] AS13335 — action annulée par l’utilisateur")});
        QCOMPARE(f.graph.nodes.size(), 2);
    }
};

KALVIO_TEST(TestAsToCidr)
#include "tst_astocidr.moc"

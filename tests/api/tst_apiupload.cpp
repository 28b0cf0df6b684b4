/*
 * Exercises the route that stores a request body as a media file of a node, against an
 * ApiTestServer built from a one-node graph. Each test posts bytes to /api/node/media and then
 * checks four things: the reply, the copy left under the project's .staging folder, the file under
 * nodes/<id>/medias, and the media list read back through the read API. The helpers in the
 * anonymous namespace build every path from the folder that holds the test database, so the checks
 * follow the server's own layout. The table-driven tests pair a _data method that names the rows
 * with a method that runs each row.
 */
#include "apifixtures.h"

#include "common/filesizelimit.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "api/apiuploadroute.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Graph with a single node N and no medias, so each test starts from an empty media list, uploads
// to N can succeed, and any other id is unknown.
Graph uploadGraph()
{
    Graph g;
    Node n;
    n.id = QStringLiteral("N");
    g.nodes.insert(n.id, n);
    return g;
}

QString projectDir(const ApiTestServer &api)
{
    // The project folder is the folder holding the database file; staging and media paths are
    // built relative to it.
    return QFileInfo(api.dbPath).absolutePath();
}

bool stagingGone(const ApiTestServer &api)
{
    // True only when the .staging folder does not exist at all, not merely when it is empty.
    return !QFileInfo::exists(projectDir(api) + QStringLiteral("/.staging"));
}

QByteArray stagedBytes(const ApiTestServer &api, const QString &fileName)
{
    return readTestFile(projectDir(api) + QStringLiteral("/.staging/") + fileName);
}

QJsonArray mediasOf(const ApiTestServer &api, const QString &id)
{
    // Reads the node's medias through the GET route with the read key. A missing key anywhere
    // along the chain gives an empty array, which the refusal branches rely on.
    return api.get(QStringLiteral("/api/node?db=alpha&fields=medias&id=") + id, api.readKey)
        .json().value(QStringLiteral("node")).toObject().value(QStringLiteral("medias")).toArray();
}

} // namespace

// Uploading files as medias of nodes.
class TestApiUpload : public QObject
{
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
    void upload_data();
    void upload();
    void sameNameReplacesAndSameFileNameGetsAFreeName();
    void exactNameIsTheOneReplaced();
    void digestFindsTheMedia();
    void bodyLimit();
    void fullDiskLeavesNothing();
    void linksInStagingLeadNowhere();
    void headOfHealthHasNoBody();
};

// Each row pairs a raw filename item with the name apiUploadFileName should give: the last
// component after either kind of slash, trimmed, or upload.bin when nothing usable is left.
void TestApiUpload::fileName_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "rapport.pdf" << "rapport.pdf";
    QTest::newRow("folder") << "dir/sous/rapport.pdf" << "rapport.pdf";
    QTest::newRow("backslashes") << "C:\\docs\\rapport.pdf" << "rapport.pdf";
    QTest::newRow("blanks around") << "  a.txt " << "a.txt";
    QTest::newRow("ends with a slash") << "dir/" << "upload.bin";
    QTest::newRow("empty") << "" << "upload.bin";
    // Folder names, never a file's: the bytes would land beside ".staging" or on a folder.
    QTest::newRow("dot dot") << ".." << "upload.bin";
    // A backslash counts as a separator on its own, so a\.. ends in .. and falls back to
    // upload.bin too.
    QTest::newRow("dot dot after a folder") << "a\\.." << "upload.bin";
    QTest::newRow("dot") << "dir/." << "upload.bin";
    // Nothing else is cleaned.
    QTest::newRow("characters Windows forbids") << QStringLiteral("a<b>:c\"d|e?f*g\x01h.pdf")
                                                << QStringLiteral("a<b>:c\"d|e?f*g\x01h.pdf");
    QTest::newRow("trailing dots") << "note.txt.." << "note.txt..";
    QTest::newRow("device name") << "CON" << "CON";
}

void TestApiUpload::fileName()
{
    QFETCH(QString, item);
    QFETCH(QString, stored);
    QCOMPARE(apiUploadFileName(item), stored);
}

// Row columns: the query appended after the id, the body, the status, the expected media name
// ("media_*" stands for a time name checked by pattern), the stored path relative to the project,
// and the single file expected in .staging. An empty staged value means no .staging folder may
// exist.
void TestApiUpload::upload_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("staged");
    QTest::newRow("file name and base name") << "&filename=docs/rapport.final.pdf" << QByteArray("pdf") << 200
                                             << "rapport.final" << "nodes/N/medias/rapport.final.pdf" << "rapport.final.pdf";
    QTest::newRow("backslashes") << "&filename=C:%5Cdocs%5Crapport.pdf" << QByteArray("pdf") << 200 << "rapport"
                                 << "nodes/N/medias/rapport.pdf" << "rapport.pdf";
    // The item is trimmed, the base name of its last component is not.
    QTest::newRow("base name with blanks") << "&filename=%20docs/%20spaced%20.txt%20" << QByteArray("t") << 200 << " spaced "
                                           << "nodes/N/medias/ spaced .txt" << " spaced .txt";
    // A given name is trimmed, unlike a base name taken from the file name in the row above.
    QTest::newRow("name given, trimmed") << "&filename=a.txt&name=%20Rapport%20" << QByteArray("t") << 200 << "Rapport"
                                         << "nodes/N/medias/a.txt" << "a.txt";
    QTest::newRow("no file name, no name") << "" << QByteArray("x") << 200 << "media_*" << "nodes/N/medias/upload.bin"
                                           << "upload.bin";
    QTest::newRow("dot dot") << "&filename=.." << QByteArray("x") << 200 << "media_*" << "nodes/N/medias/upload.bin"
                             << "upload.bin";
    // An empty body is refused with 400 before anything is staged, so no staging folder is
    // expected.
    QTest::newRow("empty body") << "&filename=a.txt" << QByteArray() << 400 << QString() << QString() << QString();
    // This is the only 404 row, and the test aims it at id Z. The body is already staged by then,
    // and the route leaves that copy in place.
    QTest::newRow("unknown node, staged copy stays") << "&filename=a.txt" << QByteArray("x") << 404 << QString() << QString()
                                                     << "a.txt";
}

void TestApiUpload::upload()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, staged);
    ApiTestServer api(uploadGraph());
    // Only the 404 row posts to the unknown id Z; every other row targets N.
    const QString node = status == 404 ? QStringLiteral("Z") : QStringLiteral("N");
    const HttpReply reply = api.call("POST", QStringLiteral("/api/node/media?db=alpha&id=%1%2").arg(node, query), api.writeKey, body);
    QCOMPARE(reply.status, status);
    if (staged.isEmpty()) {
        QVERIFY(stagingGone(api));
    } else {
        // Staging must hold exactly one entry, the expected name, holding exactly the bytes sent.
        QCOMPARE(QDir(projectDir(api) + QStringLiteral("/.staging")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{staged});
        QCOMPARE(stagedBytes(api, staged), body);
    }
    if (status != 200) {
        // A refusal carries no body and adds no media to N.
        QVERIFY(reply.body.isEmpty());
        QVERIFY(mediasOf(api, QStringLiteral("N")).isEmpty());
        return;
    }
    const QJsonObject answer = reply.json();
    // keys() comes back sorted, so the reply must hold exactly these five keys and no others.
    QCOMPARE(answer.keys(), (QStringList{"name", "node_id", "project", "result", "stored"}));
    QCOMPARE(answer.value(QStringLiteral("node_id")).toString(), QStringLiteral("N"));
    QCOMPARE(answer.value(QStringLiteral("stored")).toString(), stored);
    const QString got = answer.value(QStringLiteral("name")).toString();
    // A time name must be media_ followed by 8 digits, an underscore and 6 digits; the name
    // received is printed on failure.
    if (name == QLatin1String("media_*"))
        QVERIFY2(QRegularExpression(QStringLiteral("^media_\\d{8}_\\d{6}$")).match(got).hasMatch(), qPrintable(got));
    else
        QCOMPARE(got, name);
    // The stored path is relative to the project folder, and the file must hold the body
    // unchanged.
    QCOMPARE(readTestFile(projectDir(api) + QLatin1Char('/') + stored), body);
    const QJsonArray medias = mediasOf(api, QStringLiteral("N"));
    QCOMPARE(medias.size(), 1);
    QCOMPARE(medias.at(0).toObject().value(QStringLiteral("name")).toString(), got);
}

// A media of the same name, in any case, is replaced (its file stays); two names of the upload's
// time within one second keep a media each; a file name taken gets a free one; the staged copy
// of a file name is the last upload's.
void TestApiUpload::sameNameReplacesAndSameFileNameGetsAFreeName()
{
    ApiTestServer api(uploadGraph());
    auto upload = [&](const QString &query, const QByteArray &bytes) {
        return api.call("POST", QStringLiteral("/api/node/media?db=alpha&id=N") + query, api.writeKey, bytes);
    };
    // The first upload names the media Premier and gets the plain file name.
    QCOMPARE(upload("&filename=rapport.pdf&name=Premier&desc=%20d%20&tags=a,b&author=moi", "one").json()
                 .value(QStringLiteral("stored")).toString(), QStringLiteral("nodes/N/medias/rapport.pdf"));
    const HttpReply second = upload("&filename=rapport.pdf&name=Second", "two");
    // The same file name under another media name finds rapport.pdf taken and gets the next free
    // name, rapport (2).pdf. Staging keeps the name rapport.pdf, now holding "two".
    QCOMPARE(second.json().value(QStringLiteral("stored")).toString(), QStringLiteral("nodes/N/medias/rapport (2).pdf"));
    // PREMIER differs from Premier only in case, so it replaces that media, while the file
    // rapport.pdf stays on disk.
    const HttpReply third = upload("&filename=autre.txt&name=PREMIER", "three");
    QCOMPARE(third.status, 200);
    QCOMPARE(third.json().value(QStringLiteral("name")).toString(), QStringLiteral("PREMIER"));

    QJsonArray medias = mediasOf(api, QStringLiteral("N"));
    QCOMPARE(medias.size(), 2);
    // The expected order puts PREMIER after Second, not in Premier's former first place.
    QCOMPARE(medias.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Second"));
    QCOMPARE(medias.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("PREMIER"));
    QCOMPARE(readTestFile(projectDir(api) + QStringLiteral("/nodes/N/medias/rapport (2).pdf")), QByteArray("two"));
    QCOMPARE(stagedBytes(api, QStringLiteral("rapport.pdf")), QByteArray("two"));
    QCOMPARE(stagedBytes(api, QStringLiteral("autre.txt")), QByteArray("three"));

    // Description kept with its blanks, tags and author as given, a date set.
    QCOMPARE(upload("&filename=x.bin&desc=%20d%20&tags=a,b&author=moi", "four").status, 200);
    // Index 2 is this fourth upload, listed after the two medias left from before.
    const QJsonObject media = mediasOf(api, QStringLiteral("N")).at(2).toObject();
    QCOMPARE(media.value(QStringLiteral("description")).toString(), QStringLiteral(" d "));
    QCOMPARE(media.value(QStringLiteral("tags")).toString(), QStringLiteral("a,b"));
    QCOMPARE(media.value(QStringLiteral("author")).toString(), QStringLiteral("moi"));
    QVERIFY(media.contains(QStringLiteral("date")));

    // Named after the time, whether within one second or not.
    QCOMPARE(upload(QString(), "five").status, 200);
    QCOMPARE(upload(QString(), "six").status, 200);
    medias = mediasOf(api, QStringLiteral("N"));
    // Five medias: Second, PREMIER, the x.bin media, and the two named after the time.
    QCOMPARE(medias.size(), 5);
    QVERIFY(medias.at(3).toObject().value(QStringLiteral("name")).toString().startsWith(QStringLiteral("media_")));
    QVERIFY(medias.at(4).toObject().value(QStringLiteral("name")).toString().startsWith(QStringLiteral("media_")));
    // The path field is handed straight to readTestFile, so it is a full path, not one relative to
    // the project.
    QCOMPARE(readTestFile(medias.at(3).toObject().value(QStringLiteral("path")).toString()), QByteArray("five"));
}

// A node holding two names that differ in case only (the window's editor allows it): an upload
// of one of them replaces that very one, never answering 500 for a name the project holds twice.
void TestApiUpload::exactNameIsTheOneReplaced()
{
    Graph g = uploadGraph();
    for (const char *name : {"A", "a"}) {
        Media m;
        m.name = QString::fromLatin1(name);
        // Both seed medias share one file value, so only their names, A and a, tell them apart.
        m.file = QStringLiteral("resources:/icons/ip.png");
        g.nodes[QStringLiteral("N")].medias.append(m);
    }
    ApiTestServer api(g);
    const HttpReply reply =
        api.call("POST", QStringLiteral("/api/node/media?db=alpha&id=N&name=a&filename=f.txt"), api.writeKey, "new");
    QCOMPARE(reply.status, 200);
    // In rowid order, A is untouched and a, the exact-case match, now points at the uploaded file.
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT name, file FROM node_medias ORDER BY rowid")),
             (QStringList{"A|resources:/icons/ip.png", "a|nodes/N/medias/f.txt"}));
}

// An uploaded media can be found by the digest that sha256Hex gives of its bytes. The bytes
// include non-ASCII text, so the digest covers the exact encoded bytes sent.
void TestApiUpload::digestFindsTheMedia()
{
    ApiTestServer api(uploadGraph());
    const QByteArray bytes("contenu téléversé");
    const HttpReply reply = api.call("POST", QStringLiteral("/api/node/media?db=alpha&id=N&filename=f.txt"), api.writeKey, bytes);
    QCOMPARE(reply.status, 200);
    // The lookup's path is absolute: the project folder joined to the stored path from the upload
    // reply.
    const HttpReply media = api.get(QStringLiteral("/api/media?db=alpha&fields=node_id,path&sha=") + sha256Hex(bytes), api.readKey);
    QCOMPARE(media.status, 200);
    QCOMPARE(media.json().value(QStringLiteral("media")).toObject().value(QStringLiteral("path")).toString(),
             projectDir(api) + QLatin1Char('/') + reply.json().value(QStringLiteral("stored")).toString());
}

void TestApiUpload::bodyLimit()
{
    ApiTestServer api(uploadGraph());
    // One byte more than the limit is refused from its head, before the body is sent.
    RawClient client(api.port());
    // Only a head is sent, announcing 209715201 bytes, which is 200 × 1024 × 1024 + 1. The server
    // must answer 413 and close without waiting for a body.
    client.send("POST /api/node/media?db=alpha&id=N&filename=big.bin HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                + api.writeKey + "\r\nContent-Length: 209715201\r\n\r\n");
    QVERIFY(client.waitForClose());
    QCOMPARE(client.status(), 413);

    // Exactly 209715200 bytes, the limit itself, must be accepted and stored whole.
    const QByteArray limit(209715200, 'k');
    // Qt 6.4's HTTP layer takes about 10 s to read 200 MiB.
    const HttpReply reply = apiCall(api.port(), "POST", QStringLiteral("/api/node/media?db=alpha&id=N&filename=big.bin"),
                                    api.writeKey, limit, 120000);
    QCOMPARE(reply.status, 200);
    QCOMPARE(QFileInfo(projectDir(api) + QStringLiteral("/nodes/N/medias/big.bin")).size(), limit.size());
}

// A disk that fills up while the upload is staged: a bare 500, nothing left in the project.
void TestApiUpload::fullDiskLeavesNothing()
{
    ApiTestServer api(uploadGraph());
    // Snapshot of the graph rows, to prove that the failed upload changes nothing.
    const QStringList before = graphRows(api.dbPath);
    HttpReply reply;
    {
        // While limit is in scope, file sizes are capped at 4096, below the 65536 bytes sent, so
        // staging the body fails. The braces lift the cap before the checks read the project.
        FileSizeLimit limit(4096);
        // Where no such cap can be set, the test is skipped.
        if (!limit.active())
            QSKIP("no file size limit on this platform");
        reply = api.call("POST", QStringLiteral("/api/node/media?db=alpha&id=N&filename=big.bin"), api.writeKey,
                         QByteArray(64 * 1024, 'b'));
    }
    QCOMPARE(reply.status, 500);
    QVERIFY(reply.body.isEmpty());
    QCOMPARE(graphRows(api.dbPath), before);
    // The partly written staged file and the .staging folder itself must both be removed.
    QVERIFY(stagingGone(api));
}

// A project folder from elsewhere whose ".staging", or a file in it, is a link to another
// folder or file: the upload never writes there.
void TestApiUpload::linksInStagingLeadNowhere()
{
    // Runs once with .staging itself a link to another folder, and once with a link named
    // notes.txt inside a real .staging folder.
    for (const bool folderLink : {true, false}) {
        ApiTestServer api(uploadGraph());
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("notes.txt"));
        QVERIFY(writeTestFile(outside, "the analyst's"));
        const QString staging = projectDir(api) + QStringLiteral("/.staging");
        if (folderLink) {
            QVERIFY(QFile::link(elsewhere.path(), staging));
        } else {
            QVERIFY(QDir().mkpath(staging));
            QVERIFY(QFile::link(outside, staging + QStringLiteral("/notes.txt")));
        }
        const HttpReply reply = api.call("POST", QStringLiteral("/api/node/media?db=alpha&id=N&filename=notes.txt"),
                                         api.writeKey, QByteArray("uploaded"));
        // A linked .staging folder makes the upload fail with 500. A linked file inside a real
        // folder is replaced rather than followed, and the upload succeeds.
        QCOMPARE(reply.status, folderLink ? 500 : 200);
        QCOMPARE(readTestFile(outside), QByteArray("the analyst's"));
        // The outside folder must not gain any file, such as a staged copy written through the
        // folder link.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
        if (!folderLink) {
            // The link itself is gone, and a plain file holding the uploaded bytes stands in its
            // place.
            QVERIFY(!QFileInfo(staging + QStringLiteral("/notes.txt")).isSymLink());
            QCOMPARE(stagedBytes(api, QStringLiteral("notes.txt")), QByteArray("uploaded"));
        }
    }
}

// A HEAD request gets the head GET would get, and nothing after it: a body would be read as the
// start of the next reply on the connection.
void TestApiUpload::headOfHealthHasNoBody()
{
    ApiTestServer api(uploadGraph());
    RawClient client(api.port());
    // A HEAD and a GET are sent together on one connection. A body wrongly sent after the HEAD's
    // head would sit just before the second status line.
    client.send("HEAD /health HTTP/1.1\r\nHost: x\r\n\r\nGET /version HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits until the GET's body, the text the reply ends with, has arrived.
    QVERIFY(client.waitFor([&client] { return client.received().endsWith("Kalvio API v1"); }));
    const QByteArray received = client.received();
    QVERIFY2(received.startsWith("HTTP/1.1 200"), received.constData());
    // The search starts at offset 1, so it finds the second reply's status line and not the first.
    const qsizetype second = received.indexOf("HTTP/1.1 200", 1);
    QVERIFY2(second > 0, received.constData());
    const QByteArray head = received.left(second);
    QVERIFY2(head.endsWith("\r\n\r\n"), head.constData());
    // The HEAD head announces a length of 2, as a GET of /health would, yet no bytes may follow
    // it.
    QVERIFY2(head.contains("Content-Length: 2\r\n"), head.constData());
    // The GET reply's body follows its head directly, with nothing in between.
    QVERIFY(received.mid(second).endsWith("\r\n\r\nKalvio API v1"));
}

KALVIO_TEST(TestApiUpload)
#include "tst_apiupload.moc"

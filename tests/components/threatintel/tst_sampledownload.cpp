/*
 * Tests the sample-download component end to end against a fake HTTP server held by
 * SampleRunFixture. Each test queues answers for the create, status and download paths, adds graph
 * nodes and calls run(). It then checks the server's recorded requests, the log lines, the pauses
 * the run asked for, the files left in the archive folder and the graph. A run takes a hash from
 * the node, posts a ZIP job, and reads the job's status until it says "finished". It then
 * downloads the archive and attaches it as a media, either to the node itself or to a new MALWARE
 * node linked to it. Further tests cover the options dialog, hash choice, each failure path, quota
 * waits, time-outs, redirects, symbolic links and cancellation.
 */
#include "sampledownloadfixture.h"

#include "common/scopedconfig.h"
#include "common/testregistry.h"

#include "components/componentrun.h"
#include "components/componentutils.h"
#include "model/filedigest.h"
#include "net/requestpacer.h"

#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QTest>

namespace {

using Pauses = QList<QPair<int, int>>;
using Attributes = QList<QPair<QString, QString>>;

// A 64-hex-digit value; download() writes it in upper case with spaces around it and expects this
// lower-case form back in the request body, the stored file name and the new node's label.
const QString kHash = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
// A 32-hex-digit value used as a node label or md5 attribute; tests expect the stored archive to
// be named after it, as in <kMd5>.zip.
const QString kMd5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

// Status path of a job as the fake server records it: kZipPath, a slash, then the id, so "job-1_A"
// gives kZipPath + "/job-1_A"; appending "/download" gives the archive path.
QString jobPath(const QString &id)
{
    return QString::fromLatin1(kZipPath) + QLatin1Char('/') + id;
}

} // namespace

class TestSampleDownload : public QObject
{
    Q_OBJECT

private slots:
    // A FICHIER/MALWARE node gets the archive as a media; any other node gets a MALWARE node
    // beside it holding the archive, and a "lié à" relation. The archive's password, the same
    // for every sample, reaches the request, the description and the archive.
    void download_data()
    {
        // The " malware " row expects no new node, so the type must be matched after trimming and
        // without regard to case; newNode says whether a MALWARE node must be created beside the
        // node.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("newNode");
        QTest::newRow("malware node") << " malware " << false;
        QTest::newRow("ip node") << "IP" << true;
    }

    void download()
    {
        QFETCH(QString, type);
        QFETCH(bool, newNode);
        SampleRunFixture f;
        QVERIFY(f.temp.path() != QString() && f.home.isValid());
        const QString expectedPassword = QStringLiteral("zoblatin");
        // The run must post this same password, or unzipTests below cannot open the stored
        // archive.
        const QByteArray archive = SampleRunFixture::makeZip(expectedPassword);
        QVERIFY(archive.startsWith("PK\x03\x04"));
        // The capitalized "Finished" does not end the wait, so three status reads are made, each
        // after a 1000 ms pause, before the download.
        f.scriptJob("job-1_A", {"running", "Finished", "finished"}, archive);
        // The SHA256 attribute is upper case with spaces around it; the body and file name checked
        // below hold kHash as is, so the run must trim and lower-case it. The position (100, 200)
        // is the base for the new node's place.
        f.addNode(QStringLiteral("n"), type, QStringLiteral("sample"),
                  {{QStringLiteral("SHA256"), QStringLiteral("  ") + kHash.toUpper() + QStringLiteral(" ")}},
                  QPointF(100, 200));
        // Taken before the run so the media date can be bounded from below.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        f.run({QStringLiteral("n")});

        const QString job = jobPath(QStringLiteral("job-1_A"));
        // One POST to the job endpoint, three status reads, one download, in that order.
        QCOMPARE(f.server.paths(), (QStringList{QString::fromLatin1(kZipPath), job, job, job,
                                                job + QStringLiteral("/download")}));
        const FakeHttpRequest create = f.server.requests().first();
        QCOMPARE(create.method, QByteArray("POST"));
        QCOMPARE(create.header("content-type"), QByteArray("application/json"));
        // Compared byte for byte, so the key order and the absence of spaces in the JSON matter.
        QCOMPARE(create.body, R"({"data":{"hashes":[")" + kHash.toLatin1() + R"("],"password":")" +
                                  expectedPassword.toUtf8() + R"("}})");
        for (const FakeHttpRequest &request : f.server.requests()) {
            // Every request to the service, the download included, must carry the configured key.
            QCOMPARE(request.header("x-apikey"), QByteArray("K3Y"));
            QCOMPARE(request.header("user-agent"), QByteArray("Mozilla/5.0")); // Qt's, none of Kalvio's
        }

        // The archive is stored under the sample hash, not the job id.
        const QString stored = QDir(f.temp.archiveFolder()).filePath(kHash + QStringLiteral(".zip"));
        QCOMPARE(f.temp.archiveFiles(), QStringList{kHash + QStringLiteral(".zip")}); // no job-id file left
        QVERIFY(SampleRunFixture::unzipTests(stored, expectedPassword));

        // An IP node gains one MALWARE node and one edge; a malware node stays alone and takes the
        // archive itself.
        QCOMPARE(f.graph.nodes.size(), newNode ? 2 : 1);
        QCOMPARE(f.graph.edges.size(), newNode ? 1 : 0);
        Node holder = f.graph.nodes.value(QStringLiteral("n"));
        if (newNode) {
            QVERIFY(holder.medias.isEmpty());
            // With exactly one edge, begin() is that edge.
            const Edge edge = f.graph.edges.begin().value();
            QCOMPARE(edge.src, QStringLiteral("n"));
            QCOMPARE(edge.label, QStringLiteral("lié à"));
            QCOMPARE(edge.type, QStringLiteral("related_to"));
            QCOMPARE(edge.direction, EdgeDirection::Undirected);
            QCOMPARE(edge.color, QColor(200, 60, 60));
            holder = f.graph.nodes.value(edge.dst);
            QCOMPARE(holder.type, QStringLiteral("MALWARE"));
            QCOMPARE(holder.label, kHash);
            // The new node sits at the source node's position moved by (60, -40): (100, 200)
            // becomes (160, 160).
            QCOMPARE(holder.pos, QPointF(160, 160));
            QVERIFY(QFileInfo(holder.mediaPath).isAbsolute());
            // The icon path is absolute and must point to a file that exists.
            QVERIFY(holder.mediaPath.endsWith(QLatin1String("icons/Cyber/malware rouge.png")));
            QVERIFY(QFileInfo::exists(holder.mediaPath));
            QCOMPARE(f.recorded.log.last(), QStringLiteral("[OK] %1 — nœud MALWARE créé + ZIP + lien").arg(kHash));
        } else {
            QCOMPARE(f.recorded.log.last(), QStringLiteral("[OK] %1 — archive ZIP attachée au nœud").arg(kHash));
        }
        // Whichever node holds the archive, it has exactly one media with the fields checked
        // below.
        QCOMPARE(holder.medias.size(), 1);
        const Media media = holder.medias.first();
        // The name carries the first 12 hex digits of the hash.
        QCOMPARE(media.name, QStringLiteral("VirusTotal ZIP (0123456789ab)"));
        QCOMPARE(media.file, stored);
        QCOMPARE(media.description,
                 QStringLiteral("Archive ZIP (mot de passe: %1) téléchargée depuis VirusTotal").arg(expectedPassword));
        QCOMPARE(media.author, QStringLiteral("VirusTotal"));
        // The date must be set, in UTC, and not earlier than one second before the run started.
        QVERIFY(media.date && media.date->timeSpec() == Qt::UTC && *media.date >= before.addSecs(-1));
        QCOMPARE(media.sha256, fileSha256(stored)); // the archive's digest, not the sample's
        QVERIFY(media.sha256 != kHash);
        // The second status read, "Finished" at 50%, is logged with its attempt number out of 40.
        QVERIFY(f.recorded.log.contains(QStringLiteral("[VT] status=Finished progress=50% (attempt 2/40)")));
        // Three 1000 ms waits, one before each status read, then a final {200, 3} pause after the
        // archive.
        QCOMPARE(f.recorded.pauses, (Pauses{{1000, 0}, {1000, 0}, {1000, 0}, {200, 3}}));
    }

    // The options dialog: its help as a plain label above the form, the configured key in a
    // field without placeholder, the time-out.
    void optionsDialog()
    {
        ScopedHome home;
        ScopedConfig config;
        // The dialog must pick up this key from the configuration when it is built.
        ComponentUtils::setApiKey(QStringLiteral("VirusTotal"), QStringLiteral("configured"));
        ComponentFileVirusTotalDownloadDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("VirusTotal — Télécharger le sample"));
        // No group box: the form sits directly in the dialog.
        QVERIFY(!dialog.findChild<QGroupBox *>());
        QCOMPARE(namedChild<QLabel>(&dialog, "helpLabel")->text(),
                 QStringLiteral("Télécharge un binaire depuis VirusTotal si disponible.\nSi le nœud n’est pas de type "
                                "FICHIER/MALWARE, un nœud MALWARE est créé et relié."));
        auto *key = namedChild<QLineEdit>(&dialog, "apiKeyEdit");
        QCOMPARE(key->text(), QStringLiteral("configured"));
        QVERIFY(key->placeholderText().isEmpty());
        // The key is masked.
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        auto *timeout = namedChild<QSpinBox>(&dialog, "timeoutSpin");
        // Time-out range 1000 to 120000 ms, 15000 by default.
        QCOMPARE(QList<int>({timeout->minimum(), timeout->maximum(), timeout->value()}), QList<int>({1000, 120000, 15000}));
    }

    // Which hash a node gives; an attribute that is no digest counts as empty, so nothing that
    // could leave the archive folder reaches a path.
    void hashPick_data()
    {
        // Each row gives the node's attributes in order, its label, and the hash the run must
        // send, or an empty hash when the node must be skipped.
        QTest::addColumn<Attributes>("attributes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hash");
        // sha1 wins over md5 even though md5 comes first; its 40 upper-case digits are sent
        // lower-cased.
        QTest::newRow("sha1 before md5") << Attributes{{"md5", kMd5}, {"sha1", QString(40, 'A')}} << ""
                                         << QString(40, 'a');
        // A value that is not hex digits is dropped, so no path is built from it and the node is
        // skipped.
        QTest::newRow("md5 of a path") << Attributes{{"md5", "../../x"}} << "" << "";
        // A sha256 of three digits is discarded and the run falls back to the md5.
        QTest::newRow("bad sha256, good md5") << Attributes{{"sha256", "abc"}, {"md5", kMd5}} << "" << kMd5;
        // With no attributes the label is used, trimmed and lower-cased.
        QTest::newRow("40-digit label") << Attributes{} << QStringLiteral("  %1 ").arg(QString(40, 'B'))
                                        << QString(40, 'b');
        // 31 and 65 digits fit no accepted length, so both labels are rejected.
        QTest::newRow("31-digit label") << Attributes{} << QString(31, 'c') << "";
        QTest::newRow("65-digit label") << Attributes{} << QString(65, 'c') << "";
        QTest::newRow("label with a slash") << Attributes{} << QString(16, 'c') + "/" + QString(16, 'c') << "";
    }

    void hashPick()
    {
        QFETCH(Attributes, attributes);
        QFETCH(QString, label);
        QFETCH(QString, hash);
        SampleRunFixture f;
        f.addNode(QStringLiteral("n"), QStringLiteral("FICHIER"), label, attributes);
        f.run({QStringLiteral("n")});
        // A skipped node leaves exactly one log line and never reaches the server.
        if (hash.isEmpty()) {
            QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[SKIP] n — aucun hash détecté")});
            QVERIFY(f.server.requests().isEmpty());
            QVERIFY(f.recorded.pauses.isEmpty());
        } else {
            // Only the create request is checked; its hashes array must hold exactly the picked
            // value.
            QCOMPARE(f.server.requests().size(), 1);
            QVERIFY(f.server.requests().first().body.contains("[\"" + hash.toLatin1() + "\"]"));
        }
    }

    // Every failure: its line, nothing written into the graph, no file left, no pause.
    void failures_data()
    {
        // The three lists are queued on the create, status and download paths; error is the text
        // after the node's [KO] line, and vtLine is a [VT] line that must also appear in the log.
        QTest::addColumn<QList<FakeHttpResponse>>("creates");
        QTest::addColumn<QList<FakeHttpResponse>>("polls");
        QTest::addColumn<QList<FakeHttpResponse>>("downloads");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("vtLine");
        using R = QList<FakeHttpResponse>;
        // "created" is reused by the later rows; "late" is delayed 1500 ms, past the 1000 ms
        // time-out set in failures(), so the create call times out.
        const FakeHttpResponse created = jobAnswer("j1", "starting");
        FakeHttpResponse late = created;
        late.delayMs = 1500;
        // A failed request is Qt's error number, the body unread.
        QTest::newRow("create 404") << R{FakeHttpResponse::json("{}", 404)} << R{} << R{} << "Réseau: 203"
                                    << "[VT] create failed: Réseau: 203";
        const QString refused = QStringLiteral("Réseau: %1").arg(int(QNetworkReply::AuthenticationRequiredError));
        QTest::newRow("create, key refused")
            << R{FakeHttpResponse::json(R"({"error":{"code":"WrongCredentialsError","message":"Wrong API key"}})", 401)}
            << R{} << R{} << refused << "[VT] create failed: " + refused;
        const QString late5 = QStringLiteral("Réseau: 5");
        QTest::newRow("create time-out") << R{late} << R{} << R{} << late5 << "[VT] create failed: " + late5;
        // An HTML answer with status 200 fails JSON parsing.
        QTest::newRow("create html") << R{FakeHttpResponse::typed("text/html", "<html>")} << R{} << R{}
                                     << "Réponse JSON invalide" << "[VT] create failed: Réponse JSON invalide";
        // An empty JSON body is reported by its status alone.
        QTest::newRow("create empty body") << R{FakeHttpResponse::json("")} << R{} << R{} << "HTTP 200"
                                           << "[VT] create failed: HTTP 200";
        // A JSON object without an id leaves the error text empty, so the log line ends right
        // after the colon.
        QTest::newRow("create without id") << R{FakeHttpResponse::json(R"({"data":{}})")} << R{} << R{} << ""
                                           << "[VT] create failed: ";
        // A job id holding "../" is refused before any status path is built from it.
        QTest::newRow("job id with a path") << R{jobAnswer("../../x", "starting")} << R{} << R{}
                                            << "Identifiant de job invalide"
                                            << "[VT] create failed: Identifiant de job invalide";
        const QString serverError = QStringLiteral("Réseau: %1").arg(int(QNetworkReply::InternalServerError));
        // The create succeeds and the first status read fails with 500.
        QTest::newRow("status 500") << R{created} << R{FakeHttpResponse::json("{}", 500)} << R{} << serverError
                                    << "[VT] status check failed: " + serverError;
        // The job states the service documents as failures end the wait at once.
        for (const char *state : {"timeout", "error-starting", "error-creating"})
            QTest::addRow("status %s", state)
                << R{created} << R{jobAnswer("j1", "creating"), jobAnswer("j1", state)} << R{}
                << QStringLiteral("ZIP status: %1").arg(QLatin1String(state))
                << QStringLiteral("[VT] zip failed with status %1").arg(QLatin1String(state));
        // A 404 on the download, even with a JSON error body, ends like the create 404.
        QTest::newRow("download 404") << R{created} << R{jobAnswer("j1", "finished")}
                                      << R{FakeHttpResponse::json(R"({"error":{"code":"NotFoundError","message":"Zip file not found"}})", 404)}
                                      << "Réseau: 203" << "[VT] download failed: Réseau: 203";
        // A 200 download with no bytes fails.
        QTest::newRow("download empty") << R{created} << R{jobAnswer("j1", "finished")}
                                        << R{FakeHttpResponse::typed("application/zip", "")}
                                        << "HTTP 200 ou corps vide" << "[VT] download failed: HTTP 200 ou corps vide";
        // A body that is not a ZIP, here HTML, is refused.
        QTest::newRow("download not a zip") << R{created} << R{jobAnswer("j1", "finished")}
                                            << R{FakeHttpResponse::typed("text/html", "<html>quota</html>")}
                                            << "Contenu non ZIP" << "[VT] download failed: Contenu non ZIP";
    }

    void failures()
    {
        QFETCH(QList<FakeHttpResponse>, creates);
        QFETCH(QList<FakeHttpResponse>, polls);
        QFETCH(QList<FakeHttpResponse>, downloads);
        QFETCH(QString, error);
        QFETCH(QString, vtLine);
        SampleRunFixture f;
        // The short time-out makes the 1500 ms create answer time out.
        f.timeoutMs = 1000;
        // Each list goes to its own path; rows leave the later lists empty when the run must stop
        // earlier.
        for (const FakeHttpResponse &r : creates)
            f.server.enqueue(QString::fromLatin1(kZipPath), r);
        for (const FakeHttpResponse &r : polls)
            f.server.enqueue(jobPath(QStringLiteral("j1")), r);
        for (const FakeHttpResponse &r : downloads)
            f.server.enqueue(jobPath(QStringLiteral("j1/download")), r);
        // An IP node would get a MALWARE node on success, so finding one node and no edge
        // afterwards shows nothing was written.
        f.addNode(QStringLiteral("n"), QStringLiteral("IP"), kMd5);
        f.run({QStringLiteral("n")});
        QCOMPARE(f.recorded.log.last(), QStringLiteral("[KO] %1 — %2").arg(kMd5, error));
        QVERIFY(f.recorded.log.contains(vtLine));
        QCOMPARE(f.graph.nodes.size(), 1);
        QVERIFY(f.graph.edges.isEmpty());
        // Neither the archive nor a job-id file survives a failure.
        QVERIFY(f.temp.archiveFiles().isEmpty());
        for (const auto &pause : f.recorded.pauses)
            QCOMPARE(pause.second, 0); // poll waits only, no pause after a failure
    }

    // Over the key's quota each step answers 429 "QuotaExceededError": the run waits (a minute,
    // as no "Retry-After" says otherwise) and asks again; the archive still comes.
    void quotaExceeded()
    {
        SampleRunFixture f;
        const FakeHttpResponse quota =
            FakeHttpResponse::json(R"({"error":{"code":"QuotaExceededError","message":"Quota exceeded"}})", 429);
        // Each of the three paths first answers 429 once; scriptJob then supplies the normal
        // answers.
        f.server.enqueue(QString::fromLatin1(kZipPath), quota);
        f.server.enqueue(jobPath(QStringLiteral("j1")), quota);
        f.server.enqueue(jobPath(QStringLiteral("j1/download")), quota);
        // One status read returning "finished", then the archive.
        f.scriptJob("j1", {"finished"}, SampleRunFixture::makeZip("zoblatin"));
        f.addNode(QStringLiteral("n"), QStringLiteral("FICHIER"), kMd5);
        f.run({QStringLiteral("n")});
        QCOMPARE(f.recorded.log.last(), QStringLiteral("[OK] %1 — archive ZIP attachée au nœud").arg(kMd5));
        QCOMPARE(f.recorded.log.count(
                     QStringLiteral("[INFO] Limite de requêtes du service atteinte (HTTP 429): nouvel essai dans 60 s")),
                 3);
        // Six requests: create, status and download each asked twice.
        QCOMPARE(f.server.requests().size(), 6);
        // A minute before each second try (counted by the clock, so a millisecond may have gone),
        // besides the poll's second and the pause after the archive.
        QCOMPARE(f.recorded.pauses.size(), 5);
        // Pauses in order: minute before the second create, 1000 ms before the status read, minute
        // before the second status read, minute before the second download, then the final {200,
        // 3}.
        const QList<int> minuteAt{0, 2, 3};
        for (int i : minuteAt)
            QVERIFY2(f.recorded.pauses.at(i).first > 59000, qPrintable(QString::number(f.recorded.pauses.at(i).first)));
        QCOMPARE(f.recorded.pauses.at(1), qMakePair(1000, 0));
        QCOMPARE(f.recorded.pauses.at(4), qMakePair(200, 3));
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n")).medias.size(), 1);
    }

    // A job that never finishes: 40 status requests paced 1 s then 2 s apart, then give up.
    void pollGivesUp()
    {
        SampleRunFixture f;
        f.server.enqueue(QString::fromLatin1(kZipPath), jobAnswer("j1", "starting"));
        // answer gives the same reply to every status read, and "Finished" with a capital never
        // counts as done.
        f.server.answer(jobPath(QStringLiteral("j1")), jobAnswer("j1", "Finished"));
        f.addNode(QStringLiteral("n"), QStringLiteral("FICHIER"), kMd5);
        f.run({QStringLiteral("n")});
        // One create plus 40 status reads, no download.
        QCOMPARE(f.server.requests().size(), 41);
        QCOMPARE(f.recorded.log.last(),
                 QStringLiteral("[KO] %1 — Timeout: zip non prêt après 40 tentatives").arg(kMd5));
        // The first four waits are 1000 ms and the remaining 36 are 2000 ms, one before each of
        // the 40 status reads.
        Pauses expected(4, {1000, 0});
        expected += Pauses(36, {2000, 0});
        QCOMPARE(f.recorded.pauses, expected);
    }

    // A temporary folder that does not exist: an error, and nothing written in the working
    // folder instead.
    void missingTempFolder()
    {
        SampleRunFixture f;
        f.scriptJob("j1", {"finished"}, SampleRunFixture::makeZip("zoblatin"));
        f.addNode(QStringLiteral("n"), QStringLiteral("FICHIER"), kMd5);
        // TMPDIR is saved and put back after the run, so later tests see it unchanged.
        const QByteArray previous = qgetenv("TMPDIR");
        // Points to a folder that does not exist.
        qputenv("TMPDIR", QFile::encodeName(f.temp.path() + QStringLiteral("/gone")));
        const QString workingBefore = QDir::currentPath();
        // The working folder is switched to an empty temporary one, so any write that fell back to
        // it would show up there; it is restored right after the run.
        QTemporaryDir working;
        QDir::setCurrent(working.path());
        f.run({QStringLiteral("n")});
        QDir::setCurrent(workingBefore);
        qputenv("TMPDIR", previous);
        QCOMPARE(f.recorded.log.last(), QStringLiteral("[KO] %1 — Dossier temporaire introuvable").arg(kMd5));
        // The working folder must still be empty.
        QVERIFY(QDir(working.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        // Found out before anything is asked of the service: no job created for nothing.
        QVERIFY(f.server.requests().isEmpty());
    }

    // The download's time-out counts silence, not the whole transfer: an archive that keeps
    // coming in small pieces for longer than the time-out arrives whole; a link that falls
    // silent fails after the time-out.
    void slowDownload()
    {
        const QByteArray archive = SampleRunFixture::makeZip("zoblatin");
        FakeHttpResponse slow = FakeHttpResponse::typed("application/zip", archive);
        // Splits the archive into about eight pieces, each of at least one byte.
        slow.pieceBytes = qMax<int>(1, int(archive.size() / 8));
        slow.pieceDelayMs = 120; // about 1 s in all, over a time-out of 400 ms
        SampleRunFixture f;
        // 400 ms is longer than each 120 ms gap but shorter than the whole transfer, so only a
        // time-out on silence lets the download finish.
        f.timeoutMs = 400;
        f.server.enqueue(QString::fromLatin1(kZipPath), jobAnswer("j1", "starting"));
        f.server.enqueue(jobPath(QStringLiteral("j1")), jobAnswer("j1", "finished"));
        f.server.enqueue(jobPath(QStringLiteral("j1/download")), slow);
        f.addNode(QStringLiteral("n"), QStringLiteral("FICHIER"), kMd5);
        f.run({QStringLiteral("n")});
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n")).medias.size(), 1);
        QFile stored(QDir(f.temp.archiveFolder()).filePath(kMd5 + QStringLiteral(".zip")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The archive arrives byte for byte.
        QCOMPARE(stored.readAll(), archive);

        SampleRunFixture g;
        // A second fixture whose download never answers: after 300 ms of silence it must fail with
        // "Réseau: 5".
        g.timeoutMs = 300;
        g.server.enqueue(QString::fromLatin1(kZipPath), jobAnswer("j2", "starting"));
        g.server.enqueue(jobPath(QStringLiteral("j2")), jobAnswer("j2", "finished"));
        g.server.enqueue(jobPath(QStringLiteral("j2/download")), FakeHttpResponse::noAnswer());
        g.addNode(QStringLiteral("n"), QStringLiteral("FICHIER"), kMd5);
        g.run({QStringLiteral("n")});
        QCOMPARE(g.recorded.log.last(), QStringLiteral("[KO] %1 — Réseau: 5").arg(kMd5));
        // Nothing is stored after the stalled download.
        QVERIFY(g.temp.archiveFiles().isEmpty());
    }

    // The download is redirected to another host: followed, without the key there.
    void redirectLeavesTheKey()
    {
        SampleRunFixture f;
        // A second fake server stands for the other host; its fallback answers any path with the
        // archive.
        FakeHttpServer storage;
        storage.setFallback(FakeHttpResponse::typed("application/zip", SampleRunFixture::makeZip("zoblatin")));
        f.server.enqueue(QString::fromLatin1(kZipPath), jobAnswer("j1", "starting"));
        f.server.enqueue(jobPath(QStringLiteral("j1")), jobAnswer("j1", "finished"));
        f.server.enqueue(jobPath(QStringLiteral("j1/download")),
                         FakeHttpResponse::redirect((storage.baseUrl() + QStringLiteral("/blob")).toUtf8()));
        f.addNode(QStringLiteral("n"), QStringLiteral("FICHIER"), kMd5);
        f.run({QStringLiteral("n")});
        // The redirect was followed to /blob exactly once.
        QCOMPARE(storage.paths(), QStringList{QStringLiteral("/blob")});
        QVERIFY(!storage.requests().first().hasHeader("x-apikey"));
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n")).medias.size(), 1);
    }

    // Symbolic links planted in the folder under the names the run writes are replaced, never
    // written through.
    void linksNotWrittenThrough()
    {
        SampleRunFixture f;
        // The archive folder is made first so the links can be placed in it.
        QVERIFY(QDir().mkpath(f.temp.archiveFolder()));
        const QString outside = QDir(f.temp.path()).filePath(QStringLiteral("precious.txt"));
        QFile precious(outside);
        QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write("keep me") == 7);
        precious.close();
        const QDir folder(f.temp.archiveFolder());
        // One link under the job-id name and one under the final hash name, both pointing at the
        // file outside the folder.
        QVERIFY(QFile::link(outside, folder.filePath(QStringLiteral("j1.zip"))));
        QVERIFY(QFile::link(outside, folder.filePath(kMd5 + QStringLiteral(".zip"))));
        f.scriptJob("j1", {"finished"}, SampleRunFixture::makeZip("zoblatin"));
        f.addNode(QStringLiteral("n"), QStringLiteral("FICHIER"), kMd5);
        f.run({QStringLiteral("n")});
        QVERIFY(precious.open(QIODevice::ReadOnly));
        // The target outside the folder keeps its content.
        QCOMPARE(precious.readAll(), QByteArray("keep me"));
        const QFileInfo stored(folder.filePath(kMd5 + QStringLiteral(".zip")));
        // The final name is now a regular file, and the job-id link is gone.
        QVERIFY(stored.isFile() && !stored.isSymLink());
        QCOMPARE(f.temp.archiveFiles(), QStringList{kMd5 + QStringLiteral(".zip")});
    }

    // The node deleted during its download gets nothing; the next node is handled; Cancel
    // during a download ends it at once (nothing kept, no line: the node is not processed) and
    // the run before the next node.
    void nodeGoneAndCancel()
    {
        SampleRunFixture f;
        const QByteArray archive = SampleRunFixture::makeZip("zoblatin");
        // Each job finishes on its first status read, so each node costs three requests: create,
        // status, download.
        f.scriptJob("j1", {"finished"}, archive);
        f.scriptJob("j2", {"finished"}, archive);
        // n1 is an IP node and would get a MALWARE node; n2 and n3 are files.
        f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), kMd5);
        f.addNode(QStringLiteral("n2"), QStringLiteral("FICHIER"), QString(40, 'e'));
        f.addNode(QStringLiteral("n3"), QStringLiteral("FICHIER"), QString(40, 'f'));
        // Called as each request reaches the server: n1 is removed while its download is served,
        // and Cancel is pressed while n2's download is served.
        f.server.onRequest = [&f](const FakeHttpRequest &request) {
            if (request.path.endsWith(QLatin1String("j1/download")))
                f.graph.nodes.remove(QStringLiteral("n1"));
            if (request.path.endsWith(QLatin1String("j2/download")))
                f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->onCancel();
        };
        f.run({QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")});
        QVERIFY(f.recorded.log.contains(
            QStringLiteral("[KO] %1 — nœud supprimé pendant le téléchargement").arg(kMd5)));
        QCOMPARE(f.graph.nodes.size(), 2); // no MALWARE node for the deleted one
        QVERIFY(f.graph.edges.isEmpty());
        QVERIFY(f.graph.nodes.value(QStringLiteral("n2")).medias.isEmpty());
        // n2 was cancelled, not failed, so no [KO] line may name its hash.
        for (const QString &line : std::as_const(f.recorded.log))
            QVERIFY2(!line.startsWith(QStringLiteral("[KO] %1").arg(QString(40, 'e'))), qPrintable(line));
        RunOutcome outcome;
        // takeLastOutcome must return true and fill in the outcome of this run.
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.notProcessed, 2); // n2, stopped, and n3
        QVERIFY(!f.temp.archiveFiles().contains(QStringLiteral("j2.zip"))); // no half archive
        QVERIFY(!f.temp.archiveFiles().contains(QString(40, 'e') + QStringLiteral(".zip")));
        // Three requests for n1 and three for n2 make six.
        QCOMPARE(f.server.requests().size(), 6); // nothing asked for n3
    }
};

KALVIO_TEST(TestSampleDownload)
#include "tst_sampledownload.moc"

#include "asrunfixture.h"

#include "common/stillpaceclock.h"
#include "common/testregistry.h"

#include "components/network/componentipgeolocalisation.h"
#include "components/network/componentiptoas.h"
#include "model/pacing.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTest>

#include <cmath>

// The pace of ip-api.com, shared by IP → AS and the geolocation: 45 requests a minute, the
// waits its "X-Rl" / "X-Ttl" headers ask for, and a 429 waited and asked again.

namespace {

// An answer both components read.
QByteArray locatedAs(int n)
{
    return QStringLiteral(R"({"status":"success","lat":48.85,"lon":2.35,"country":"France","city":"Paris",)"
                          R"("org":"Org","as":"AS64500 Example","asname":"EXAMPLE","query":"192.0.2.%1"})")
        .arg(n)
        .toUtf8();
}

void runComponent(AsRunFixture &f, int component, const QStringList &ids)
{
    if (component == 0)
        f.run<ComponentIpToAs>(ids);
    else
        f.run<ComponentIpGeolocalisation>(ids);
}

} // namespace

class TestIpApi : public QObject
{
    Q_OBJECT

private slots:
    void limitAnswers_data()
    {
        QTest::addColumn<int>("component");
        QTest::newRow("IP → AS") << 0;
        QTest::newRow("geolocation") << 1;
    }

    // No request left in the window ("X-Rl" 0): the next one waits "X-Ttl" and a second. A 429 is waited as
    // it says and the same address is asked again, not the next one. The spacing is read on the
    // pace clock, however the run splits its pauses.
    void limitAnswers()
    {
        QFETCH(int, component);
        const StillPaceClock still;
        AsRunFixture f;
        f.server.answer(QStringLiteral("/json/192.0.2.1"), ipApiAnswer(locatedAs(1), 1, 50));
        f.server.answer(QStringLiteral("/json/192.0.2.2"), ipApiAnswer(locatedAs(2), 0, 42));
        f.server.enqueue(QStringLiteral("/json/192.0.2.3"), ipApiAnswer("", 0, 17, 429));
        f.server.answer(QStringLiteral("/json/192.0.2.3"), ipApiAnswer(locatedAs(3), 44, 60));
        f.server.answer(QStringLiteral("/json/192.0.2.4"), ipApiAnswer(locatedAs(4), 43, 59));
        QStringList ids;
        for (int i = 1; i <= 4; ++i) {
            f.addNode(QString::number(i), QStringLiteral("192.0.2.%1").arg(i), QStringLiteral("IP"));
            ids.append(QString::number(i));
        }
        runComponent(f, component, ids);

        QCOMPARE(f.server.paths(), (QStringList{"/json/192.0.2.1", "/json/192.0.2.2", "/json/192.0.2.3",
                                                "/json/192.0.2.3", "/json/192.0.2.4"}));
        const auto spacing = [&f](int request) {
            return f.server.requests().at(request).clockMs - f.server.requests().at(request - 1).clockMs;
        };
        QCOMPARE(spacing(2), 43000); // "X-Rl" 0, "X-Ttl" 42, and a second more
        QCOMPARE(spacing(3), 18000); // the 429's "X-Ttl" 17, read the same way
        QCOMPARE(f.recorded.log.size(), 5);
        QCOMPARE(f.recorded.log.at(2), QStringLiteral("[INFO] Limite de requêtes du service atteinte (HTTP 429): "
                                                      "nouvel essai dans 18 s"));
        for (const int line : {0, 1, 3, 4})
            QVERIFY2(f.recorded.log.at(line).startsWith(QStringLiteral("[OK] 192.0.2.")),
                     qPrintable(f.recorded.log.at(line)));

        // The pace belongs to the service, not to one run: a new run, of either component,
        // keeps the spacing since the last request.
        f.server.answer(QStringLiteral("/json/192.0.2.5"), ipApiAnswer(locatedAs(5)));
        f.addNode(QStringLiteral("5"), QStringLiteral("192.0.2.5"), QStringLiteral("IP"));
        runComponent(f, 1 - component, {QStringLiteral("5")});
        QCOMPARE(f.server.requests().size(), 6);
        QVERIFY(spacing(5) >= 1360);
    }

    // A service that keeps answering 429: a few tries for that address, each after the wait
    // it names, then Qt's error number, and the run goes on after the same wait.
    void limitThatStays()
    {
        AsRunFixture f;
        f.server.answer(QStringLiteral("/json/192.0.2.1"), ipApiAnswer("", 0, 30, 429));
        f.server.answer(QStringLiteral("/json/192.0.2.2"), ipApiAnswer(locatedAs(2)));
        f.addNode(QStringLiteral("1"), QStringLiteral("192.0.2.1"), QStringLiteral("IP"));
        f.addNode(QStringLiteral("2"), QStringLiteral("192.0.2.2"), QStringLiteral("IP"));
        f.run<ComponentIpToAs>({QStringLiteral("1"), QStringLiteral("2")});
        QCOMPARE(f.server.paths(), (QStringList{"/json/192.0.2.1", "/json/192.0.2.1", "/json/192.0.2.1",
                                                "/json/192.0.2.1", "/json/192.0.2.2"}));
        QCOMPARE(f.recorded.log.at(3),
                 QStringLiteral("[ERREUR] 192.0.2.1 — Réseau: %1").arg(int(QNetworkReply::UnknownContentError)));
        int longWaits = 0;
        for (const auto &[ms, jitter] : std::as_const(f.recorded.pauses))
            longWaits += ms > 29000 && ms <= 31000 ? 1 : 0;
        QCOMPARE(longWaits, 4); // three retries, then the next address (a second more)
    }

    // Under the real pace scale: with no spacing of its own (delay 0), a run of 46 addresses
    // keeps ip-api's limit in time. The fake counts its window as ip-api does (45 requests,
    // "X-Ttl" 1 s here to keep the test short) and would answer 429 past it: none is needed,
    // and the 46th request leaves only once the window has reset.
    void limitKeptInTime()
    {
        AsRunFixture f;
        f.options = [](ComponentOptionsDialog *d) { namedChild<QSpinBox>(d, "delaySpin")->setValue(0); };
        QElapsedTimer clock;
        qint64 windowStart = -1;
        int inWindow = 0;
        int refused = 0;
        QList<qint64> arrivals;
        f.server.onRequest = [&](const FakeHttpRequest &request) {
            if (!clock.isValid())
                clock.start();
            const qint64 now = clock.elapsed();
            arrivals.append(now);
            if (windowStart < 0 || now - windowStart >= 1000) {
                windowStart = now;
                inWindow = 0;
            }
            ++inWindow;
            const int ttl = int(std::ceil((1000 - (now - windowStart)) / 1000.0));
            if (inWindow > 45) {
                ++refused;
                f.server.enqueue(request.path, ipApiAnswer("", 0, ttl, 429));
            } else {
                f.server.enqueue(request.path, ipApiAnswer(locatedAs(1), 45 - inWindow, ttl));
            }
        };
        QStringList ids;
        for (int i = 1; i <= 46; ++i) {
            const QString ip = QStringLiteral("198.51.100.%1").arg(i);
            f.addNode(ip, ip, QStringLiteral("IP"));
            ids.append(ip);
        }
        const double scale = Pacing::pauseScale();
        Pacing::setPauseScale(1.0);
        f.run<ComponentIpGeolocalisation>(ids);
        Pacing::setPauseScale(scale);

        QCOMPARE(arrivals.size(), 46);
        QCOMPARE(refused, 0);
        QVERIFY2(arrivals.last() - arrivals.first() >= 1000,
                 qPrintable(QStringLiteral("%1 ms").arg(arrivals.last() - arrivals.first())));
        QCOMPARE(f.recorded.log.size(), 46);
    }
};

KALVIO_TEST(TestIpApi)
#include "tst_ipapi.moc"

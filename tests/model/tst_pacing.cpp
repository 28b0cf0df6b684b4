#include "common/testregistry.h"

#include "model/pacing.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QTest>

#include <limits>

class TestPacing : public QObject
{
    Q_OBJECT

private slots:
    // The pause of sleepJitter, drawn many times from a seeded generator: always within
    // [max(0, base - jitter), base + jitter], and every value of that range turns up.
    void jitteredPause_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("jitter");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("no base, jitter") << 0 << 50 << 0 << 0;
        QTest::newRow("negative base") << -5 << 0 << 0 << 0;
        QTest::newRow("negative base, jitter") << -5 << 20 << 0 << 0;
        QTest::newRow("no jitter") << 100 << 0 << 100 << 100;
        QTest::newRow("negative jitter") << 100 << -7 << 100 << 100;
        QTest::newRow("common pacing") << 150 << 3 << 147 << 153;
        QTest::newRow("jitter beyond base") << 3 << 10 << 0 << 13;
        QTest::newRow("near the int limit") << std::numeric_limits<int>::max() - 2 << 5
                                            << std::numeric_limits<int>::max() - 7
                                            << std::numeric_limits<int>::max();
    }

    void jitteredPause()
    {
        QFETCH(int, base);
        QFETCH(int, jitter);
        QFETCH(int, low);
        QFETCH(int, high);
        QRandomGenerator rng(20240611u);
        QHash<int, int> seen;
        for (int i = 0; i < 4000; ++i) {
            const int pause = Pacing::jitteredPauseMs(base, jitter, &rng);
            QVERIFY2(pause >= low && pause <= high, qPrintable(QString::number(pause)));
            ++seen[pause];
        }
        QCOMPARE(seen.size(), high - low + 1);
        if (base == 3) // the eight offsets from -10 to -3 all give 0
            QVERIFY(seen.value(0) > 3 * seen.value(13));
        // The process-wide generator stays within the same bounds.
        for (int i = 0; i < 200; ++i) {
            const int pause = Pacing::jitteredPauseMs(base, jitter);
            QVERIFY(pause >= low && pause <= high);
        }
    }

    // Tests run with no pause at all; the recorder sees every pause as it was asked.
    void pauseScaleAndRecorder()
    {
        QCOMPARE(Pacing::pauseScale(), 0.0);
        QList<QPair<int, int>> asked;
        Pacing::setPauseRecorder([&asked](int ms, int jitter) { asked.append({ms, jitter}); });
        Pacing::sleepJitter(150, 3);
        Pacing::sleepJitter(0, 5);
        Pacing::sleepJitter(3600 * 1000, 0); // scaled to nothing: the test goes on
        Pacing::setPauseRecorder({});
        Pacing::sleepJitter(10, 0);
        QCOMPARE(asked, (QList<QPair<int, int>>{{150, 3}, {0, 5}, {3600 * 1000, 0}}));

        Pacing::setPauseScale(-2.0);
        QCOMPARE(Pacing::pauseScale(), 0.0);
        Pacing::setPauseScale(0.5);
        QCOMPARE(Pacing::pauseScale(), 0.5);
        Pacing::setPauseScale(0.0);
    }
};

KALVIO_TEST(TestPacing)
#include "tst_pacing.moc"

#include "common/testregistry.h"

#include "model/projectlock.h"

#include <QTemporaryDir>
#include <QTest>

#include <future>

// The lock of one project database: one holder, or readers together; a holder that writes
// nothing more lets readers in, and a holder waits for the readers inside.
class TestProjectLock : public QObject
{
    Q_OBJECT

private slots:
    void holdersAndReaders();
};

void TestProjectLock::holdersAndReaders()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.kalvio.db"));
    // Told apart by their canonical path: another spelling is the same database.
    const QString spelled = dir.path() + QStringLiteral("/./p.kalvio.db");

    ProjectLock save(path);
    ProjectLock read(spelled);
    ProjectLock otherRead(path);
    ProjectLock otherSave(path);
    QVERIFY(save.tryLock());
    QVERIFY(!read.tryLockForReading());
    QVERIFY(!otherSave.tryLock(20));
    save.letReadersIn();
    QVERIFY(read.tryLockForReading());
    QVERIFY(otherRead.tryLockForReading());
    QVERIFY(!otherSave.tryLock());
    save.unlock();
    // Readers inside: a holder waits for them, and takes the lock as the last one leaves.
    QVERIFY(!save.tryLock());
    read.unlock();
    QVERIFY(!save.tryLock());
    auto taken = std::async(std::launch::async, [&path] {
        ProjectLock waiting(path);
        return waiting.tryLock(5000);
    });
    QTest::qWait(50);
    otherRead.unlock();
    QVERIFY(taken.get());
    // Let in once does not outlive the holder: the next one keeps readers out.
    QVERIFY(save.tryLock());
    QVERIFY(!read.tryLockForReading());
    save.unlock();
    QVERIFY(read.tryLockForReading());
    read.unlock();
}

KALVIO_TEST(TestProjectLock)
#include "tst_projectlock.moc"

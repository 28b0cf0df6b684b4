#include "common/testregistry.h"

#include "model/projectlock.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <future>

// The lock of one project database: one holder, or readers together; a holder that writes
// nothing more lets readers in, and a holder waits for the readers inside, new ones kept out.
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
    // The last reader leaves while a holder waits; a reader that comes meanwhile stays out.
    bool readerCameIn = true;
    auto leaving = std::async(std::launch::async, [&] {
        QThread::msleep(200);
        readerCameIn = read.tryLockForReading();
        otherRead.unlock();
    });
    ProjectLock waiting(path);
    QVERIFY(waiting.tryLock(5000));
    leaving.get();
    QVERIFY(!readerCameIn);
    waiting.unlock();
    // Let in once does not outlive the holder: the next one keeps readers out.
    QVERIFY(save.tryLock());
    QVERIFY(!read.tryLockForReading());
    save.unlock();
    QVERIFY(read.tryLockForReading());
    read.unlock();
}

KALVIO_TEST(TestProjectLock)
#include "tst_projectlock.moc"

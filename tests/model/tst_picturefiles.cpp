#include "common/fifoguard.h"
#include "common/picturefixtures.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "model/regularfile.h"

#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray dataUrl(const QByteArray &mime, const QByteArray &payload)
{
    return "data:" + mime + ";base64," + payload.toBase64();
}

// `bytes` compressed as gzip writes them: qCompress's deflate stream in gzip's frame.
QByteArray gzipped(const QByteArray &bytes)
{
    const QByteArray zlib = qCompress(bytes); // 4 bytes of size, 2 of header, 4 of checksum
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += zlib.mid(6, zlib.size() - 10);
    for (const quint32 value : {crc, quint32(bytes.size())}) {
        for (int shift = 0; shift < 32; shift += 8)
            out += char((value >> shift) & 0xff);
    }
    return out;
}

// A red drawing with `groups` nested groups: its deepest element is `groups` + 2 deep.
QByteArray nestedDrawing(int groups)
{
    return redDrawing(QByteArray("<g>").repeated(groups) + "<rect width=\"1\" height=\"1\" fill=\"#ff0000\"/>"
                      + QByteArray("</g>").repeated(groups));
}

} // namespace

// The one rule by which Kalvio reads a picture a project, a file or a service names: the format
// from the content first, the suffix only for content no reader claims; a drawing (SVG) only
// when it names no file, since Qt's SVG reader opens by itself what a drawing names.
class TestPictureFiles : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data()
    {
        // @fifo@: a FIFO; @outside@: a picture in another folder; @fd@: that picture open, by
        // its /proc/self/fd name; @zeros@ at the end: zeros up to several gigabytes in the file,
        // a few KB of them in the bytes.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("shownFromBytes");

        const QByteArray png = encodedImage(redPicture(), "PNG");
        const QByteArray jpeg = encodedImage(redPicture(), "JPEG");
        const QByteArray hostile = drawingNaming("@fifo@");

        QTest::newRow("picture naming a FIFO") << "good.png" << hostile << false << false;
        QTest::newRow("the same named .svg") << "good.svg" << hostile << false << false;
        QTest::newRow("picture naming a file outside") << "good.png" << drawingNaming("@outside@") << false << false;
        QTest::newRow("picture naming an open file by /proc/self/fd")
            << "good.png" << drawingNaming("@fd@") << false << false;
        QTest::newRow("picture named by a file URL") << "good.png" << drawingNaming("file://@outside@") << false << false;
        QTest::newRow("picture named \"#…\" (a file name to Qt)") << "good.png" << drawingNaming("#a") << false << false;
        QTest::newRow("link without prefix")
            << "good.png" << redDrawing("<image href=\"@fifo@\" width=\"8\" height=\"8\"/>") << false << false;
        QTest::newRow("link of another prefix") << "good.png" << QByteArray(hostile).replace("xlink", "l") << false
                                                << false;
        QTest::newRow("link of another element") << "good.png" << redDrawing("<use xlink:href=\"@outside@#a\"/>") << false
                                                 << false;
        QTest::newRow("entity naming a FIFO")
            << "good.png"
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY f \"@fifo@\">]>") + drawingNaming("&f;") << false
            << false;
        QTest::newRow("default link of the document type naming a FIFO")
            << "good.png"
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE svg [<!ATTLIST image xlink:href CDATA \"@fifo@\">]>")
                   + redDrawing("<image width=\"8\" height=\"8\"/>")
            << false << false;
        QTest::newRow("style sheet instruction naming a FIFO")
            << "good.png"
            << QByteArray("<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/css\" href=\"@fifo@\"?>") + redDrawing()
            << false << false;
        QTest::newRow("data: drawing naming a FIFO")
            << "good.png" << drawingNaming(dataUrl("image/svg+xml", hostile)) << false << false;
        // Qt's SVG reader decodes what follows the last "base64,".
        QTest::newRow("data: drawing behind a picture")
            << "good.png" << drawingNaming(dataUrl("image/png", png) + "#base64," + hostile.toBase64()) << false << false;
        QTest::newRow("compressed drawing") << "good.svgz" << gzipped(redDrawing()) << false << false;
        QTest::newRow("compressed drawing named .png") << "good.png" << gzipped(redDrawing()) << false << false;
        QByteArray deep = redDrawing();
        for (int i = 0; i < 5; ++i)
            deep = drawingNaming(dataUrl("image/svg+xml", deep));
        QTest::newRow("drawings five deep") << "good.svg" << deep << false << false;
        QTest::newRow("PNG cut short") << "good.png" << png.left(png.size() / 2) << false << false;
        QTest::newRow("drawing's start, then gigabytes of zeros") << "good.svg" << drawingStart() + "@zeros@" << false
                                                                  << false;
        QTest::newRow("the same named .png") << "good.png" << drawingStart() + "@zeros@" << false << false;
        // Qt's reader draws no drawing more than 2048 elements deep.
        QTest::newRow("drawing 2049 elements deep") << "good.svg" << nestedDrawing(2047) << false << false;

        QTest::newRow("plain drawing") << "good.svg" << redDrawing() << true << true;
        QTest::newRow("plain drawing named .png") << "good.png" << redDrawing() << true << true;
        QTest::newRow("drawing with a data: picture")
            << "good.svg" << redDrawing("<image xlink:href=\"" + dataUrl("image/png", png) + "\" width=\"8\" height=\"8\"/>")
            << true << true;
        QTest::newRow("drawing in a drawing")
            << "good.svg" << redDrawing("<image xlink:href=\"" + dataUrl("image/svg+xml", redDrawing())
                                     + "\" width=\"8\" height=\"8\"/>")
            << true << true;
        QTest::newRow("drawing with a reference inside it")
            << "good.svg"
            << redDrawing("<defs><rect id=\"a\" width=\"4\" height=\"4\" fill=\"#ff0000\"/></defs><use xlink:href=\"#a\"/>")
            << true << true;
        // No reader claims content that does not start as a drawing: the suffix decides.
        QTest::newRow("drawing its start does not tell, named .svg")
            << "good.svg" << QByteArray(64, ' ') + redDrawing() << true << false;
        QTest::newRow("the same naming a FIFO") << "good.svg" << QByteArray(64, ' ') + hostile << false << false;
        QTest::newRow("drawing 2048 elements deep") << "good.svg" << nestedDrawing(2046) << true << true;
        // Qt's reader reads no further than the first end of an element named "svg".
        QTest::newRow("inner <svg/>, then 2100 nested groups")
            << "good.svg" << redDrawing("<svg/>" + QByteArray("<g>").repeated(2100) + QByteArray("</g>").repeated(2100))
            << true << true;
        const QByteArray fifoPicture = "<image xlink:href=\"@fifo@\" width=\"16\" height=\"12\"/>";
        QTest::newRow("picture naming a FIFO after an inner <svg/>")
            << "good.svg" << redDrawing("<svg/>" + fifoPicture) << true << true;
        QTest::newRow("the same after an inner <q:svg/>")
            << "good.svg" << redDrawing("<q:svg xmlns:q=\"urn:q\"/>" + fifoPicture) << true << true;
        QTest::newRow("data: drawing naming a FIFO after its inner <svg/>")
            << "good.svg" << drawingNaming(dataUrl("image/svg+xml", redDrawing("<svg/>" + fifoPicture))) << true << true;
        QTest::newRow("the same after an inner <SVG/>") << "good.svg" << redDrawing("<SVG/>" + fifoPicture) << false
                                                        << false;
        // Hyperlinks are followed by no reader.
        QTest::newRow("draw.io hyperlink") << "good.svg" << drawioHyperlinkDrawing() << true << true;
        QTest::newRow("Graphviz hyperlink") << "good.svg" << graphvizHyperlinkDrawing() << true << true;
        QTest::newRow("empty hyperlink") << "good.svg" << emptyHyperlinkDrawing() << true << true;
        QTest::newRow("PNG named .jpg") << "good.jpg" << png << true << true;
        QTest::newRow("JPEG") << "good.jpg" << jpeg << true << true;
        QTest::newRow("JPEG named .png") << "good.png" << jpeg << true << true;
    }

    // Each picture read from its file and from its bytes: shown, or a null image with no file it
    // names opened; what is read stops at the first fault, gigabytes of zeros unread.
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        QFETCH(bool, shownFromBytes);
        QTemporaryDir dir;
        QTemporaryDir outside;
        QVERIFY(dir.isValid() && outside.isValid());
        const QString fifoPath = dir.filePath(QStringLiteral("tube"));
        const FifoGuard fifo(fifoPath);
        QVERIFY(fifo.isValid());
        const QString outsidePath = outside.filePath(QStringLiteral("secret.png"));
        QVERIFY(redPicture().save(outsidePath));
        QFile open(outsidePath);
        QVERIFY(open.open(QIODevice::ReadOnly));
        bytes.replace("@fifo@", fifoPath.toUtf8())
            .replace("@outside@", outsidePath.toUtf8())
            .replace("@fd@", "/proc/self/fd/" + QByteArray::number(open.handle()));
        const bool zeros = bytes.endsWith("@zeros@");
        bytes.chop(zeros ? 7 : 0);
        const QString path = dir.filePath(name);
        QVERIFY(writeTestFile(path, bytes));
        if (zeros) {
            QVERIFY(addZeros(path));
            bytes += QByteArray(1 << 16, '\0');
        }

        const qint64 before = bytesReadSoFar();
        QVERIFY(before >= 0);
        QCOMPARE(isRed(readImageFile(path)), shown);
        QCOMPARE(isRed(readImageData(bytes)), shownFromBytes);
        if (!shown)
            QVERIFY(readImageFile(path).isNull());
        QVERIFY2(bytesReadSoFar() - before < (qint64(1) << 20), qPrintable(QString::number(bytesReadSoFar() - before)));
        QCOMPARE(fifo.readers(), 0);
    }

    void drawingChangedWhileRead_data()
    {
        // The drawing as looked through: a red drawing holding `lead` bytes of comment, then a
        // comment as long as a picture naming a FIFO. Once it is looked through, that comment is
        // replaced by the picture ("picture"), left as it is ("none") or the file is cut there
        // ("cut").
        QTest::addColumn<int>("lead");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::newRow("picture naming a FIFO written over a comment") << 0 << "picture" << false;
        QTest::newRow("the same after 1 MB of comment") << (1 << 20) << "picture" << false;
        QTest::newRow("cut short after 1 MB of comment") << (1 << 20) << "cut" << false;
        QTest::newRow("unchanged after 1 MB of comment") << (1 << 20) << "none" << true;
    }

    // A drawing rewritten in place (a folder shared or synced while it is read) is drawn only as
    // it was looked through: never a byte the look did not read.
    void drawingChangedWhileRead()
    {
        QFETCH(int, lead);
        QFETCH(QString, change);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifoPath = dir.filePath(QStringLiteral("tube"));
        const FifoGuard fifo(fifoPath);
        QVERIFY(fifo.isValid());
        const QByteArray picture =
            "<image xlink:href=\"" + QFile::encodeName(fifoPath) + "\" width=\"16\" height=\"12\"/>";
        const QByteArray comment = "<!--" + QByteArray(picture.size() - 7, 'x') + "-->";
        const QByteArray padding = lead > 0 ? "<!--" + QByteArray(lead, 'y') + "-->" : QByteArray();
        const QByteArray checked = redDrawing(padding + comment);
        QByteArray changed = redDrawing(padding + (change == QLatin1String("picture") ? picture : comment));
        if (change == QLatin1String("cut"))
            changed = checked.left(checked.indexOf(comment));
        QCOMPARE(changed.size() == checked.size(), change != QLatin1String("cut"));

        const QString path = dir.filePath(QStringLiteral("drawing.svg"));
        int rewrites = 0;
        setDrawingLookedThroughHook([&] {
            // In place: the reader's open file sees the new bytes.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.write(changed) == changed.size()
                    && file.resize(changed.size()));
            ++rewrites;
        });
        const auto unhook = qScopeGuard([] { setDrawingLookedThroughHook({}); });
        const std::function<QImage()> readers[] = {[&] { return readImageFile(path); },
                                                   [&] { return readDrawingFile(path, QSize(16, 12)); }};
        for (const auto &read : readers) {
            QVERIFY(writeTestFile(path, checked));
            const QImage image = read();
            QCOMPARE(isRed(image), shown);
            QCOMPARE(image.isNull(), !shown);
        }
        QCOMPARE(rewrites, 2);
        QCOMPARE(fifo.readers(), 0);
    }

    // A drawing given room is drawn to fit in it, its proportions kept; pixels are not scaled.
    void drawingsFitTheirRoom()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString wide = dir.filePath(QStringLiteral("wide.svg"));
        QVERIFY(writeTestFile(wide, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                                    "<rect width=\"20\" height=\"10\" fill=\"#ff0000\"/></svg>"));
        QCOMPARE(readImageFile(wide).size(), QSize(20, 10));
        const QImage fitted = readImageFile(wide, QSize(128, 128));
        QCOMPARE(fitted.size(), QSize(128, 64));
        QVERIFY(isRed(fitted));
        // The map preview's pins: a drawing over the whole square, as a renderer draws it; pixels
        // are no drawing.
        const QImage stretched = readDrawingFile(wide, QSize(128, 128));
        QCOMPARE(stretched.size(), QSize(128, 128));
        QVERIFY(isRed(stretched));
        const QString png = dir.filePath(QStringLiteral("square.png"));
        QVERIFY(redPicture().save(png));
        QCOMPARE(readImageFile(png, QSize(128, 128)).size(), QSize(16, 12));
        QVERIFY(readDrawingFile(png, QSize(128, 128)).isNull());
    }
};

KALVIO_TEST(TestPictureFiles)
#include "tst_picturefiles.moc"

/*
 * Tests the CSV exchange of the graph. Nodes and relations files are written from a Graph and read
 * back, and the lower-level functions (record and field splitting, separator detection, quoting,
 * colour and date parsing) are checked on their own. The imports read the file in one-megabyte
 * pieces, choose the encoding over the whole file, call an optional progress callback that can
 * stop them, fill CsvImportNotes with the encoding and any picture paths held back, and leave the
 * graph as it was when they fail. Each test writes its input into one temporary folder and
 * compares the Graph, the error text or the exported bytes.
 */
#include "common/fifoguard.h"
#include "common/filesizelimit.h"
#include "common/foldersbeside.h"
#include "common/scopedtimezone.h"
#include "common/graphfixtures.h"
#include "common/testfiles.h"
#include "common/testregistry.h"
#include "common/verifygraph.h"

#include "model/csvexchange.h"
#include "model/graph.h"
#include "model/sqlvalues.h"
#include "model/storabletext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

// All files go into one QTemporaryDir that lives as long as the test object. Tests reuse names
// such as in.csv, each write replacing the previous content.
class TestCsvExchange : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Gives a path inside the temporary folder, whose creation is checked once in initTestCase.
    QString path(const char *name) const { return dir_.filePath(QLatin1String(name)); }

    // Imports `bytes` as a nodes file into a fresh graph.
    Graph nodesFrom(const QByteArray &bytes)
    {
        Graph g;
        writeTestFile(path("in.csv"), bytes);
        // A failed import only logs a warning, so the caller's checks on the empty graph are what
        // report it.
        if (!importNodesCsv(path("in.csv"), &g))
            qWarning("import failed");
        return g;
    }

    // `head` followed by rows "r<n>,a,b" up to about `size` bytes.
    static QByteArray manyRows(const QByteArray &head, int size)
    {
        // The loop stops at the first row that reaches or passes size, so the result can overshoot
        // by up to one row. With 3 << 19, that is 1.5 MiB, the rows run past the reader's first
        // piece.
        QByteArray bytes = head;
        for (int i = 0; bytes.size() < size; ++i)
            bytes += "r" + QByteArray::number(i) + ",a,b\n";
        return bytes;
    }

    // Same as nodesFrom, for a relations file.
    Graph edgesFrom(const QByteArray &bytes)
    {
        Graph g;
        writeTestFile(path("in.csv"), bytes);
        if (!importEdgesCsv(path("in.csv"), &g))
            qWarning("import failed");
        return g;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void readsAcrossPiecesOfTheFile()
    {
        // The reader takes the file a megabyte at a time: a two-byte letter cut by the first
        // seam and a quoted line break on the second read as in a small file.
        const int piece = 1 << 20;
        QByteArray bytes = "id,label,description\n";
        int rows = 0;
        // Rows all have the same width, because the number is zero-padded to six digits. Stopping
        // 64 bytes short of the limit leaves room to place the next tricky row by exact
        // arithmetic.
        auto fillTo = [&](int limit) {
            while (bytes.size() < limit - 64)
                bytes += QStringLiteral("n%1,Élément %1,simple\n").arg(rows++, 6, 10, QLatin1Char('0')).toUtf8();
        };
        fillTo(piece);
        // The x filler brings "seam," plus the filler to piece - 1 bytes in total. The first byte
        // of É therefore falls at index piece - 1, the last byte of the first piece, and its
        // second byte opens the next piece.
        const QByteArray seamHead = "seam," + QByteArray(piece - 1 - bytes.size() - 5, 'x');
        bytes += seamHead + QStringLiteral("Ééé,simple\n").toUtf8();
        QCOMPARE(uchar(bytes.at(piece - 1)), uchar(0xc3));
        fillTo(2 * piece);
        // The 16 bytes before the filler are "quote,Citation," and the opening quote. The filler
        // ends the file exactly at 2 * piece, so the quoted line break is the first byte of the
        // third piece.
        const QByteArray quoteHead = "quote,Citation,\"" + QByteArray(2 * piece - bytes.size() - 16, 'y');
        bytes += quoteHead + "\nsuite\"\nlast,Dernier,simple\n";
        QVERIFY(bytes.size() > 2 * piece);

        const Graph g = nodesFrom(bytes);
        // The fill rows, plus the seam, quote and last rows.
        QCOMPARE(g.nodes.size(), rows + 3);
        QCOMPARE(g.nodes.value(QStringLiteral("n000007")).label, QStringLiteral("Élément 000007"));
        // fromLatin1 matches here because the filler is plain ASCII.
        QCOMPARE(g.nodes.value(QStringLiteral("seam")).label,
                 QString::fromLatin1(seamHead.mid(5)) + QStringLiteral("Ééé"));
        QCOMPARE(g.nodes.value(QStringLiteral("quote")).description,
                 QString::fromLatin1(quoteHead.mid(16)) + QStringLiteral("\nsuite"));
        QCOMPARE(g.nodes.value(QStringLiteral("last")).label, QStringLiteral("Dernier"));
    }

    void cancelledImportLeavesTheGraph_data()
    {
        QTest::addColumn<bool>("relations");
        QTest::newRow("nodes") << false;
        QTest::newRow("relations") << true;
    }

    void cancelledImportLeavesTheGraph()
    {
        QFETCH(bool, relations);
        QByteArray bytes = relations ? "id,src,dst\n" : "id,label\n";
        // 5000 rows make a file long enough for the progress callback to be called at least twice.
        for (int i = 0; i < 5000; ++i)
            bytes += relations ? QByteArray("e%1,a,b\n").replace("%1", QByteArray::number(i))
                               : QByteArray("n%1,Nœud\n").replace("%1", QByteArray::number(i));
        writeTestFile(path("big.csv"), bytes);
        Graph g;
        // Both maps already hold "keep", an id no row uses, so a cancelled import must leave
        // exactly that entry.
        g.nodes.insert(QStringLiteral("keep"), Node{});
        g.edges.insert(QStringLiteral("keep"), Edge{});
        QList<QPair<qint64, qint64>> steps;
        // Both import functions share one signature, so one pointer serves both data rows.
        auto import = relations ? importEdgesCsv : importNodesCsv;

        // Carried to the end, the import tells its progress through the file.
        Graph whole = g;
        // whole is a copy, so the stopped run below starts from the untouched g.
        QVERIFY(import(path("big.csv"), &whole, nullptr, [&](qint64 done, qint64 total) {
            steps.append({done, total});
            return true;
        }, nullptr));
        // The 5000 rows plus "keep".
        QCOMPARE(relations ? whole.edges.size() : whole.nodes.size(), 5001);
        QVERIFY(!steps.isEmpty());
        // Each report has done in (0, total], and total is the file's byte count.
        for (const auto &[done, total] : std::as_const(steps))
            QVERIFY(done > 0 && done <= total && total == bytes.size());

        // Stopped, it takes back everything it added.
        QString error;
        int calls = 0;
        // The callback allows the first report and refuses the second. calls staying at 2 shows
        // that the import stops asking once refused.
        QVERIFY(!import(path("big.csv"), &g, &error, [&](qint64, qint64) { return ++calls < 2; }, nullptr));
        QCOMPARE(calls, 2);
        QCOMPARE(error, QStringLiteral("Import annulé"));
        QCOMPARE(g.nodes.keys(), QStringList{QStringLiteral("keep")});
        QCOMPARE(g.edges.keys(), QStringList{QStringLiteral("keep")});
    }

    // Files the import refuses, whole: the graph keeps what it held, rows read before the fault
    // included.
    void refusedFiles_data()
    {
        QTest::addColumn<bool>("relations");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // "{path}" stands for the file's path

        // The offset of the first NUL byte is the technical detail after the sentence.
        auto binary = [](const QByteArray &bytes) {
            return QStringLiteral("Ce fichier n'est pas un fichier CSV texte : il contient des octets "
                                  "nuls. Enregistrez-le de nouveau au format CSV depuis le tableur, puis "
                                  "importez le fichier obtenu.\n\nPremier octet nul à la position %1 de "
                                  "{path}.")
                .arg(bytes.indexOf('\0'));
        };
        const QString quote = QStringLiteral("Guillemet non fermé : le champ qui commence à la ligne %1 "
                                             "n'est jamais terminé. Corrigez cette ligne puis importez "
                                             "de nouveau.");
        // The length is given explicitly because the bytes contain NUL, which would end a C string
        // literal. The same holds for the two rows below.
        const QByteArray binaryFile("\0\x01\x02PK\n,,\n\xff\xfe", 10);
        // The NUL comes after 1.5 MiB of valid rows, so the check must reach pieces past the
        // first.
        const QByteArray lateNul = manyRows("id,label\n", 3 << 19) + QByteArray("n,a\0b\n", 6);
        const QByteArray relationsNul("id,src,dst\ne1,a,b\0\n", 19);
        const QByteArray lateQuote = manyRows("id,src,dst\n", 3 << 19);
        QTest::newRow("binary file") << false << binaryFile << binary(binaryFile);
        QTest::newRow("NUL deep in a large file") << false << lateNul << binary(lateNul);
        QTest::newRow("NUL in a relations file") << true << relationsNul << binary(relationsNul);
        QTest::newRow("open quote after valid rows")
            << false << QByteArray("id,label\nn1,Alpha\nn2,\"Beta\nn3,Gamma\nn4,Delta\n") << quote.arg(3);
        QTest::newRow("quoted line breaks count")
            << false << QByteArray("id,description\nn1,\"un\ndeux\ntrois\"\nn2,ok\nn3,x\"y\n") << quote.arg(6);
        QTest::newRow("open quote in the header") << false << QByteArray("id,\"label\nn1,a\n") << quote.arg(1);
        // lateQuote holds count('\n') lines, so the row with the open quote is the next one.
        QTest::newRow("open quote past the first megabyte")
            << true << lateQuote + "e1,a,\"b\ne2,a,b\n" << quote.arg(lateQuote.count('\n') + 1);
    }

    void refusedFiles()
    {
        QFETCH(bool, relations);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        writeTestFile(path("refused.csv"), bytes);
        Graph g;
        // The graph starts with content whose keys must come through the refused import unchanged.
        addLinkedPair(g);
        const Graph before = g;
        QString error;
        auto import = relations ? importEdgesCsv : importNodesCsv;
        QVERIFY(!import(path("refused.csv"), &g, &error, {}, nullptr));
        // "{path}" in the expected text is replaced by the real path before the comparison.
        QCOMPARE(error, QString(message).replace(QStringLiteral("{path}"), path("refused.csv")));
        QCOMPARE(g.nodes.keys(), before.nodes.keys());
        QCOMPARE(g.edges.keys(), before.edges.keys());
        KALVIO_VERIFY_GRAPH(g);
    }

    // The encoding is chosen over the whole file: Windows-1252, as French spreadsheets write,
    // when some byte is no UTF-8 and the multi-byte UTF-8 sequences are not more than twice such
    // bytes, else UTF-8 (always after its byte-order mark), each byte that is no UTF-8 a U+FFFD.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("windows1252");

        const QString societe = QStringLiteral("Société");
        const QString euroOe = QStringLiteral("€ œ Œ ’");
        // A semicolon-separated file whose bytes above 0x7f are each one Windows-1252 letter, none
        // forming valid UTF-8.
        QTest::newRow("Windows-1252")
            << QByteArray("id;label;description\nn1;Soci\xe9t\xe9;\x80 \x9c \x8c \x92\n") << societe << euroOe << true;
        QTest::newRow("UTF-8, same text") << ("id;label;description\nn1;" + societe.toUtf8() + ";" + euroOe.toUtf8() + "\n")
                                          << societe << euroOe << false;
        // Bytes that Windows-1252 leaves undefined come back as the control characters of the same
        // value, not as U+FFFD.
        QTest::newRow("bytes Windows-1252 leaves undefined")
            << QByteArray("id,label,description\nn1,\x81\x8d\x8f\x90\x9d,\xe0\xff\n")
            << QStringLiteral("\u0081\u008d\u008f\u0090\u009d") << QStringLiteral("àÿ") << true;
        // Half a surrogate pair written as UTF-8 bytes (as CESU-8 does) is no UTF-8: the file
        // reads as Windows-1252, and no text of it holds what the project could not keep.
        QTest::newRow("half a surrogate pair in UTF-8 bytes")
            << QByteArray("id,label\nn1,a\xed\xa0\x80" "b\n") << QStringLiteral("aí\u00a0\u20acb") << QString() << true;
        // A lead byte with nothing after it is no UTF-8. With no sequence against it, the file
        // reads as Windows-1252.
        QTest::newRow("UTF-8 cut short at the end")
            << QByteArray("id,label\nn1,Soci\xc3") << QStringLiteral("SociÃ") << QString() << true;
        // The mark is removed before the header is read, since the id column is still found and n1
        // gets its label.
        QTest::newRow("byte-order mark keeps UTF-8")
            << QByteArray("\xEF\xBB\xBFid,label\nn1,Soci\xc3\xa9t\xc3\xa9\n") << societe << QString() << false;
        // A valid UTF-8 pair early in the file and a byte that is no UTF-8 far later, beyond the
        // first piece: the late byte counts, and one pair to one such byte is Windows-1252, so
        // "Ã©" stays what the spreadsheet wrote.
        QTest::newRow("a late byte decides for the rows before it")
            << (manyRows("id,label,description\nn1,\xc3\xa9,x\n", 3 << 19) + "late,caf\xe9,y\n")
            << QStringLiteral("Ã©") << QStringLiteral("x") << true;
        // A UTF-8 file of labels with one stray byte (a sample's raw file name) stays UTF-8.
        QTest::newRow("UTF-8 with one stray byte")
            << ("id,label,description\nn1," + QStringLiteral("Привет 你好 🔥").toUtf8() + ",evil\xff.exe\n")
            << QStringLiteral("Привет 你好 🔥") << QStringLiteral("evil\uFFFD.exe") << false;
        // Windows-1252 letters that happen to pair up into UTF-8 sequences: a near tie is
        // Windows-1252.
        QTest::newRow("as many stray bytes as UTF-8 sequences")
            << QByteArray("id,label,description\nn1,\xc3\xa9,\xe9\n") << QStringLiteral("Ã©") << QStringLiteral("é")
            << true;
        // The pair formed by the letter ß and the closing quote happens to be valid UTF-8, while
        // the opening quote byte is not. One sequence against one stray byte gives Windows-1252.
        QTest::newRow("Windows-1252 quotes around a word")
            << QByteArray("id,label\nn1,\x84Gru\xdf\x93\n") << QStringLiteral("„Gruß“") << QString() << true;
        // Two valid pairs against one stray byte: 2 is not more than 2 × 1, the last case that
        // still gives Windows-1252.
        QTest::newRow("twice as many UTF-8 sequences as stray bytes")
            << QByteArray("id,label,description\nn1,\xc3\xa7" "a va / \xc2\xb0" "C / \xe9,x\n")
            << QStringLiteral("Ã§a va / Â°C / é") << QStringLiteral("x") << true;
        // The first stray byte is a three-byte lead followed by a byte that cannot continue it.
        // One sequence against two stray bytes gives Windows-1252.
        QTest::newRow("more stray bytes than UTF-8 sequences")
            << QByteArray("id,label,description\nn1,\xc3\xa9,\xe9\xe8\n") << QStringLiteral("Ã©") << QStringLiteral("éè")
            << true;
        // The reader's pieces are a megabyte long: a character cut by the seam stays whole.
        for (int back : {1, 2, 3}) {
            QByteArray bytes = manyRows("id,label,description\n", (1 << 20) - 300);
            // The filler makes "n1," plus the filler end at (1 << 20) - back, so exactly back
            // bytes of the four-byte character lie in the first piece.
            const QByteArray filler((1 << 20) - back - bytes.size() - 3, 'x');
            bytes += "n1," + filler + QStringLiteral("🔥,€\n").toUtf8();
            QTest::addRow("4-byte character across the seam, %d byte(s) before it", back)
                << bytes << QString::fromLatin1(filler) + QStringLiteral("🔥") << QStringLiteral("€") << false;
        }
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(QString, description);
        QFETCH(bool, windows1252);
        writeTestFile(path("encoded.csv"), bytes);
        const CsvEncoding expected = windows1252 ? CsvEncoding::Windows1252 : CsvEncoding::Utf8;
        // Each file is imported both as nodes and as relations, and both must decode it the same
        // way.
        for (bool relations : {false, true}) {
            Graph g;
            CsvImportNotes notes;
            // notes.encoding starts at the opposite of the expected value, so the comparison shows
            // the import writes it.
            notes.encoding = windows1252 ? CsvEncoding::Utf8 : CsvEncoding::Windows1252;
            QString error;
            QVERIFY2((relations ? importEdgesCsv : importNodesCsv)(path("encoded.csv"), &g, &error, {}, &notes),
                     qPrintable(error));
            QCOMPARE(notes.encoding, expected);
            const QString id = QStringLiteral("n1");
            QCOMPARE(relations ? g.edges.value(id).label : g.nodes.value(id).label, label);
            // unstorableCharacter finds no character in the decoded label that the project could
            // not keep.
            QCOMPARE(unstorableCharacter(relations ? g.edges.value(id).label : g.nodes.value(id).label), -1);
            QCOMPARE(relations ? g.edges.value(id).description : g.nodes.value(id).description, description);
            if (!relations)
                KALVIO_VERIFY_GRAPH(g);
        }
    }

    // Only empty lines (blanks alone included) are skipped: a row of separators, as
    // spreadsheets leave below the data, is a record like any other, with a fresh id.
    void separatorRowsAreRecords_data()
    {
        QTest::addColumn<QByteArray>("nodes");
        QTest::addColumn<QByteArray>("relations");
        QTest::addColumn<int>("nodeCount");
        QTest::addColumn<int>("relationCount");
        // The rows ",", ",,,," and n2 follow n1, so there are four nodes, and the empty and blank
        // lines add nothing. Relations: e1 and ",,", so two.
        QTest::newRow("commas") << QByteArray("id,label\nn1,A\n,\n,,,,\n\n   \nn2,B\n\n")
                                << QByteArray("id,src,dst\ne1,n1,n2\n,,\n\n") << 4 << 2;
        // n1, ";;" and " ; ; " are records, since separators make a row even among blanks. The
        // tab-and-space line is skipped, giving three nodes.
        QTest::newRow("semicolons and blanks")
            << QByteArray("id;label;type\r\nn1;A;IP\r\n;;\r\n ; ; \r\n\r\n \t\r\n")
            << QByteArray("id;src;dst;label\r\ne1;n1;n1;x\r\n;;;\r\n") << 3 << 2;
        // A row of quoted empty or blank cells is a record, not a blank line.
        QTest::newRow("quoted blanks") << QByteArray("id,label\n\"\",\" \"\nn1,A\n")
                                       << QByteArray("id,src,dst\n\"\",\"\",\"\"\ne1,n1,n1\n") << 2 << 2;
        // "n1,", "n2" and ",A" are each records. The last one and the relation without id get
        // fresh ids.
        QTest::newRow("one cell") << QByteArray("id,label\nn1,\nn2\n,A\n")
                                  << QByteArray("id,src,dst\n,n1,n2\n") << 3 << 1;
    }

    void separatorRowsAreRecords()
    {
        QFETCH(QByteArray, nodes);
        QFETCH(QByteArray, relations);
        QFETCH(int, nodeCount);
        QFETCH(int, relationCount);
        writeTestFile(path("bn.csv"), nodes);
        writeTestFile(path("be.csv"), relations);
        Graph g;
        QVERIFY(importNodesCsv(path("bn.csv"), &g));
        QVERIFY(importEdgesCsv(path("be.csv"), &g));
        QCOMPARE(g.nodes.size(), nodeCount);
        QCOMPARE(g.edges.size(), relationCount);
        for (const Node &n : std::as_const(g.nodes))
            QVERIFY(!n.id.isEmpty());
        for (const Edge &e : std::as_const(g.edges))
            QVERIFY(!e.id.isEmpty());
    }

    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a,b,c" << "," << QStringList{"a", "b", "c"};
        // Every separator opens a field, so a trailing one gives a last empty field.
        QTest::newRow("empty fields") << ",a,," << "," << QStringList{"", "a", "", ""};
        QTest::newRow("empty line") << "" << "," << QStringList{""};
        QTest::newRow("quoted separator") << "\"a,b\",c" << "," << QStringList{"a,b", "c"};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",x" << "," << QStringList{"say \"hi\"", "x"};
        // Inside a line, a quote switches quoting on or off wherever it stands. The separator
        // between the two quotes is kept, and the quotes are dropped.
        QTest::newRow("quote inside a field") << "ab\"c,d\"e,f" << "," << QStringList{"abc,de", "f"};
        // An open quote runs to the end of the line, and the field is still returned.
        QTest::newRow("unterminated") << "\"a,b" << "," << QStringList{"a,b"};
        QTest::newRow("not trimmed") << " a , b " << "," << QStringList{" a ", " b "};
        // Only the given separator splits, so commas stay in the field.
        QTest::newRow("semicolon keeps commas") << "a,b;c" << ";" << QStringList{"a,b", "c"};
        QTest::newRow("quoted line break") << "\"a\nb\",c" << "," << QStringList{"a\nb", "c"};
    }

    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        QFETCH(QStringList, fields);
        QCOMPARE(splitCsvLine(line, separator.at(0)), fields);
    }

    void splitRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("records");
        // Empty text gives no record, while a lone line feed gives one empty record. A final line
        // break adds no empty record after it.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("lone line feed") << "\n" << QStringList{""};
        QTest::newRow("no final line break") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("quoted lf") << "h\n\"x\ny\",z\nw\n" << QStringList{"h", "\"x\ny\",z", "w"};
        QTest::newRow("quoted crlf kept") << "\"x\r\ny\"\r\nw" << QStringList{"\"x\r\ny\"", "w"};
        // A doubled quote does not end the quoted part, so the line feed after it stays in the
        // record.
        QTest::newRow("doubled quotes") << "\"a\"\"\nb\"\nc" << QStringList{"\"a\"\"\nb\"", "c"};
        // A quote inside a field does not carry the record over the next line breaks, unlike
        // splitCsvLine, which lets such a quote open quoting within the line.
        QTest::newRow("stray quote stays on its line") << "h\na\"b\nc\nd" << QStringList{"h", "a\"b", "c", "d"};
        QTest::newRow("stray quote, last line") << "h\na\"b" << QStringList{"h", "a\"b"};
        // Old spreadsheets end their lines with CR alone.
        QTest::newRow("cr alone") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("cr alone, quoted cr kept") << "\"x\ry\"\rw" << QStringList{"\"x\ry\"", "w"};
        QTest::newRow("line ends mixed") << "a\rb\nc\r\nd" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("cr alone, stray quote stays on its line") << "h\ra\"b\rc" << QStringList{"h", "a\"b", "c"};
    }

    void splitRecords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, records);
        QCOMPARE(splitCsvRecords(text), records);
    }

    void separator_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("separator");
        QTest::newRow("commas") << "id,label" << ",";
        QTest::newRow("semicolons") << "id;label" << ";";
        // A semicolon outside quotes wins over commas.
        QTest::newRow("both") << "id,label;type" << ";";
        // With nothing to go on, the comma is chosen.
        QTest::newRow("empty") << "" << ",";
        // Semicolons inside quotes are not counted.
        QTest::newRow("semicolon only in quotes") << "id,\"attr:a;b\"" << ",";
        // A doubled quote keeps the quoting open; the semicolon after the closing quote counts.
        QTest::newRow("semicolon after quotes") << "\"a\"\"b\";c" << ";";
    }

    void separator()
    {
        QFETCH(QString, header);
        QFETCH(QString, separator);
        QCOMPARE(detectCsvSeparator(header), separator.at(0));
    }

    void quoteField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "abc" << "abc";
        // An empty value stays empty, with no quotes around it.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("separator") << "a,b" << "\"a,b\"";
        QTest::newRow("quote") << "a\"b" << "\"a\"\"b\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
        // Only the separator passed in forces quotes.
        QTest::newRow("semicolon is not the separator") << "a;b" << "a;b";
    }

    void quoteField()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(quoteCsvField(text, QLatin1Char(',')), written);
    }

    // Values travel unchanged through both files (cells are trimmed, so the values have
    // no white space at their ends).
    void roundTripValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "alpha";
        QTest::newRow("comma") << "a,b,c";
        QTest::newRow("semicolon") << "a;b";
        QTest::newRow("quotes") << "il a dit \"bonjour\"";
        QTest::newRow("only a quote") << "\"";
        QTest::newRow("line feed") << "ligne 1\nligne 2";
        QTest::newRow("crlf") << "ligne 1\r\nligne 2";
        QTest::newRow("blank lines inside") << "a\n\n\nb";
        QTest::newRow("quote and line break") << "x\"\ny,\"z";
        QTest::newRow("pipe") << "a | b";
        QTest::newRow("unicode") << QStringLiteral("Nœud é ü 東京 🔥");
        QTest::newRow("empty") << "";
    }

    void roundTripValues()
    {
        QFETCH(QString, value);
        Graph g;
        Node n;
        n.id = QStringLiteral("n1");
        n.label = value;
        n.description = value;
        // The attribute is built from an id, a key and a value; the same value goes into label and
        // description as well.
        n.attrs.append({QStringLiteral("a1"), QStringLiteral("note"), value});
        g.nodes.insert(n.id, n);
        Node other; // a second row after the tricky one must stay a row of its own
        other.id = QStringLiteral("n2");
        other.label = QStringLiteral("après");
        g.nodes.insert(other.id, other);
        Edge e;
        e.id = QStringLiteral("e1");
        e.src = n.id;
        e.dst = other.id;
        e.label = value;
        e.description = value;
        e.attrMap.insert(QStringLiteral("note"), value);
        g.edges.insert(e.id, e);
        // A relation with no ends shows that the row after the tricky one still comes back as a
        // row of its own.
        Edge e2;
        e2.id = QStringLiteral("e2");
        g.edges.insert(e2.id, e2);

        QVERIFY(exportNodesCsv(path("n.csv"), g));
        QVERIFY(exportEdgesCsv(path("e.csv"), g));
        Graph back;
        QVERIFY(importNodesCsv(path("n.csv"), &back));
        QVERIFY(importEdgesCsv(path("e.csv"), &back));

        QCOMPARE(back.nodes.size(), 2);
        QCOMPARE(back.edges.size(), 2);
        const Node &bn = back.nodes.value(QStringLiteral("n1"));
        QCOMPARE(bn.label, value);
        QCOMPARE(bn.description, value);
        QCOMPARE(back.nodes.value(QStringLiteral("n2")).label, QStringLiteral("après"));
        // An empty attribute value does not come back as a node attribute. The relation check
        // below reads an empty string whether the entry exists or not.
        if (value.isEmpty()) {
            QVERIFY(bn.attrs.isEmpty());
        } else {
            QCOMPARE(bn.attrs.size(), 1);
            QCOMPARE(bn.attrs.first().key, QStringLiteral("note"));
            QCOMPARE(bn.attrs.first().value, value);
        }
        const Edge &be = back.edges.value(QStringLiteral("e1"));
        QCOMPARE(be.label, value);
        QCOMPARE(be.description, value);
        QCOMPARE(be.src, QStringLiteral("n1"));
        QCOMPARE(be.dst, QStringLiteral("n2"));
        QCOMPARE(be.attrMap.value(QStringLiteral("note")).toString(), value);
    }

    // Attribute keys end up in header names: whatever they hold, the file stays readable.
    void trickyHeaderNames()
    {
        const QStringList keys{QStringLiteral("a,b"), QStringLiteral("dit \"x\""), QStringLiteral("deux\nlignes"),
                               QStringLiteral("point;virgule"), QStringLiteral("clé")};
        Graph g;
        Node n;
        n.id = QStringLiteral("n1");
        for (int i = 0; i < keys.size(); ++i)
            n.attrs.append({QString(), keys.at(i), QStringLiteral("v%1").arg(i)});
        g.nodes.insert(n.id, n);
        Edge e;
        e.id = QStringLiteral("e1");
        for (int i = 0; i < keys.size(); ++i)
            e.attrMap.insert(keys.at(i), QStringLiteral("w%1").arg(i));
        g.edges.insert(e.id, e);
        QVERIFY(exportNodesCsv(path("n.csv"), g));
        QVERIFY(exportEdgesCsv(path("e.csv"), g));
        // The whole column name is quoted, prefix included. This keeps the separator detection on
        // the comma, since semicolons inside quotes are not counted.
        QVERIFY(readTestFile(path("n.csv")).contains("\"attr:point;virgule\""));

        Graph back;
        QVERIFY(importNodesCsv(path("n.csv"), &back));
        QVERIFY(importEdgesCsv(path("e.csv"), &back));
        const Node bn = back.nodes.value(QStringLiteral("n1"));
        const Edge be = back.edges.value(QStringLiteral("e1"));
        // Each node key, even one with a line break or quotes, must come back with its own value.
        QCOMPARE(bn.attrs.size(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            const auto it = std::find_if(bn.attrs.cbegin(), bn.attrs.cend(),
                                         [&](const Attribute &a) { return a.key == keys.at(i); });
            QVERIFY2(it != bn.attrs.cend(), qPrintable(keys.at(i)));
            QCOMPARE(it->value, QStringLiteral("v%1").arg(i));
            QCOMPARE(be.attrMap.value(keys.at(i)).toString(), QStringLiteral("w%1").arg(i));
        }
    }

    // The key of an "attr:" column is all that follows "attr:": blanks after the colon and at the
    // end stay, so that a relation's key written as it stands comes back the same; blanks
    // before "attr:" go with the name's.
    void attributeKeysKeepTheirBlanks()
    {
        // " attr: k " gives the key " k ", while "\tattr:k" loses the tab with the name's blanks
        // and gives "k". The two are distinct columns, and each keeps its own value.
        const Graph g = edgesFrom("id,src,dst, attr: k ,attr:x,\tattr:k\ne1,a,b,v,w,z\n");
        const Edge e = g.edges.value(QStringLiteral("e1"));
        QCOMPARE(e.attrMap.keys(), (QStringList{QStringLiteral(" k "), QStringLiteral("k"), QStringLiteral("x")}));
        QCOMPARE(e.attrMap.value(QStringLiteral(" k ")).toString(), QStringLiteral("v"));
        QCOMPARE(e.attrMap.value(QStringLiteral("k")).toString(), QStringLiteral("z"));

        Graph out;
        Edge kept;
        kept.id = QStringLiteral("e2");
        kept.attrMap.insert(QStringLiteral(" k "), QStringLiteral("v"));
        out.edges.insert(kept.id, kept);
        QVERIFY(exportEdgesCsv(path("keys.csv"), out));
        Graph back;
        QVERIFY(importEdgesCsv(path("keys.csv"), &back));
        // A key with blanks at both ends goes out and comes back unchanged.
        QCOMPARE(back.edges.value(QStringLiteral("e2")).attrMap, kept.attrMap);
        // The attribute list built from the map keeps the blanks too.
        QCOMPARE(back.edges.value(QStringLiteral("e2")).attrs.value(0).key, QStringLiteral(" k "));
    }

    void semicolonFile()
    {
        // The header holds only semicolons, so the commas in n1's label stay in the cell. Quoted
        // semicolons stay inside cells, ids included.
        const Graph g = nodesFrom("id;label;type\nn1;a,b;IP\n\"n;2\";\"x;y\";FQDN\n");
        QCOMPARE(g.nodes.size(), 2);
        QCOMPARE(g.nodes.value(QStringLiteral("n1")).label, QStringLiteral("a,b"));
        QCOMPARE(g.nodes.value(QStringLiteral("n;2")).label, QStringLiteral("x;y"));
        QCOMPARE(g.nodes.value(QStringLiteral("n;2")).type, QStringLiteral("FQDN"));
    }

    void headerByName()
    {
        // Order does not matter, names are trimmed and compared exactly, the later twin wins,
        // unknown columns are ignored and short rows give empty cells.
        const Graph g = nodesFrom("\xEF\xBB\xBF type , Label,label,other,id,label\n"
                                  "IP,ignored,first,zz,n1,second\n"
                                  "AS,x,y\n");
        const Node n = g.nodes.value(QStringLiteral("n1"));
        QCOMPARE(n.type, QStringLiteral("IP"));
        QCOMPARE(n.label, QStringLiteral("second"));
        QCOMPARE(g.nodes.size(), 2); // the short row has no id: it gets a fresh one
    }

    void messages()
    {
        Graph g;
        QString error = QStringLiteral("untouched");
        const QString missing = path("absent.csv");
        QVERIFY(!importNodesCsv(missing, &g, &error));
        // The message names the kind of file and ends with the path.
        QCOMPARE(error, QStringLiteral("Impossible d'ouvrir nodes CSV: ") + missing);
        QVERIFY(!importEdgesCsv(missing, &g, &error));
        QCOMPARE(error, QStringLiteral("Impossible d'ouvrir edges CSV: ") + missing);
        // Without an error pointer, only the return value reports the failure.
        QVERIFY(!importNodesCsv(missing, &g)); // no error pointer: the result alone

        writeTestFile(path("empty.csv"), QByteArray());
        QVERIFY(!importNodesCsv(path("empty.csv"), &g, &error));
        QCOMPARE(error, QStringLiteral("Fichier vide"));
        QVERIFY(!importEdgesCsv(path("empty.csv"), &g, &error));
        QCOMPARE(error, QStringLiteral("Fichier vide"));

        error = QStringLiteral("untouched");
        writeTestFile(path("header.csv"), "id,label\n");
        // A header with no rows is a successful import of nothing, and the error text is not
        // written.
        QVERIFY(importNodesCsv(path("header.csv"), &g, &error));
        QVERIFY(g.nodes.isEmpty());
        QCOMPARE(error, QStringLiteral("untouched"));

        const QString unwritable = path("no/such/folder/out.csv");
        // A folder that does not exist makes both exports fail with the same message.
        QVERIFY(!exportNodesCsv(unwritable, g, &error));
        QCOMPARE(error, QString::fromUtf8("Impossible d’écrire le fichier: ") + unwritable);
        QVERIFY(!exportEdgesCsv(unwritable, g, &error));
        QCOMPARE(error, QString::fromUtf8("Impossible d’écrire le fichier: ") + unwritable);
    }

    void shortWriteIsAFailure()
    {
        Graph g;
        // 200 rows with a long label are far over the 64-byte limit applied below, so the file is
        // cut short.
        for (int i = 0; i < 200; ++i) {
            Node n;
            n.id = QStringLiteral("node-%1").arg(i);
            n.label = QStringLiteral("un libellé assez long pour dépasser la limite");
            g.nodes.insert(n.id, n);
        }
        QString error;
        bool ok = true;
        {
            FileSizeLimit limit(64);
            if (!limit.active())
                QSKIP("no file size limit on this platform");
            ok = exportNodesCsv(path("short.csv"), g, &error);
        }
        QVERIFY(!ok);
        // A write that stops short is reported with the same message as a file that cannot be
        // opened.
        QCOMPARE(error, QString::fromUtf8("Impossible d’écrire le fichier: ") + path("short.csv"));
    }

    void ids()
    {
        Graph g;
        // Without an id column each row gets a fresh id, so importing the file twice gives four
        // nodes, not two. Each id equals its map key and holds no brace.
        writeTestFile(path("noid.csv"), "label\na\nb\n");
        QVERIFY(importNodesCsv(path("noid.csv"), &g));
        QVERIFY(importNodesCsv(path("noid.csv"), &g));
        QCOMPARE(g.nodes.size(), 4);
        for (auto it = g.nodes.cbegin(); it != g.nodes.cend(); ++it) {
            QCOMPARE(it.key(), it->id);
            QVERIFY(!it->id.contains(QLatin1Char('{')));
        }

        Graph h;
        // In one file the first n1 wins over the later one with the same id, and blank lines add
        // nothing.
        writeTestFile(path("ids.csv"), "id,label\nn1,first\nn1,second\n\n   \nn2,other\n");
        QVERIFY(importNodesCsv(path("ids.csv"), &h));
        QCOMPARE(h.nodes.size(), 2);
        QCOMPARE(h.nodes.value(QStringLiteral("n1")).label, QStringLiteral("first"));
        h.nodes[QStringLiteral("n1")].label = QStringLiteral("edited");
        // A second import does not overwrite an existing node: the edited label stays.
        QVERIFY(importNodesCsv(path("ids.csv"), &h));
        QCOMPARE(h.nodes.size(), 2);
        QCOMPARE(h.nodes.value(QStringLiteral("n1")).label, QStringLiteral("edited"));

        // Relations follow the same rule. The first e1 wins, and the row without id gets a fresh
        // one, two in all.
        writeTestFile(path("edges.csv"), "id,src,dst\ne1,x,y\ne1,z,w\n,a,b\n");
        QVERIFY(importEdgesCsv(path("edges.csv"), &h));
        QCOMPARE(h.edges.size(), 2);
        QCOMPARE(h.edges.value(QStringLiteral("e1")).src, QStringLiteral("x")); // ends need not exist
    }

    void nodeCells_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("shape");
        // Each row fills size, color, shape and type after n1. Empty cells give size 1.0, the
        // colour #f5f5f5 and shape 0.
        QTest::newRow("defaults") << QByteArray(",,,") << 1.0 << "#f5f5f5" << 0;
        // Sizes are held between 0.25 and 5: 0.1 rises to 0.25 and 12 falls to 5.
        QTest::newRow("small size") << QByteArray("0.1,,,") << 0.25 << "#f5f5f5" << 0;
        QTest::newRow("large size") << QByteArray("12,,,") << 5.0 << "#f5f5f5" << 0;
        QTest::newRow("size kept") << QByteArray("2.5,,,") << 2.5 << "#f5f5f5" << 0;
        // A comma decimal is not read as a number, so the size falls back to 1.0, as text does.
        QTest::newRow("size with comma decimal") << QByteArray("\"2,5\",,,") << 1.0 << "#f5f5f5" << 0;
        QTest::newRow("text size") << QByteArray("abc,,,") << 1.0 << "#f5f5f5" << 0;
        QTest::newRow("svg name") << QByteArray(",red,,") << 1.0 << "#ff0000" << 0;
        // Colour cells take SVG names and short hex forms. Anything else falls back to #f5f5f5.
        QTest::newRow("short hex") << QByteArray(",#abc,,") << 1.0 << "#aabbcc" << 0;
        QTest::newRow("bad colour") << QByteArray(",nope,,") << 1.0 << "#f5f5f5" << 0;
        // Shape names are trimmed and read in French or English. An unknown name gives shape 0.
        QTest::newRow("french shape") << QByteArray(",, Carré ,") << 1.0 << "#f5f5f5" << 1;
        QTest::newRow("english shape") << QByteArray(",,hexagon,") << 1.0 << "#f5f5f5" << 4;
        QTest::newRow("unknown shape") << QByteArray(",,blob,") << 1.0 << "#f5f5f5" << 0;
    }

    void nodeCells()
    {
        QFETCH(QByteArray, row);
        QFETCH(double, size);
        QFETCH(QString, color);
        QFETCH(int, shape);
        const Graph g = nodesFrom("id,size,color,shape,type\nn1," + row + "\n");
        const Node n = g.nodes.value(QStringLiteral("n1"));
        QCOMPARE(n.size, size);
        QCOMPARE(n.color.name(), color);
        QCOMPARE(int(n.shape), shape);
        // An empty type cell gives an empty string that is not null.
        QVERIFY(!n.type.isNull() && n.type.isEmpty());
    }

    void edgeCells_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("width");
        // Direction words ignore case. directed_inv gives 3, the same as an empty cell. The width
        // keeps 3 and falls back to 1.8 for an empty cell, 0, -2 or text.
        QTest::newRow("directed") << QByteArray("directed,") << 0 << 1.8;
        QTest::newRow("capitals") << QByteArray("DirectedInverse,3") << 1 << 3.0;
        QTest::newRow("undirected") << QByteArray("UNDIRECTED,0") << 2 << 1.8;
        QTest::newRow("store word") << QByteArray("directed_inv,-2") << 3 << 1.8;
        QTest::newRow("empty") << QByteArray(",abc") << 3 << 1.8;
    }

    void edgeCells()
    {
        QFETCH(QByteArray, row);
        QFETCH(int, direction);
        QFETCH(double, width);
        const Graph g = edgesFrom("id,direction,width\ne1," + row + "\n");
        const Edge e = g.edges.value(QStringLiteral("e1"));
        QCOMPARE(int(e.direction), direction);
        QCOMPARE(e.width, width);
        // These rows have no colour or type column, so both stay unset.
        QVERIFY(!e.color.isValid());
        QVERIFY(e.type.isEmpty());

        // With no direction column at all, the relation gets EdgeDirection::None.
        const Graph missing = edgesFrom("id\ne1\n");
        QCOMPARE(missing.edges.value(QStringLiteral("e1")).direction, EdgeDirection::None);
    }

    // Read at Paris: a day is its start in local time, a date-time without zone is local time.
    void dates_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime day(QDate(2024, 3, 4), QTime(23, 0), Qt::UTC); // 2024-03-05 00:00 at Paris
        QTest::newRow("date") << "2024-03-05" << day;
        QTest::newRow("date-time") << "2024-03-05T10:20:30Z" << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
        // A time without zone is Paris local time: 10:20:30 in March, at UTC+1, is 09:20:30 UTC.
        QTest::newRow("date-time without zone") << "2024-03-05T10:20:30" << QDateTime(QDate(2024, 3, 5), QTime(9, 20, 30), Qt::UTC);
        // Blanks around the cell are trimmed before parsing.
        QTest::newRow("padded") << "  2024-03-05 " << day;
        // Text that is no date and an empty cell give an invalid QDateTime, so the node gets no
        // start.
        QTest::newRow("garbage") << "hier" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    void dates()
    {
        QFETCH(QString, cell);
        QFETCH(QDateTime, expected);
        // Fixing the local zone to Paris for the test's scope keeps the expectations off the
        // machine's own zone.
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        QCOMPARE(parseCsvDate(cell), expected);
        // The same cell read through the import must set the start alone, never the end.
        const Graph g = nodesFrom("id,valid_start\nn1,\"" + cell.toUtf8() + "\"\n");
        const Node n = g.nodes.value(QStringLiteral("n1"));
        QCOMPARE(n.validity.start.has_value(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(*n.validity.start, expected);
        QVERIFY(!n.validity.end);
    }

    // A cell is the analyst's day: the local date of the bound's instant, whatever zone the bound
    // is held in (the editors hold UTC), read back as the start of that day in local time.
    void datesAreTheAnalystsDays()
    {
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        const QDateTime newYear(QDate(2019, 12, 31), QTime(23, 0), Qt::UTC); // 2020-01-01 00:00 at Paris
        Graph g;
        Node n;
        n.id = QStringLiteral("n1");
        n.validity.start = newYear;
        // 23:30 at UTC-5 on 1 January is 04:30 UTC on the 2nd, which is 05:30 on 2 January at
        // Paris.
        n.validity.end = QDateTime(QDate(2020, 1, 1), QTime(23, 30), QTimeZone(-5 * 3600)); // 2 January at Paris
        g.nodes.insert(n.id, n);
        Edge e;
        e.id = QStringLiteral("e1");
        e.validity.start = QDateTime(QDate(2020, 6, 30), QTime(22, 30), Qt::UTC); // 1 July at Paris
        g.edges.insert(e.id, e);
        QVERIFY(exportNodesCsv(path("days.csv"), g));
        QVERIFY(exportEdgesCsv(path("edays.csv"), g));
        // The row carries default shape, colour and size, then the two days. The end's day comes
        // from its instant at Paris, not from the date in its own zone.
        QVERIFY2(readTestFile(path("days.csv")).contains("n1,,,cercle,#f5f5f5,1,,2020-01-01,2020-01-02,"),
                 readTestFile(path("days.csv")).constData());
        QVERIFY2(readTestFile(path("edays.csv")).contains(",2020-07-01,,"), readTestFile(path("edays.csv")).constData());

        Graph back;
        QVERIFY(importNodesCsv(path("days.csv"), &back));
        QVERIFY(importEdgesCsv(path("edays.csv"), &back));
        const Node bn = back.nodes.value(QStringLiteral("n1"));
        QCOMPARE(*bn.validity.start, newYear);
        // Read back, each bound is the start of its day at Paris: 2 January 00:00 local is 1
        // January 23:00 UTC.
        QCOMPARE(*bn.validity.end, QDateTime(QDate(2020, 1, 1), QTime(23, 0), Qt::UTC));
        QCOMPARE(*back.edges.value(QStringLiteral("e1")).validity.start, QDateTime(QDate(2020, 6, 30), QTime(22, 0), Qt::UTC));
        // Written again, the same days.
        QVERIFY(exportNodesCsv(path("days2.csv"), back));
        // Exporting the imported graph gives the same bytes, so the days are stable across a round
        // trip.
        QCOMPARE(readTestFile(path("days2.csv")), readTestFile(path("days.csv")));
    }

    // Lines ended by CR alone, as old spreadsheets write them, are rows, and a CR inside quotes
    // stays in its cell (in any column, at the end of the file, between two pieces the reader
    // reads); so is a CR LF that the reader meets split between two pieces.
    void crAloneEndsLines()
    {
        // The last row has no line ending and still counts; the quoted CR stays in Beta's label.
        const Graph g = nodesFrom("id,label\rn1,Alpha\rn2,\"Be\rta\"\rn3,Gamma");
        QCOMPARE(g.nodes.size(), 3);
        QCOMPARE(g.nodes.value(QStringLiteral("n2")).label, QStringLiteral("Be\rta"));
        QCOMPARE(g.nodes.value(QStringLiteral("n3")).label, QStringLiteral("Gamma"));
        // Quoted CRs stay in any column, two in a row included, and in a last row without line
        // ending.
        const Graph cells = nodesFrom("id,label,description,attr:note\rn1,A,\"multi\rline\",\"a\r\rb\"\r"
                                      "n2,B,\"multi\rline\"");
        QCOMPARE(cells.nodes.size(), 2);
        QCOMPARE(cells.nodes.value(QStringLiteral("n1")).description, QStringLiteral("multi\rline"));
        QCOMPARE(cells.nodes.value(QStringLiteral("n1")).attrs.value(0).value, QStringLiteral("a\r\rb"));
        QCOMPARE(cells.nodes.value(QStringLiteral("n2")).description, QStringLiteral("multi\rline"));
        const Graph relations = edgesFrom("id,src,dst,attr:note\re1,a,b,\"multi\rline\"\r");
        QCOMPARE(relations.edges.value(QStringLiteral("e1")).attrMap.value(QStringLiteral("note")).toString(),
                 QStringLiteral("multi\rline"));

        // Rows "n<i>,a" ended by `end`, up to a little before the end of the reader's first piece.
        const auto rowsNearPieceEnd = [](const QByteArray &end) {
            QByteArray rows("id,label" + end);
            for (int i = 0; rows.size() + 20 < (1 << 20); ++i)
                rows += "n" + QByteArray::number(i) + ",a" + end;
            return rows;
        };
        QByteArray quoted = rowsNearPieceEnd("\r");
        // The filler brings "cut," plus the quote and x's to (1 << 20) - 1 bytes. The quoted CR is
        // therefore the last byte of the first piece, as the next check confirms.
        quoted += "cut,\"" + QByteArray((1 << 20) - 1 - quoted.size() - 5, 'x'); // its quoted CR ends the piece
        quoted += "\rline\"\rafter,b\r";
        QCOMPARE(quoted.indexOf("\rline"), (1 << 20) - 1);
        const Graph split = nodesFrom(quoted);
        // The piece seam inside quotes must not split the cell or drop its CR.
        QVERIFY(split.nodes.value(QStringLiteral("cut")).label.endsWith(QStringLiteral("x\rline")));
        QCOMPARE(split.nodes.value(QStringLiteral("after")).label, QStringLiteral("b"));

        QByteArray bytes = rowsNearPieceEnd("\r\n");
        // Same sizing with CR LF: the CR ends the first piece and its LF opens the second, and the
        // pair must still end one row, not two.
        bytes += "last," + QByteArray((1 << 20) - 1 - bytes.size() - 5, 'x'); // its CR ends the first piece
        bytes += "\r\nafter,b\r\n";
        QCOMPARE(bytes.indexOf("\r\nafter"), (1 << 20) - 1);
        const Graph large = nodesFrom(bytes);
        QVERIFY(large.nodes.contains(QStringLiteral("after")));
        // The label of "last" ends where the CR begins, so its length is exactly the filler's.
        QCOMPARE(large.nodes.value(QStringLiteral("last")).label.size(), (1 << 20) - 1 - int(bytes.indexOf("last,")) - 5);
        QCOMPARE(large.nodes.value(QStringLiteral("after")).label, QStringLiteral("b"));
    }

    void colorText()
    {
        QCOMPARE(colorToHexRgb(QColor(0xAB, 0x0C, 0xEF)), QStringLiteral("#ab0cef"));
        // The alpha channel is left out of the text form.
        QCOMPARE(colorToHexRgb(QColor(0x12, 0x34, 0x56, 0x80)), QStringLiteral("#123456"));
        // An invalid colour gives an empty string, which is how an empty colour cell is written.
        QCOMPARE(colorToHexRgb(QColor()), QString());
        // A #AARRGGBB cell keeps its alpha after trimming.
        QCOMPARE(parseCsvColor(QStringLiteral(" #80112233 ")).alpha(), 0x80);
        QVERIFY(!parseCsvColor(QString()).isValid());
    }

    void attributeColumns()
    {
        Graph g;
        Node n;
        n.id = QStringLiteral("n1");
        // Keys " ip " and "ip" are the same after trimming, and a blank key is dropped.
        n.attrs = {{QStringLiteral("1"), QStringLiteral(" ip "), QStringLiteral("10.0.0.1")},
                   {QStringLiteral("2"), QStringLiteral("asn"), QStringLiteral("AS1")},
                   {QStringLiteral("3"), QStringLiteral("ip"), QStringLiteral("10.0.0.2")},
                   {QStringLiteral("4"), QStringLiteral("  "), QStringLiteral("sans clé")}};
        g.nodes.insert(n.id, n);
        QVERIFY(exportNodesCsv(path("attrs.csv"), g));
        const QByteArray text = readTestFile(path("attrs.csv"));
        // asn comes before ip even though ip appears first. After the fixed columns, one column
        // per trimmed key holds its values joined with " | " in list order.
        QVERIFY(text.startsWith("id,label,type,shape,color,size,media_path,valid_start,valid_end,description,"
                                "attr:asn,attr:ip\n"));
        QVERIFY(text.contains("AS1,10.0.0.1 | 10.0.0.2\n"));

        Graph back;
        QVERIFY(importNodesCsv(path("attrs.csv"), &back));
        const QList<Attribute> attrs = back.nodes.value(QStringLiteral("n1")).attrs;
        // Back in, one attribute per column, with the joined text as a single value.
        QCOMPARE(attrs.size(), 2);
        QCOMPARE(attrs.at(0).key, QStringLiteral("asn"));
        QCOMPARE(attrs.at(1).key, QStringLiteral("ip"));
        QCOMPARE(attrs.at(1).value, QStringLiteral("10.0.0.1 | 10.0.0.2"));
        // Each row its own identity.
        QVERIFY(!attrs.at(1).id.isEmpty() && attrs.at(1).id != attrs.at(0).id);

        // Relations write their map, typed values as text, an empty name included.
        Edge e;
        // Relations export attrMap, not the list: typed values are written as text, an empty key
        // gets a column, and the list-only entry is not written.
        e.id = QStringLiteral("e1");
        e.attrMap.insert(QStringLiteral("count"), 3);
        e.attrMap.insert(QStringLiteral("seen"), true);
        e.attrMap.insert(QString(), QStringLiteral("anonyme"));
        e.attrs.append({QStringLiteral("x"), QStringLiteral("list only"), QStringLiteral("ignored")});
        g.edges.insert(e.id, e);
        QVERIFY(exportEdgesCsv(path("eattrs.csv"), g));
        QVERIFY(importEdgesCsv(path("eattrs.csv"), &back));
        const Edge be = back.edges.value(QStringLiteral("e1"));
        QCOMPARE(be.attrMap.size(), 3);
        QCOMPARE(be.attrMap.value(QStringLiteral("count")).toString(), QStringLiteral("3"));
        QCOMPARE(be.attrMap.value(QStringLiteral("seen")).toString(), QStringLiteral("true"));
        QCOMPARE(be.attrMap.value(QString()).toString(), QStringLiteral("anonyme"));
        // After import, the list holds the same three entries as the map, and checkGraph finds no
        // attribute fault.
        QCOMPARE(be.attrs.size(), 3); // the list mirrors the map
        QVERIFY(checkGraph(back).filter(QStringLiteral("attribute")).isEmpty());
    }

    // A file from elsewhere names pictures inside its own folder ("{in}", where the file lies;
    // "{out}" a folder beside it, FoldersBeside): a relative path is relative to that folder. A
    // picture outside it is held back from its node, named, until the caller gives it back; one
    // that is never read (a link to nothing) is only named.
    void picturesOutsideTheFilesFolderAreHeld_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("kept");    // the node's path after the import
        QTest::addColumn<QString>("held");    // the path held back, given back on demand
        QTest::addColumn<QString>("neverRead"); // the path never read, whatever the analyst says

        QTest::newRow("relative, inside") << "img/a.png" << "{in}/img/a.png" << "" << "";
        QTest::newRow("absolute, inside") << "{in}/img/a.png" << "{in}/img/a.png" << "" << "";
        QTest::newRow("not there yet, inside") << "img/later.png" << "{in}/img/later.png" << "" << "";
        QTest::newRow("absolute, outside") << "{out}/secret.png" << "" << "{out}/secret.png" << "";
        // The .. steps are resolved before the check, so this path lands in {out} and is held
        // under its resolved form.
        QTest::newRow("climbing out") << "img/../../out/secret.png" << "" << "{out}/secret.png" << "";
        // Links are followed: a link inside the folder that points outside is held under the
        // link's own path.
        QTest::newRow("link to a file outside") << "img/link.png" << "" << "{in}/img/link.png" << "";
        QTest::newRow("through a linked folder") << "linked/secret.png" << "" << "{in}/linked/secret.png" << "";
        // A link to a missing file is never read and is only named.
        QTest::newRow("link to nothing") << "img/nothing.png" << "" << "" << "{in}/img/nothing.png";
        // Built-in resource paths and web links are kept as written.
        QTest::newRow("built-in picture") << ":/icons/ip.png" << ":/icons/ip.png" << "" << "";
        QTest::newRow("web link") << "https://example.org/a.png" << "https://example.org/a.png" << "" << "";
        // Named pipes and devices are never read, inside the folder or not.
        QTest::newRow("FIFO inside") << "img/pipe" << "" << "" << "{in}/img/pipe";
        QTest::newRow("FIFO outside") << "{out}/pipe" << "" << "" << "{out}/pipe";
        QTest::newRow("device") << "/dev/zero" << "" << "" << "/dev/zero";
        // A file URL becomes a local path before the inside-or-outside check.
        QTest::newRow("file URL, inside") << "file://{in}/img/a.png" << "{in}/img/a.png" << "" << "";
        QTest::newRow("file URL, outside") << "file://{out}/secret.png" << "" << "{out}/secret.png" << "";
    }

    void picturesOutsideTheFilesFolderAreHeld()
    {
        QFETCH(QString, cell);
        QFETCH(QString, kept);
        QFETCH(QString, held);
        QFETCH(QString, neverRead);
        const FoldersBeside folders;
        QVERIFY(folders.make());
        // nothing.png inside the folder points to gone.png in {out}, which does not exist.
        QVERIFY(QFile::link(folders.out + QStringLiteral("/gone.png"), folders.in + QStringLiteral("/img/nothing.png")));
        // The reader counts checked at the end show whether the import opened the pipes; opening a
        // FIFO to read blocks until a writer comes.
        const FifoGuard pipeIn(folders.in + QStringLiteral("/img/pipe"));
        const FifoGuard pipeOut(folders.out + QStringLiteral("/pipe"));
        QVERIFY(pipeIn.isValid() && pipeOut.isValid());
        const QString csv = folders.in + QStringLiteral("/nodes.csv");
        // n2's empty picture cell must stay empty and never be held.
        QVERIFY(writeTestFile(csv, "id,label,media_path\nn1,Alpha," + folders.expand(cell).toUtf8() + "\nn2,Beta,\n"));

        Graph g;
        CsvImportNotes notes;
        QVERIFY(importNodesCsv(csv, &g, nullptr, {}, &notes));
        QCOMPARE(g.nodes.size(), 2);
        QCOMPARE(g.nodes.value(QStringLiteral("n1")).mediaPath, folders.expand(kept));
        QVERIFY(g.nodes.value(QStringLiteral("n2")).mediaPath.isEmpty());
        const QString line = QStringLiteral("Nœud « Alpha » : image %1");
        if (held.isEmpty()) {
            QVERIFY(notes.outsidePaths.isEmpty());
        } else {
            QCOMPARE(notes.outsidePaths.size(), 1);
            QCOMPARE(notes.outsidePaths.first().nodeId, QStringLiteral("n1"));
            QCOMPARE(notes.outsidePaths.first().path, folders.expand(held));
            // outsidePathLines turns each held path into the node's line of text with its label.
            QCOMPARE(outsidePathLines(notes.outsidePaths), QStringList{line.arg(folders.expand(held))});
        }
        // neverReadPaths holds ready lines, not bare paths.
        QCOMPARE(notes.neverReadPaths,
                 neverRead.isEmpty() ? QStringList() : QStringList{line.arg(folders.expand(neverRead))});
        QCOMPARE(pipeIn.readers() + pipeOut.readers(), 0);

        // Given back, the node names the file as the row did; a node gone since is passed over.
        g.nodes.remove(QStringLiteral("n2"));
        // A held path goes back to its node, and a node without one keeps its imported path. n2,
        // removed first, is not recreated.
        giveBackOutsidePaths(g, notes.outsidePaths);
        QCOMPARE(g.nodes.value(QStringLiteral("n1")).mediaPath, folders.expand(held.isEmpty() ? kept : held));
        QCOMPARE(g.nodes.size(), 1);
    }

    // Kalvio's own export read from another folder: every picture is outside that folder, held,
    // and comes back whole once given back.
    void ownExportReadElsewhereGetsItsPicturesBack()
    {
        const FoldersBeside folders;
        QVERIFY(folders.make());
        Graph g;
        Node a;
        a.id = QStringLiteral("a");
        a.mediaPath = folders.in + QStringLiteral("/img/a.png");
        g.nodes.insert(a.id, a);
        // The file is written into {out} while the picture lies in {in}, so on import the picture
        // is outside the file's folder.
        const QString csv = folders.out + QStringLiteral("/nodes.csv");
        QVERIFY(exportNodesCsv(csv, g));
        Graph back;
        CsvImportNotes notes;
        QVERIFY(importNodesCsv(csv, &back, nullptr, {}, &notes));
        // The path is held back, so the node has none until it is given back.
        QVERIFY(back.nodes.value(QStringLiteral("a")).mediaPath.isEmpty());
        QCOMPARE(notes.outsidePaths.size(), 1);
        giveBackOutsidePaths(back, notes.outsidePaths);
        QCOMPARE(back.nodes.value(QStringLiteral("a")).mediaPath, a.mediaPath);
    }

    void wholeGraphRoundTrip()
    {
        Graph g;
        Node a;
        a.id = QStringLiteral("a");
        a.label = QStringLiteral("8.8.8.8");
        a.type = QStringLiteral("IP");
        a.shape = NodeShape::Octagon;
        // The alpha is not exported, and size 7.5 comes back as 5, the upper bound.
        a.color = QColor(0x10, 0x20, 0x30, 0x40);
        a.size = 7.5;
        a.mediaPath = QStringLiteral("nodes/a/image.png");
        // The start comes back as the start of its day, not 15:30.
        a.validity.start = QDateTime(QDate(2023, 1, 2), QTime(15, 30), Qt::UTC);
        // Position and hypothesis have no column, so they come back as defaults.
        a.pos = QPointF(40, 50);
        a.hypothesis = true;
        g.nodes.insert(a.id, a);
        Node b;
        b.id = QStringLiteral("b");
        b.size = 0.5;
        b.validity.end = QDateTime(QDate(2024, 12, 31), QTime(23, 59), Qt::UTC);
        g.nodes.insert(b.id, b);
        Edge e;
        e.id = QStringLiteral("e");
        e.src = a.id;
        e.dst = b.id;
        e.type = QStringLiteral("resolves");
        e.direction = EdgeDirection::Undirected;
        e.color = QColor(QStringLiteral("#00ff7f"));
        e.width = 4.25;
        g.edges.insert(e.id, e);

        QVERIFY(exportNodesCsv(path("gn.csv"), g));
        QVERIFY(exportEdgesCsv(path("ge.csv"), g));
        Graph back;
        QVERIFY(importNodesCsv(path("gn.csv"), &back));
        QVERIFY(importEdgesCsv(path("ge.csv"), &back));
        KALVIO_VERIFY_GRAPH(back);

        const Node ba = back.nodes.value(QStringLiteral("a"));
        QCOMPARE(ba.label, a.label);
        QCOMPARE(ba.type, a.type);
        QCOMPARE(ba.shape, NodeShape::Octagon);
        QCOMPARE(ba.color, QColor(0x10, 0x20, 0x30));
        QCOMPARE(ba.size, 5.0);
        // A relative path is relative to the file's folder.
        QCOMPARE(ba.mediaPath, path("nodes/a/image.png"));
        QCOMPARE(*ba.validity.start, QDate(2023, 1, 2).startOfDay());
        QVERIFY(!ba.validity.end);
        QCOMPARE(ba.pos, QPointF());
        QVERIFY(!ba.hypothesis);
        const Node bb = back.nodes.value(QStringLiteral("b"));
        // 0.5 lies within the size range and comes back unchanged.
        QCOMPARE(bb.size, 0.5);
        QCOMPARE(*bb.validity.end, QDate(2024, 12, 31).startOfDay());
        const Edge be = back.edges.value(QStringLiteral("e"));
        QCOMPARE(be.src, e.src);
        QCOMPARE(be.dst, e.dst);
        QCOMPARE(be.direction, EdgeDirection::Undirected);
        QCOMPARE(be.color, e.color);
        QCOMPARE(be.width, 4.25);
        QVERIFY(be.type.isEmpty()); // relations carry no type column
    }
};

KALVIO_TEST(TestCsvExchange)
#include "tst_csvexchange.moc"

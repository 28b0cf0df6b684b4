/*
 * Tests ScriptRunWindow by feeding its output handlers directly with byte lines and error chunks,
 * then reading back its progress, status text, status view, heading, title and recorded traces.
 * Output lines that start with a progress or message prefix, in any case, set the bar or replace
 * the status; other lines are trimmed and appended; each error chunk is appended whole behind a
 * marker. A TraceRecorder captures the developer traces, either to check them or to keep a long
 * run quiet. Each slot builds its own window, so no state crosses tests.
 */
#include "common/testregistry.h"
#include "common/tracerecorder.h"

#include "app/scriptrunwindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

// The output protocol of a run window, fed directly (the runs of real scripts are in
// tst_scriptcomponents.cpp).
class TestScriptRunWindow : public QObject
{
    Q_OBJECT

private slots:
    void outputLines_data();
    void outputLines();
    void errorOutputIsOnePiece();
    void textFromTheScriptIsNotMarkup();
    void longOutputKeepsTheLastLines();
    void tracesOfTheOutput();
};

void TestScriptRunWindow::outputLines_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("status");

    const QString start = QStringLiteral("En cours…");
    // Progress is clamped into 0..100, so 150 reads as 100; with no message line the status keeps
    // its starting text.
    QTest::newRow("progress above 100") << QByteArrayList{"PROGRESS:150\n"} << 100 << start;
    // The prefix matches in any case, and the later -3 clamps to 0 over the earlier 50.
    QTest::newRow("progress below 0, any case")
        << QByteArrayList{"PROGRESS:50\n", "progress:-3\n"} << 0 << start;
    // A value that does not parse, or is empty, is ignored and leaves the earlier 40 in place
    // instead of resetting it.
    QTest::newRow("progress not a number: dropped")
        << QByteArrayList{"PROGRESS:40\n", "PROGRESS:abc\n", "Progress:\n"} << 40 << start;
    // 99999999999 does not fit a 32-bit int, so it is dropped like text and 12 stays.
    QTest::newRow("progress beyond 32 bits: dropped")
        << QByteArrayList{"PROGRESS:12\n", "PROGRESS:99999999999\n"} << 12 << start;
    // Leading blanks and the trailing "\r\n" are trimmed before the prefix is matched, giving 30.
    QTest::newRow("blanks around the line") << QByteArrayList{"  PROGRESS:30 \r\n"} << 30 << start;
    // Only the whole line is trimmed, not the text after the prefix, so " x" keeps its leading
    // blank and replaces both "un" and the starting text.
    QTest::newRow("message replaces, its blank kept")
        << QByteArrayList{"un\n", "MSG: x\n"} << 0 << QStringLiteral(" x");
    // Lines after a message append to it with a newline: "étape 2" then "suite".
    QTest::newRow("message in any case, then lines added")
        << QByteArrayList{"msg:étape 2\n", "suite\n"} << 0 << QStringLiteral("étape 2\nsuite");
    // "  a b " becomes "a b", the empty line stays an empty row, and "c" counts as a line even
    // without its newline.
    QTest::newRow("other lines added, trimmed, empty included")
        << QByteArrayList{"  a b \n", "\n", "c"} << 0 << start + QStringLiteral("\na b\n\nc");
}

void TestScriptRunWindow::outputLines()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(int, progress);
    QFETCH(QString, status);
    ScriptRunWindow window(QStringLiteral("Test"), QStringLiteral("python"));
    window.handleOutputLines(lines);
    QCOMPARE(window.progress(), progress);
    QCOMPARE(window.statusText(), status);
    // Shown at once, or within the showing interval while output streams in.
    QTRY_COMPARE(window.findChild<QPlainTextEdit *>(QStringLiteral("statusView"))->toPlainText(),
                 status);
}

void TestScriptRunWindow::errorOutputIsOnePiece()
{
    ScriptRunWindow window(QStringLiteral("Test"), QStringLiteral("python"));
    window.handleErrorOutput("Traceback:\n  ligne 3\n");
    window.handleErrorOutput("ValueError");
    window.handleErrorOutput(QByteArray());
    // The first chunk's own trailing newline plus the separator give the empty line before the
    // second marker; the empty chunk adds nothing.
    QCOMPARE(window.statusText(),
             QStringLiteral("En cours…\n[ERR] Traceback:\n  ligne 3\n\n[ERR] ValueError"));
}

void TestScriptRunWindow::textFromTheScriptIsNotMarkup()
{
    ScriptRunWindow window(QStringLiteral("<i>R&D</i>"), QStringLiteral("python"));
    // The title shows the name's characters raw, while the heading escapes them inside its own
    // bold tag.
    QCOMPARE(window.windowTitle(), QStringLiteral("Composant (python) — <i>R&D</i>"));
    auto *heading = window.findChild<QLabel *>(QStringLiteral("headingLabel"));
    QCOMPARE(heading->text(), QStringLiteral("Exécution du composant <b>&lt;i&gt;R&amp;D&lt;/i&gt;</b> "
                                             "(python)…"));
    // A message is shown as plain text, so its tags appear literally.
    window.handleOutputLines({"MSG:<b>gras</b>\n"});
    QTRY_COMPARE(window.findChild<QPlainTextEdit *>(QStringLiteral("statusView"))->toPlainText(),
                 QStringLiteral("<b>gras</b>"));
}

void TestScriptRunWindow::longOutputKeepsTheLastLines()
{
    const TraceRecorder quiet; // two developer traces a line
    ScriptRunWindow window(QStringLiteral("Test"), QStringLiteral("python"));
    const int total = 10 * ScriptRunWindow::kShownLines;
    // Output arrives in batches of 7, so the cut is exercised across many calls rather than one.
    for (int i = 0; i < total; i += 7) {
        QByteArrayList batch;
        for (int j = i; j < qMin(total, i + 7); ++j)
            batch.append(QByteArray("ligne ") + QByteArray::number(j) + '\n');
        window.handleOutputLines(batch);
    }
    const QStringList shown = window.statusText().split(QLatin1Char('\n'));
    QVERIFY(shown.size() > ScriptRunWindow::kShownLines);
    // The bounds accept anything between kShownLines and twice that plus two lines, so the check
    // holds wherever the cut falls.
    QVERIFY(shown.size() <= 2 * ScriptRunWindow::kShownLines + 2);
    // A cut text starts with an ellipsis line standing for the dropped head.
    QCOMPARE(shown.first(), QStringLiteral("…"));
    // The newest lines, in order and without a gap.
    for (int k = 1; k < shown.size(); ++k)
        QCOMPARE(shown.at(k), QStringLiteral("ligne %1").arg(total - shown.size() + k));

    // One endless line is cut as well.
    window.handleErrorOutput(QByteArray(3 * ScriptRunWindow::kShownChars, 'x'));
    QVERIFY(window.statusText().size() <= 2 * ScriptRunWindow::kShownChars + 2);
    // A single chunk of three times kShownChars is cut as well, keeping at least its last
    // kShownChars characters.
    QVERIFY(window.statusText().endsWith(QString(ScriptRunWindow::kShownChars, QLatin1Char('x'))));

    // A message starts the text again.
    window.handleOutputLines({"MSG:fin\n"});
    // After a message the status is only its text; the ellipsis and every earlier line are gone.
    QCOMPARE(window.statusText(), QStringLiteral("fin"));
}

// Every line of output and every piece of standard error goes to the debug log, raw then
// decoded, with no logging rule to switch on.
void TestScriptRunWindow::tracesOfTheOutput()
{
    const TraceRecorder traces;
    ScriptRunWindow window(QStringLiteral("Test"), QStringLiteral("python"));
    window.handleOutputLines({"  MSG:x \n", "PROGRESS:5\n"});
    window.handleErrorOutput("boom");
    // Raw traces show the bytes before trimming; output lines get a decoded trace as well, the
    // error chunk only a raw one.
    QCOMPARE(traces.lines(), (QStringList{QStringLiteral("[COMP OUT RAW] \"  MSG:x \\n\""),
                                          QStringLiteral("[COMP OUT DECODED] \"MSG:x\""),
                                          QStringLiteral("[COMP OUT RAW] \"PROGRESS:5\\n\""),
                                          QStringLiteral("[COMP OUT DECODED] \"PROGRESS:5\""),
                                          QStringLiteral("[COMP ERR RAW] \"boom\"")}));
}

KALVIO_TEST(TestScriptRunWindow)
#include "tst_scriptrunwindow.moc"

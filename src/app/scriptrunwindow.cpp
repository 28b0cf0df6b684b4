#include "scriptrunwindow.h"

#include "model/wholecharacters.h"

#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// How long closing the window waits for a killed script to be gone.
constexpr int kKillWaitMs = 5000;

const QLatin1String kProgressPrefix("PROGRESS:");
const QLatin1String kMessagePrefix("MSG:");

} // namespace

ScriptRunWindow::ScriptRunWindow(const QString &name, const QString &language, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("scriptRunWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Composant (%1) — %2").arg(language, name));

    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("headingLabel"));
    heading_->setTextFormat(Qt::RichText);
    // The name comes from the component's descriptor: shown as text inside the bold markup.
    heading_->setText(tr("Exécution du composant <b>%1</b> (%2)…")
                          .arg(name.toHtmlEscaped(), language.toHtmlEscaped()));

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);

    // The script's output is plain text, never markup; word-wrapped like a label, but laid
    // out only where it is seen, as the text may hold hundreds of lines.
    statusView_ = new QPlainTextEdit(this);
    statusView_->setObjectName(QStringLiteral("statusView"));
    statusView_->setReadOnly(true);
    statusView_->setFrameShape(QFrame::NoFrame);
    statusView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(kShowIntervalMs);
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        if (showPending_)
            showStatusNow();
    });

    cancelButton_ = new QPushButton(tr("Annuler"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &ScriptRunWindow::cancelScriptRun);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(progressBar_);
    layout->addWidget(statusView_, 1);
    layout->addLayout(buttons);
    resize(560, 320);

    setStatus(tr("En cours…"));
    showStatus();

    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process_, &QProcess::started, this, &ScriptRunWindow::onStarted);
    connect(process_, &QProcess::errorOccurred, this, &ScriptRunWindow::onErrorOccurred);
    connect(process_, &QProcess::readyReadStandardOutput, this, &ScriptRunWindow::onReadyReadOutput);
    connect(process_, &QProcess::readyReadStandardError, this, &ScriptRunWindow::onReadyReadError);
    connect(process_, &QProcess::finished, this, &ScriptRunWindow::onFinished);
}

ScriptRunWindow::~ScriptRunWindow()
{
    // Destroyed without a close (the main window goes): the script is stopped without
    // reporting to a window that is half gone.
    process_->disconnect();
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(kKillWaitMs);
    }
}

void ScriptRunWindow::start(const QString &program, const QStringList &arguments,
                            const QString &workingDirectory)
{
    process_->setProgram(program);
    process_->setArguments(arguments);
    process_->setWorkingDirectory(workingDirectory);
    process_->start(QIODevice::ReadWrite);
    // Nothing is ever written to the script: a script that reads its input gets its end.
    process_->closeWriteChannel();
}

bool ScriptRunWindow::isRunning() const
{
    return process_->state() != QProcess::NotRunning;
}

int ScriptRunWindow::progress() const
{
    return progressBar_->value();
}

void ScriptRunWindow::cancelScriptRun()
{
    stopProcess();
    close();
}

void ScriptRunWindow::closeEvent(QCloseEvent *event)
{
    // Closing by Annuler, Escape or the title bar: the script does not outlive its window.
    stopProcess();
    QDialog::closeEvent(event);
}

void ScriptRunWindow::stopProcess()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->kill();
    // The end is reported from inside the wait, while the window still stands.
    process_->waitForFinished(kKillWaitMs);
}

void ScriptRunWindow::onStarted()
{
    setStatus(tr("Process démarré : %1 %2")
                  .arg(process_->program(), process_->arguments().join(QLatin1Char(' '))));
    showStatus();
}

void ScriptRunWindow::onErrorOccurred(QProcess::ProcessError error)
{
    appendStatus(tr("\n[QProcess error] code=%1").arg(int(error)));
    showStatus();
}

void ScriptRunWindow::onReadyReadOutput()
{
    QByteArrayList lines;
    while (process_->canReadLine())
        lines.append(process_->readLine());
    handleOutputLines(lines);
}

void ScriptRunWindow::onReadyReadError()
{
    handleErrorOutput(process_->readAllStandardError());
}

void ScriptRunWindow::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Output without a line end is left unread: only whole lines are the protocol's.
    progressBar_->setValue(100);
    appendStatus(QLatin1Char('\n')
                 + (exitStatus == QProcess::NormalExit ? tr("Terminé (code %1)").arg(exitCode)
                                                       : tr("Interrompu (code %1)").arg(exitCode)));
    showStatusNow();
    emit runFinished(exitCode, exitStatus);
}

void ScriptRunWindow::handleOutputLines(const QByteArrayList &lines)
{
    if (lines.isEmpty())
        return;
    for (const QByteArray &line : lines)
        handleLine(line);
    showStatus();
}

void ScriptRunWindow::handleErrorOutput(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    qDebug() << "[COMP ERR RAW]" << bytes;
    appendStatus(QStringLiteral("\n[ERR] ") + QString::fromUtf8(bytes));
    showStatus();
}

void ScriptRunWindow::handleLine(const QByteArray &line)
{
    qDebug() << "[COMP OUT RAW]" << line;
    const QString text = QString::fromUtf8(line.trimmed());
    qDebug() << "[COMP OUT DECODED]" << text;
    if (text.startsWith(kProgressPrefix, Qt::CaseInsensitive)) {
        bool ok = false;
        const int value = text.mid(kProgressPrefix.size()).toInt(&ok, 10);
        if (ok)
            progressBar_->setValue(qBound(0, value, 100));
        return;
    }
    if (text.startsWith(kMessagePrefix, Qt::CaseInsensitive)) {
        setStatus(text.mid(kMessagePrefix.size()));
        return;
    }
    appendStatus(QLatin1Char('\n') + text);
}

void ScriptRunWindow::setStatus(const QString &text)
{
    statusText_ = text;
    statusLineEnds_ = int(text.count(QLatin1Char('\n')));
    dropOldLines();
}

void ScriptRunWindow::appendStatus(const QString &piece)
{
    statusText_ += piece;
    statusLineEnds_ += int(piece.count(QLatin1Char('\n')));
    dropOldLines();
}

void ScriptRunWindow::dropOldLines()
{
    // Cut once the text holds twice the shown amount, so each line is moved a bounded number
    // of times however long the script prints.
    if (statusLineEnds_ <= 2 * kShownLines && statusText_.size() <= 2 * kShownChars)
        return;
    qsizetype cut = 0;
    int ends = 0;
    for (qsizetype i = statusText_.size() - 1; i >= 0; --i) {
        if (statusText_.at(i) == QLatin1Char('\n') && ++ends == kShownLines) {
            cut = i + 1;
            break;
        }
    }
    cut = qMax(cut, statusText_.size() - kShownChars);
    if (splitsSurrogatePair(statusText_, cut))
        ++cut;
    if (cut <= 0)
        return;
    statusText_.remove(0, cut);
    statusText_.prepend(QStringLiteral("…\n"));
    statusLineEnds_ = int(statusText_.count(QLatin1Char('\n')));
}

void ScriptRunWindow::showStatus()
{
    if (showTimer_.isActive())
        showPending_ = true;
    else
        showStatusNow();
}

void ScriptRunWindow::showStatusNow()
{
    showPending_ = false;
    statusView_->setPlainText(statusText_);
    // The newest lines in sight.
    statusView_->moveCursor(QTextCursor::End);
    statusView_->ensureCursorVisible();
    showTimer_.start();
}

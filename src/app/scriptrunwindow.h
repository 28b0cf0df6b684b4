#pragma once

#include <QByteArrayList>
#include <QDialog>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The non-modal window of one script component run. It owns the script's process, reads its
// output lines ("PROGRESS:n" moves the bar, "MSG:text" replaces the status text, any other line
// is added to it, standard error after "[ERR] ") and shows the exit at the end. It deletes
// itself, and its process, when closed; closing it kills a script that still runs.
class ScriptRunWindow : public QDialog
{
    Q_OBJECT

public:
    // The status text keeps its last lines only: a script may print without end, and each
    // change of the shown text lays it out again. While output streams in, the shown text
    // follows at most every kShowIntervalMs.
    static constexpr int kShownLines = 300;
    static constexpr int kShownChars = 60000;
    static constexpr int kShowIntervalMs = 100;

    // `name` and `language` come from the component's descriptor; the name is shown as text.
    ScriptRunWindow(const QString &name, const QString &language, QWidget *parent = nullptr);
    ~ScriptRunWindow() override;

    // The project database the script works on.
    void setDatabasePath(const QString &path) { databasePath_ = path; }
    QString databasePath() const { return databasePath_; }

    // Starts `program`; its standard input is closed at once, so a script reading it ends.
    void start(const QString &program, const QStringList &arguments, const QString &workingDirectory);
    QProcess *process() const { return process_; }
    // From start until the process has ended (or failed to start).
    bool isRunning() const;

    // The output protocol: a batch of standard output lines (line ends may remain), then the
    // status text shown once. Lines are handled in order, as one read of the process gives them.
    void handleOutputLines(const QByteArrayList &lines);
    // One read of standard error, shown as one piece after "\n[ERR] ".
    void handleErrorOutput(const QByteArray &bytes);

    // The whole status text (what the status view shows, at the latest kShowIntervalMs
    // later), and the bar's value.
    QString statusText() const { return statusText_; }
    int progress() const;

signals:
    // The process ended (normally, crashed or killed), after the end line was shown.
    void runFinished(int exitCode, QProcess::ExitStatus exitStatus);

public slots:
    // "Annuler": kills a script that still runs, then closes the window.
    void cancelScriptRun();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onStarted();
    void onErrorOccurred(QProcess::ProcessError error);
    void onReadyReadOutput();
    void onReadyReadError();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    // Kills a running process and waits for it, so that its end is handled while the window
    // still stands.
    void stopProcess();

    void handleLine(const QByteArray &line);
    void setStatus(const QString &text);
    void appendStatus(const QString &piece);
    void dropOldLines();
    // Shows the status text now, or once the interval since the last showing has passed.
    void showStatus();
    void showStatusNow();

    QLabel *heading_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
    QPlainTextEdit *statusView_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QProcess *process_ = nullptr;

    QString databasePath_;
    QString statusText_;
    // Line ends in statusText_.
    int statusLineEnds_ = 0;
    QTimer showTimer_;
    bool showPending_ = false;
};

#pragma once

// Helpers of the script component tests: a components folder of real Python scripts, the
// Python interpreter that runs them, a saved project and the run windows of a main window.

#include "mainwindowfixtures.h"

#include "components/componentutils.h"
#include "app/scriptrunwindow.h"
#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The Python interpreter itself (not a launcher in front of it, so that a killed run leaves no
// process behind); empty when python3 is not installed.
inline QString realPython()
{
    static const QString path = [] {
        const QString python3 = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python3.isEmpty())
            return QString();
        QProcess probe;
        probe.start(python3, {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")});
        if (!probe.waitForFinished(30000))
            return QString();
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    }();
    return path;
}

// Python lines every test script starts with: out() writes and flushes standard output,
// wait_go(n) waits for the file "go<n>" that the test creates in the component folder.
inline QByteArray scriptPrelude()
{
    return QByteArrayLiteral(R"(import json, os, sys, time
HERE = os.path.dirname(os.path.abspath(__file__))
def out(text):
    sys.stdout.write(text)
    sys.stdout.flush()
def err(text):
    sys.stderr.write(text)
    sys.stderr.flush()
def wait_go(n):
    path = os.path.join(HERE, "go%d" % n)
    for _ in range(3000):
        if os.path.exists(path):
            return
        time.sleep(0.01)
    sys.exit(99)
def record(name, value):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
        json.dump(value, f)
)");
}

// A components folder in a temporary folder: <root>/<category>/<component>/config.json.
struct ComponentsFolder
{
    QTemporaryDir dir;

    QString root() const { return dir.path(); }

    // The component folder, with `descriptor` as its "config.json" and, when given, a script
    // (prelude + `body`) named `entryPoint`.
    QString add(const QString &category, const QString &component, const QByteArray &descriptor,
                const QByteArray &body = QByteArray(),
                const QString &entryPoint = QStringLiteral("main.py")) const
    {
        const QString folder = QDir(root()).filePath(category + QLatin1Char('/') + component);
        QDir().mkpath(folder);
        writeTestFile(QDir(folder).filePath(QStringLiteral("config.json")), descriptor);
        if (!body.isNull())
            writeTestFile(QDir(folder).filePath(entryPoint), scriptPrelude() + body);
        return folder;
    }
};

// Creates the file the script's wait_go(n) waits for.
inline void go(const QString &componentFolder, int n)
{
    writeTestFile(QDir(componentFolder).filePath(QStringLiteral("go%1").arg(n)), QByteArray());
}

// A JSON value a script recorded in its folder; null until the file is complete.
inline QJsonValue recorded(const QString &componentFolder, const QString &name)
{
    QFile file(QDir(componentFolder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue();
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + file.readAll() + "]");
    return doc.isArray() ? doc.array().at(0) : QJsonValue();
}

inline QStringList toStringList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray())
        list.append(v.toString());
    return list;
}

// The script component entry of a category submenu.
inline QAction *componentEntry(QMainWindow &w, const QString &category, const QString &name)
{
    return menuEntry(w, QStringList{QStringLiteral("&Outils"), QStringLiteral("Composants"),
                                    QStringLiteral("Composants Python/Powershell"), category, name});
}

// The submenu of a category; a missing one is a broken test, so stop at once.
inline QMenu *categoryMenu(QMainWindow &w, const QString &category)
{
    QAction *entry = menuEntry(w, QStringList{QStringLiteral("&Outils"), QStringLiteral("Composants"),
                                     QStringLiteral("Composants Python/Powershell"), category});
    if (!entry || !entry->menu()) {
        std::fprintf(stderr, "no category menu %s\n", qPrintable(category));
        std::abort();
    }
    return entry->menu();
}

// The newest run window of `w`, or null.
inline ScriptRunWindow *newestRun(QObject &w)
{
    const QList<ScriptRunWindow *> runs =
        w.findChildren<ScriptRunWindow *>(QString(), Qt::FindDirectChildrenOnly);
    return runs.isEmpty() ? nullptr : runs.last();
}

// True once the run's end line is shown (its end handling is then done as well).
inline bool runEnded(const ScriptRunWindow *run)
{
    const QString text = run->statusText();
    return !run->isRunning()
           && (text.contains(QStringLiteral("\nTerminé (code "))
               || text.contains(QStringLiteral("\nInterrompu (code ")));
}

// Records every message box (icon, title, text, text format); a Yes/No box gets `yes`, any
// other OK.
struct ScriptAnswers : DialogAnswers
{
    QStringList titles;
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    QList<Qt::TextFormat> formats;
    bool yes = true;
    // The button clicked in a box that offers it ("Enregistrer et lancer" or "Annuler" before
    // a run on a changed tab).
    QString choice = QStringLiteral("Enregistrer et lancer");

    ScriptAnswers()
    {
        onExec = [this](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            if (!box)
                return int(QDialog::Rejected);
            titles.append(box->windowTitle());
            texts.append(box->text());
            icons.append(box->icon());
            formats.append(box->textFormat());
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *button : buttons) {
                if (button->text() == choice && buttons.size() > 1) {
                    button->click();
                    return box->result();
                }
            }
            if (box->button(QMessageBox::Yes))
                return int(yes ? QMessageBox::Yes : QMessageBox::No);
            return int(QMessageBox::Ok);
        };
    }
};

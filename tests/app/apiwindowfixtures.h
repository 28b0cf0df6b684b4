#pragma once

// Helpers of the main window's REST API tests: the start command answered, a free port, the
// keys of a project.

#include "mainwindowfixtures.h"

#include "api/apiconfigdialog.h"
#include "model/sqlprojectstore.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTcpServer>

inline Graph labelled(const QString &id, const QString &label)
{
    Graph g;
    Node n = makeNode(id, QPointF(40, 40));
    n.label = label;
    addNode(g, n);
    return g;
}

// A port that was free a moment ago.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Answers the start command: message boxes are recorded and confirmed (OK) unless `confirm`
// is false; the configuration dialog goes to `onConfig` (rejected without it).
struct ApiAnswers : DialogAnswers
{
    QStringList boxTitles;
    QStringList boxTexts;
    bool confirm = true;
    std::function<int(ApiConfigDialog *)> onConfig;

    ApiAnswers()
    {
        onExec = [this](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                boxTitles.append(box->windowTitle());
                boxTexts.append(box->text());
                if (box->button(QMessageBox::Cancel) && !confirm)
                    return int(QMessageBox::Cancel);
                return int(QMessageBox::Ok);
            }
            if (auto *config = qobject_cast<ApiConfigDialog *>(d))
                return onConfig ? onConfig(config) : int(QDialog::Rejected);
            return int(QDialog::Rejected);
        };
    }

    // The dialog on `port`, accepted through its OK button; the keys it shows are kept.
    void acceptOn(quint16 port)
    {
        onConfig = [this, port](ApiConfigDialog *d) {
            readKey = namedChild<QLineEdit>(d, "readKeyEdit")->text().toLatin1();
            adminKey = namedChild<QLineEdit>(d, "adminKeyEdit")->text().toLatin1();
            namedChild<QSpinBox>(d, "portBox")->setValue(port);
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
    }
    QByteArray readKey;
    QByteArray adminKey;
};

inline QString keyOf(const QString &dbPath, ApiKeyRole role)
{
    SqlProjectStore store(dbPath);
    store.open();
    return store.apiKeyForRole(role);
}

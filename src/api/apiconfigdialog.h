#pragma once

#include "model/apikey.h"

#include <QDialog>
#include <QHostAddress>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class SqlProjectStore;

// The modal dialog in which the analyst chooses the API's address and port and sees, copies
// or renews the three keys of the current project (made when missing). A renewal is written
// at once, whether the dialog is accepted or not. OK refuses a text that is no IP address.
class ApiConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ApiConfigDialog(QWidget *parent = nullptr);
    ~ApiConfigDialog() override;

    // Prepares the project database (schema, keys) and shows its keys.
    void setDbPath(const QString &path);
    // The address edit's text as an address; the null address when it is none.
    QHostAddress address() const;
    int port() const;

    void accept() override;

private slots:
    void copyRead();
    void copyWrite();
    void copyAdmin();
    void regenRead();
    void regenWrite();
    void regenAdmin();

private:
    QLineEdit *addKeyRow(QVBoxLayout *layout, const QString &label, const QString &role,
                         QPushButton **copy, QPushButton **regen);
    void ensureDb();
    void loadKeys();
    void loadKey(ApiKeyRole role, QLineEdit *edit);
    void regenerate(ApiKeyRole role, QLineEdit *edit);

    QLineEdit *addressEdit_ = nullptr;
    QSpinBox *portBox_ = nullptr;
    QLineEdit *readKeyEdit_ = nullptr;
    QLineEdit *writeKeyEdit_ = nullptr;
    QLineEdit *adminKeyEdit_ = nullptr;
    QPushButton *copyReadButton_ = nullptr;
    QPushButton *copyWriteButton_ = nullptr;
    QPushButton *copyAdminButton_ = nullptr;
    QPushButton *regenReadButton_ = nullptr;
    QPushButton *regenWriteButton_ = nullptr;
    QPushButton *regenAdminButton_ = nullptr;
    QString dbPath_;
    std::unique_ptr<SqlProjectStore> store_;
};

/*
 * Builds the API settings dialog: an address edit and a port box, then three read-only key rows,
 * each with copy and renew buttons wired to their own slots. No database is touched until
 * setDbPath, which builds the SqlProjectStore, prepares the schema and keys, and fills the three
 * edits. A renew slot deletes that role's key and lets ensureApiKeys make a new one, so the store
 * changes before the dialog closes. OK checks only that the address parses.
 */
#include "apiconfigdialog.h"

#include "model/sqlprojectstore.h"
#include "ui/messagebox.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Writes to the general clipboard, not the selection, so the usual paste shortcut gets the key.
void copyToClipboard(const QLineEdit *edit)
{
    QGuiApplication::clipboard()->setText(edit->text(), QClipboard::Clipboard);
}

} // namespace

ApiConfigDialog::ApiConfigDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Configuration API"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    addressEdit_ = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    addressEdit_->setObjectName(QStringLiteral("addressEdit"));
    portBox_ = new QSpinBox(this);
    portBox_->setObjectName(QStringLiteral("portBox"));
    portBox_->setRange(1, 65535);
    portBox_->setValue(5252);
    form->addRow(tr("Adresse IP"), addressEdit_);
    form->addRow(tr("Port"), portBox_);
    main->addLayout(form);

    // The key rows must be built before the connects below, because addKeyRow fills the six button
    // pointers through its out-parameters. Connecting a pointer that is still null would connect
    // nothing.
    readKeyEdit_ = addKeyRow(main, tr("Clé lecture (GET)"), QStringLiteral("read"), &copyReadButton_,
                             &regenReadButton_);
    writeKeyEdit_ = addKeyRow(main, tr("Clé modification (GET, POST, PUT)"), QStringLiteral("write"),
                              &copyWriteButton_, &regenWriteButton_);
    adminKeyEdit_ = addKeyRow(main, tr("Clé admin (GET, POST, PUT, DELETE)"), QStringLiteral("admin"),
                              &copyAdminButton_, &regenAdminButton_);
    connect(copyReadButton_, &QPushButton::clicked, this, &ApiConfigDialog::copyRead);
    connect(copyWriteButton_, &QPushButton::clicked, this, &ApiConfigDialog::copyWrite);
    connect(copyAdminButton_, &QPushButton::clicked, this, &ApiConfigDialog::copyAdmin);
    connect(regenReadButton_, &QPushButton::clicked, this, &ApiConfigDialog::regenRead);
    connect(regenWriteButton_, &QPushButton::clicked, this, &ApiConfigDialog::regenWrite);
    connect(regenAdminButton_, &QPushButton::clicked, this, &ApiConfigDialog::regenAdmin);

    // accepted goes to the overridden accept, which can refuse to close the dialog.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ApiConfigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ApiConfigDialog::reject);
    main->addWidget(buttons);
}

ApiConfigDialog::~ApiConfigDialog() = default;

// Adds one labelled row to `layout`, returns its edit and hands both buttons back through `copy`
// and `regen`. Widgets are parented to the dialog, so they are freed with it. Object names take
// `role` as a prefix: "read" gives readKeyEdit, readCopyButton and readRegenButton.
QLineEdit *ApiConfigDialog::addKeyRow(QVBoxLayout *layout, const QString &label, const QString &role,
                                      QPushButton **copy, QPushButton **regen)
{
    auto *row = new QHBoxLayout;
    auto *text = new QLabel(label, this);
    text->setMinimumWidth(220);
    row->addWidget(text);
    auto *inner = new QHBoxLayout;
    auto *edit = new QLineEdit(this);
    edit->setReadOnly(true);
    // Room for a whole key (64 hexadecimal characters).
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(64, QLatin1Char('0'))) + 16);
    edit->setObjectName(role + QStringLiteral("KeyEdit"));
    inner->addWidget(edit, 1);
    *copy = new QPushButton(tr("Copier"), this);
    (*copy)->setObjectName(role + QStringLiteral("CopyButton"));
    inner->addWidget(*copy);
    *regen = new QPushButton(tr("Regénérer"), this);
    (*regen)->setObjectName(role + QStringLiteral("RegenButton"));
    inner->addWidget(*regen);
    row->addLayout(inner);
    layout->addLayout(row);
    return edit;
}

// Order matters: ensureDb builds the store, and loadKeys does nothing without one. With an empty
// path no store is built, so the edits stay empty and the renew buttons do nothing.
void ApiConfigDialog::setDbPath(const QString &path)
{
    dbPath_ = path;
    ensureDb();
    loadKeys();
}

QHostAddress ApiConfigDialog::address() const
{
    QHostAddress address;
    // The text is trimmed first, so surrounding spaces pass. A text that does not parse leaves the
    // address null, which accept refuses.
    address.setAddress(addressEdit_->text().trimmed());
    return address;
}

int ApiConfigDialog::port() const
{
    return portBox_->value();
}

void ApiConfigDialog::accept()
{
    // A host name or a mistyped address would read as the null address, on which the server
    // does not listen.
    if (address().isNull()) {
        showMessageBox(this, QMessageBox::Warning, tr("Configuration API"),
                       tr("Adresse IP invalide: %1").arg(addressEdit_->text()));
        return;
    }
    QDialog::accept();
}

void ApiConfigDialog::copyRead()
{
    copyToClipboard(readKeyEdit_);
}

void ApiConfigDialog::copyWrite()
{
    copyToClipboard(writeKeyEdit_);
}

void ApiConfigDialog::copyAdmin()
{
    copyToClipboard(adminKeyEdit_);
}

void ApiConfigDialog::regenRead()
{
    regenerate(ApiKeyRole::Read, readKeyEdit_);
}

void ApiConfigDialog::regenWrite()
{
    regenerate(ApiKeyRole::Write, writeKeyEdit_);
}

void ApiConfigDialog::regenAdmin()
{
    regenerate(ApiKeyRole::Admin, adminKeyEdit_);
}

// The store is built on the first call with a non-empty path and kept from then on. Open, schema
// and key creation run in that order, and the first failure stops the chain and shows its text.
void ApiConfigDialog::ensureDb()
{
    if (dbPath_.isEmpty())
        return;
    if (!store_)
        store_ = std::make_unique<SqlProjectStore>(dbPath_);
    QString error;
    if (!store_->open(&error) || !store_->initSchema(&error) || !store_->ensureApiKeys(&error)) {
        showMessageBox(this, QMessageBox::Warning, tr("Base API"),
                       tr("Impossible de préparer la base: %1").arg(error));
    }
}

void ApiConfigDialog::loadKeys()
{
    if (!store_)
        return;
    QString error;
    // Run again so that every role has a key before the three reads. On failure the edits keep
    // their previous text.
    if (!store_->ensureApiKeys(&error)) {
        showMessageBox(this, QMessageBox::Warning, tr("Clés d’API"),
                       tr("Impossible d’assurer la présence des clés: %1").arg(error));
        return;
    }
    loadKey(ApiKeyRole::Read, readKeyEdit_);
    loadKey(ApiKeyRole::Write, writeKeyEdit_);
    loadKey(ApiKeyRole::Admin, adminKeyEdit_);
}

void ApiConfigDialog::loadKey(ApiKeyRole role, QLineEdit *edit)
{
    edit->setText(store_->apiKeyForRole(role));
}

// Renewing is delete then recreate: once the role's key is gone, ensureApiKeys makes a new one,
// and the edit then shows whatever the store holds for that role.
void ApiConfigDialog::regenerate(ApiKeyRole role, QLineEdit *edit)
{
    if (!store_)
        return;
    const QString old = store_->apiKeyForRole(role);
    // An empty key means the role has none, so there is nothing to delete.
    if (!old.isEmpty())
        store_->deleteApiKey(old);
    QString error;
    if (!store_->ensureApiKeys(&error)) {
        showMessageBox(this, QMessageBox::Warning, tr("Clé API"), tr("Échec regénération: %1").arg(error));
        return;
    }
    edit->setText(store_->apiKeyForRole(role));
}

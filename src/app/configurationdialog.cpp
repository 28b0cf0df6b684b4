/*
 * Edits the configuration file in a modal dialog with three tabs: paths of the script interpreters
 * and components, one masked key per outside service, and the AI provider with its URL, key,
 * model, mode flag and extra HTTP headers. The constructor reads the file once into fileConfig and
 * copies its values into the widgets. On save, objectFromFields lays the field values over a copy
 * of fileConfig, and the shared writer commits the result. The in-memory configuration is then
 * set, configSaved is emitted and the dialog closes, whether or not the write succeeded.
 */
#include "configurationdialog.h"

#include "assistant/aiclient.h"
#include "components/componentutils.h"
#include "components/serviceurls.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// One text serves three purposes: the provider combo's item data, the key of that provider's
// sub-object under "ai", and the provider assumed when the file names none.
const QString kOpenAiCompatible = QStringLiteral("openai_compatible");

// A line edit (stretch 1) and its "Parcourir…" button (stretch 0) on one row.
QHBoxLayout *browseRow(QLineEdit *edit, QPushButton *button)
{
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button, 0);
    return row;
}

// A cell the user never touched has no item, so it reads as empty. The text is trimmed, so a cell
// of spaces also counts as empty when the headers are saved.
QString cellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// Appends at the end, so the row count grows by one. The "Ajouter" button calls it with two empty
// texts, and loadIntoUi calls it once for each header read from the file.
void appendHeaderRow(QTableWidget *table, const QString &key, const QString &value)
{
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(key));
    table->setItem(row, 1, new QTableWidgetItem(value));
}

} // namespace

ConfigurationDialog::ConfigurationDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Configuration — Kalvio"));
    setModal(true);
    resize(700, 480);
    // Both the read at opening and the later save use this one path.
    configPath = configFilePath();
    // The widgets must exist before loadIntoUi writes into them, so buildUi comes first.
    buildUi();
    fileConfig = readConfigFile(configPath);
    loadIntoUi();
}

QString ConfigurationDialog::configFilePath()
{
    return ComponentUtils::configFilePath();
}

QJsonObject ConfigurationDialog::readConfigFile(const QString &path)
{
    return ComponentUtils::readConfigFile(path);
}

void ConfigurationDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    // widgetResizable lets the container follow the viewport's width, so the tabs scroll
    // vertically, rather than being cut off, when the dialog is made smaller than its content.
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    auto *container = new QWidget;
    auto *containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(10);
    tabs = new QTabWidget(container);
    tabs->setObjectName(QStringLiteral("tabs"));
    containerLayout->addWidget(tabs);
    scrollArea->setWidget(container);
    layout->addWidget(scrollArea);

    auto newLineEdit = [this](const char *name, const QString &placeholder) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        return edit;
    };
    auto newPage = [](QWidget *owner) {
        auto *page = new QWidget(owner);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(12, 12, 12, 12);
        pageLayout->setSpacing(8);
        return page;
    };

    // Tab "Kalvio": the paths of the script components.
    QWidget *kalvioPage = newPage(tabs);
    // newPage installs a QVBoxLayout on every page it makes, so the static_cast holds; the same
    // goes for the keys page and the AI page below.
    auto *kalvioLayout = static_cast<QVBoxLayout *>(kalvioPage->layout());
    auto *kalvioTitle = new QLabel(tr("<b>Kalvio — paramètres généraux</b>"), kalvioPage);
    kalvioTitle->setTextFormat(Qt::RichText);
    kalvioLayout->addWidget(kalvioTitle);
    auto *pathsForm = new QFormLayout;
    pathsForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kalvioLayout->addLayout(pathsForm);
    kalvioLayout->addStretch();

    pythonEdit = newLineEdit("pythonEdit", tr("Ex: C:/Python312/python.exe ou /usr/bin/python3"));
    powershellEdit = newLineEdit(
        "powershellEdit",
        tr("Ex: C:/Windows/System32/WindowsPowerShell/v1.0/powershell.exe ou "
           "C:/Program Files/PowerShell/7/pwsh.exe"));
    componentsDirEdit = newLineEdit("componentsDirEdit",
                                    tr("Ex: D:/KalvioComponents ou /home/user/kalvio_components"));

    // Each chooser starts from the field's text; a cancelled chooser leaves the field alone.
    auto addBrowseRow = [&](const QString &label, QLineEdit *edit, const char *buttonName,
                            std::function<QString(const QString &)> choose) {
        auto *button = new QPushButton(tr("Parcourir…"), kalvioPage);
        button->setObjectName(QString::fromLatin1(buttonName));
        // edit and choose are captured by value because the slot outlives this call of
        // addBrowseRow; a reference to the parameter choose would dangle once the call returns.
        connect(button, &QPushButton::clicked, this, [edit, choose]() {
            const QString chosen = choose(edit->text());
            if (!chosen.isEmpty())
                edit->setText(chosen);
        });
        pathsForm->addRow(label, browseRow(edit, button));
    };
    addBrowseRow(tr("Interpréteur Python :"), pythonEdit, "pythonBrowseButton",
                 [this](const QString &start) {
                     return DialogSeam::openFileName(
                         this, tr("Choisir l'interpréteur Python"),
                         tr("Python (python*.exe);;Tous les fichiers (*.*)"), start);
                 });
    addBrowseRow(tr("Interpréteur PowerShell :"), powershellEdit, "powershellBrowseButton",
                 [this](const QString &start) {
                     return DialogSeam::openFileName(
                         this, tr("Choisir l'interpréteur PowerShell"),
                         tr("PowerShell (powershell*.exe;pwsh*.exe);;Tous les fichiers (*.*)"),
                         start);
                 });
    addBrowseRow(tr("Dossier des composants :"), componentsDirEdit, "componentsDirBrowseButton",
                 [this](const QString &start) {
                     return DialogSeam::existingDirectory(
                         this, tr("Choisir le dossier des composants"), start);
                 });

    // Tab "Clefs d'API": one masked field per service.
    QWidget *keysPage = newPage(tabs);
    auto *keysLayout = static_cast<QVBoxLayout *>(keysPage->layout());
    auto *keysForm = new QFormLayout;
    keysForm->setLabelAlignment(Qt::AlignRight);
    keysForm->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    keysLayout->addLayout(keysForm);
    keysLayout->addStretch(1);
    const QStringList services = {QStringLiteral("Epieos"),     QStringLiteral("Etherscan"),
                                  QStringLiteral("HaveIBeenPwned"), QStringLiteral("Shodan"),
                                  QStringLiteral("Solscan"),    QStringLiteral("Urlscan"),
                                  QStringLiteral("VirusTotal")};
    // keyFields maps each service name to its field, and both loadIntoUi and objectFromFields go
    // through it, so a service added to this list is loaded and saved with no other change. The
    // object name is formed like "apiKey_Shodan".
    for (const QString &service : services) {
        auto *field = new QLineEdit(keysPage);
        field->setObjectName(QStringLiteral("apiKey_") + service);
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(
            tr("Entrez la clef API %1 (laisser vide si non utilisé)").arg(service));
        keysForm->addRow(tr("%1 :").arg(service), field);
        keyFields.insert(service, field);
    }

    // Tab "IA": the provider and its settings.
    QWidget *aiPage = newPage(tabs);
    auto *aiLayout = static_cast<QVBoxLayout *>(aiPage->layout());
    auto *aiTitle = new QLabel(
        tr("<h2>IA / LLM</h2><p>Configuration des fournisseurs d'API IA (OpenAI compatible, "
           "Claude, Grok, ...).</p>"),
        aiPage);
    aiTitle->setTextFormat(Qt::RichText);
    aiLayout->addWidget(aiTitle);
    auto *providerForm = new QFormLayout;
    providerForm->setLabelAlignment(Qt::AlignRight);
    providerForm->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    providerForm->setSpacing(6);
    providerCombo = new QComboBox(aiPage);
    providerCombo->setObjectName(QStringLiteral("providerCombo"));
    // The item's data is the provider id: loadIntoUi looks it up with findData, and
    // objectFromFields stores it under "provider".
    providerCombo->addItem(tr("OpenAI compatible"), kOpenAiCompatible);
    providerForm->addRow(tr("API Provider :"), providerCombo);
    aiLayout->addLayout(providerForm);

    providerPages = new QStackedWidget(aiPage);
    providerPages->setObjectName(QStringLiteral("providerPages"));
    auto *openAiPage = new QWidget(providerPages);
    auto *openAiLayout = new QVBoxLayout(openAiPage);
    openAiLayout->setContentsMargins(0, 0, 0, 0);
    openAiLayout->setSpacing(6);
    auto *openAiForm = new QFormLayout;
    openAiForm->setLabelAlignment(Qt::AlignRight);
    openAiForm->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    openAiForm->setSpacing(6);
    baseUrlEdit = newLineEdit("baseUrlEdit",
                              tr("Base URL, ex : %1")
                                  .arg(serviceUrl(Service::AiProvider, QStringLiteral("/v1/chat/completions"))));
    aiApiKeyEdit = newLineEdit("aiApiKeyEdit", tr("Clé API compatible OpenAI"));
    aiApiKeyEdit->setEchoMode(QLineEdit::Password);
    modelIdEdit = newLineEdit("modelIdEdit", tr("Ex : gpt-4.1, gpt-4.1-mini, ..."));
    openAiForm->addRow(tr("Base URL :"), baseUrlEdit);
    openAiForm->addRow(tr("OpenAI compatible API Key :"), aiApiKeyEdit);
    openAiForm->addRow(tr("Model ID :"), modelIdEdit);
    sendModeCheck = new QCheckBox(tr("Envoyer le mode de la conversation (champ « mode »)"), openAiPage);
    sendModeCheck->setObjectName(QStringLiteral("sendModeCheck"));
    sendModeCheck->setToolTip(tr("Seulement pour un service qui lit ce champ : OpenAI refuse toute requête qui le porte "
                                 "(HTTP 400). Le mode est toujours décrit dans le message système."));
    openAiForm->addRow(QString(), sendModeCheck);
    openAiLayout->addLayout(openAiForm);
    openAiLayout->addWidget(new QLabel(tr("Headers HTTP supplémentaires :"), openAiPage));

    headersTable = new QTableWidget(0, 2, openAiPage);
    headersTable->setObjectName(QStringLiteral("headersTable"));
    headersTable->setHorizontalHeaderLabels({tr("Header"), tr("Valeur")});
    headersTable->horizontalHeader()->setStretchLastSection(true);
    headersTable->verticalHeader()->setVisible(false);
    headersTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    headersTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // With every trigger enabled, a single click or typing starts editing a cell, so a header row
    // added empty can be filled in place.
    headersTable->setEditTriggers(QAbstractItemView::AllEditTriggers);
    openAiLayout->addWidget(headersTable, 1);

    auto *headerButtons = new QHBoxLayout;
    auto *addHeader = new QPushButton(tr("Ajouter"), openAiPage);
    addHeader->setObjectName(QStringLiteral("addHeaderButton"));
    auto *removeHeader = new QPushButton(tr("Supprimer la ligne"), openAiPage);
    removeHeader->setObjectName(QStringLiteral("removeHeaderButton"));
    headerButtons->addWidget(addHeader);
    headerButtons->addWidget(removeHeader);
    headerButtons->addStretch();
    openAiLayout->addLayout(headerButtons);
    openAiLayout->addStretch(1);
    // The stack's page order must match the combo's item order, because onIaProviderChanged shows
    // the page whose index equals the combo's index.
    providerPages->addWidget(openAiPage);
    aiLayout->addWidget(providerPages, 1);
    aiLayout->addStretch(1);

    connect(providerCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigurationDialog::onIaProviderChanged);
    connect(addHeader, &QPushButton::clicked, this,
            [this]() { appendHeaderRow(headersTable, QString(), QString()); });
    connect(removeHeader, &QPushButton::clicked, this, [this]() {
        // currentRow is -1 when no row is current; in that case nothing is removed.
        const int row = headersTable->currentRow();
        if (row >= 0)
            headersTable->removeRow(row);
    });

    tabs->addTab(kalvioPage, tr("Kalvio"));
    tabs->addTab(keysPage, tr("Clefs d'API"));
    tabs->addTab(aiPage, tr("IA"));

    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveButton = new QPushButton(tr("Enregistrer"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setToolTip(tr("Enregistre la configuration en mémoire et sur disque"));
    saveRow->addWidget(saveButton);
    layout->addLayout(saveRow);
    connect(saveButton, &QPushButton::clicked, this, &ConfigurationDialog::onSaveClicked);
}

void ConfigurationDialog::loadIntoUi()
{
    // A key under "api_keys" for which no field exists is not shown. A value that is not a string
    // fills its field with an empty text.
    const QJsonValue keys = fileConfig.value(QLatin1String("api_keys"));
    if (keys.isObject()) {
        const QJsonObject keyObject = keys.toObject();
        for (auto it = keyObject.begin(); it != keyObject.end(); ++it) {
            // QHash::value returns null for a service that has no field, which skips it.
            if (QLineEdit *field = keyFields.value(it.key()))
                field->setText(it.value().toString());
        }
    }

    const QJsonValue ai = fileConfig.value(QLatin1String("ai"));
    if (ai.isObject()) {
        const QJsonObject aiObject = ai.toObject();
        const QJsonValue providerValue = aiObject.value(QLatin1String("provider"));
        // A missing provider, or one that is not a string, means the OpenAI-compatible one. A
        // provider the combo lacks makes findData return -1, and index 0 is shown instead.
        const QString provider = providerValue.isString() ? providerValue.toString() : kOpenAiCompatible;
        const int index = providerCombo->findData(provider, Qt::UserRole, Qt::MatchExactly);
        // When the index actually changes, this emits currentIndexChanged, and onIaProviderChanged
        // switches the stacked page to match.
        providerCombo->setCurrentIndex(index >= 0 ? index : 0);

        const QJsonValue page = aiObject.value(kOpenAiCompatible);
        if (page.isObject()) {
            const QJsonObject pageObject = page.toObject();
            baseUrlEdit->setText(pageObject.value(QLatin1String("base_url")).toString());
            aiApiKeyEdit->setText(pageObject.value(QLatin1String("api_key")).toString());
            modelIdEdit->setText(pageObject.value(QLatin1String("model_id")).toString());
            // An absent flag reads as false, so the box starts unchecked.
            sendModeCheck->setChecked(pageObject.value(QLatin1String(kAiSendModeKey)).toBool());
            // The table is cleared before it is refilled, so rows never add up over several loads.
            headersTable->setRowCount(0);
            const QJsonValue headers = pageObject.value(QLatin1String("headers"));
            if (headers.isArray()) {
                for (const QJsonValue &header : headers.toArray()) {
                    // A header entry that is not an object is skipped. One whose "key" or "value"
                    // is missing gets an empty cell.
                    if (!header.isObject())
                        continue;
                    const QJsonObject h = header.toObject();
                    appendHeaderRow(headersTable, h.value(QLatin1String("key")).toString(),
                                    h.value(QLatin1String("value")).toString());
                }
            }
        }
    }

    // Empty fields mean the defaults apply; the defaults themselves are not shown.
    const QJsonObject paths = fileConfig.value(QLatin1String("kalvio")).toObject();
    pythonEdit->setText(paths.value(QLatin1String("python_interpreter")).toString());
    powershellEdit->setText(paths.value(QLatin1String("powershell_interpreter")).toString());
    componentsDirEdit->setText(paths.value(QLatin1String("python_components_dir")).toString());
}

QJsonObject ConfigurationDialog::objectFromFields() const
{
    // Starting from the copy read at opening keeps every top-level member the dialog does not
    // show. "api_keys", "ai" and "kalvio" are then replaced with the objects built below.
    QJsonObject root = fileConfig;

    QJsonObject keys;
    for (auto it = keyFields.begin(); it != keyFields.end(); ++it) {
        // The "api_keys" object is built from the fields alone: it holds only services that have a
        // field with non-blank text. A blank field leaves its service out.
        const QString key = it.value()->text().trimmed();
        if (!key.isEmpty())
            keys.insert(it.key(), key);
    }
    root.insert(QStringLiteral("api_keys"), keys);

    QJsonObject ai;
    QString provider = providerCombo->currentData().toString();
    // The lookup falls back to the visible text when an item carries no data, for example "OpenAI
    // compatible" becomes "openai_compatible".
    if (provider.isEmpty())
        provider = providerCombo->currentText().toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    ai.insert(QStringLiteral("provider"), provider);
    // The "ai" object is built anew. It holds "provider" and, for the OpenAI-compatible provider
    // only, its page of settings.
    if (provider.isEmpty() || provider == kOpenAiCompatible) {
        QJsonObject page;
        auto putText = [&page](const QString &name, const QLineEdit *edit) {
            const QString text = edit->text().trimmed();
            if (!text.isEmpty())
                page.insert(name, text);
        };
        putText(QStringLiteral("base_url"), baseUrlEdit);
        putText(QStringLiteral("api_key"), aiApiKeyEdit);
        putText(QStringLiteral("model_id"), modelIdEdit);
        // The mode key is written only when the box is checked. When it is unchecked the key is
        // absent, and loadIntoUi reads an absent key as false.
        if (sendModeCheck->isChecked())
            page.insert(QLatin1String(kAiSendModeKey), true);
        QJsonArray headers;
        for (int row = 0; row < headersTable->rowCount(); ++row) {
            const QString key = cellText(headersTable, row, 0);
            const QString value = cellText(headersTable, row, 1);
            // A row is kept when either cell has text: ("X-Org", "") is saved as is, while a row
            // with both cells blank is dropped. An empty list leaves "headers" out of the page.
            if (!key.isEmpty() || !value.isEmpty())
                headers.append(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
        }
        if (!headers.isEmpty())
            page.insert(QStringLiteral("headers"), headers);
        ai.insert(kOpenAiCompatible, page);
    }
    root.insert(QStringLiteral("ai"), ai);

    // "kalvio" starts from what the file holds, so any other member under it stays. A blank path
    // removes its key, so the default applies again.
    QJsonObject paths = root.value(QLatin1String("kalvio")).toObject();
    auto putPath = [&paths](const QString &name, const QLineEdit *edit) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            paths.remove(name);
        else
            paths.insert(name, text);
    };
    putPath(QStringLiteral("python_interpreter"), pythonEdit);
    putPath(QStringLiteral("powershell_interpreter"), powershellEdit);
    putPath(QStringLiteral("python_components_dir"), componentsDirEdit);
    root.insert(QStringLiteral("kalvio"), paths);
    return root;
}

bool ConfigurationDialog::writeConfigFile(const QString &path)
{
    // An empty path means the file read at opening.
    const QString target = path.isEmpty() ? configPath : path;
    // The shared writer commits the whole file atomically and keeps the keys of the file that
    // the dialog does not show (other services, a hand-written system prompt, ...).
    QJsonObject written;
    // written receives the object that was actually committed. It becomes fileConfig, so the next
    // save starts from what is on disk.
    switch (ComponentUtils::writeConfigFile(target, objectFromFields(), &written)) {
    case ComponentUtils::ConfigWrite::Written:
        fileConfig = written;
        return true;
    case ComponentUtils::ConfigWrite::CannotOpen:
        warn(tr("Impossible d'ouvrir le fichier de configuration pour écriture : %1").arg(target));
        return false;
    // Failed breaks out of the switch and reaches the general warning below, as any other result
    // would.
    case ComponentUtils::ConfigWrite::Failed:
        break;
    }
    warn(tr("Échec de l'écriture du fichier de configuration : %1").arg(target));
    return false;
}

void ConfigurationDialog::warn(const QString &text)
{
    showMessageBox(this, QMessageBox::Warning, tr("Erreur"), text);
}

void ConfigurationDialog::onSaveClicked()
{
    const bool ok = writeConfigFile(configPath);
    // The file already holds fileConfig when the write succeeded; after a failure it still
    // holds what was read at opening, so it is not written a second time.
    ComponentUtils::setConfig(fileConfig);
    // Listeners receive the new configuration when the write succeeded, and the one read at
    // opening when it failed.
    emit configSaved(fileConfig);
    // The confirmation appears only on success; on failure, writeConfigFile has already shown its
    // warning.
    if (ok) {
        QMessageBox box(QMessageBox::Information, tr("Configuration"),
                        tr("Configuration enregistrée."), QMessageBox::Ok, this);
        DialogSeam::exec(&box);
    }
    // The dialog closes in both cases, so after a failed write the user's edits are lost with it.
    accept();
}

void ConfigurationDialog::onIaProviderChanged(int index)
{
    // The bounds check covers -1, which the combo emits when it has no current item, and any index
    // the stack has no page for.
    if (index >= 0 && index < providerPages->count())
        providerPages->setCurrentIndex(index);
}

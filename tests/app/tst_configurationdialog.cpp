/*
 * Drives ConfigurationDialog against a configuration file in a throwaway home folder, with the
 * process-wide ComponentUtils object cleared around each slot. The slots build a dialog, change
 * its fields found by object name, and answer its message boxes and file pickers through
 * DialogAnswers, so nothing waits for a user. They check the layout and texts, and that the fields
 * are filled from the file rather than from memory. They check how a save trims, drops and merges
 * values into the file while keeping what the dialog does not show, that the in-memory object and
 * configSaved follow, and how write failures are reported.
 */
#include "common/dialoganswers.h"
#include "common/filesizelimit.h"
#include "common/scopedhome.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "components/componentutils.h"
#include "app/configurationdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// Aborts the run on malformed fixture text, so a typo shows up at once instead of quietly
// comparing against an empty object.
QJsonObject parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return doc.object();
}

QLineEdit *keyField(QObject *dialog, const char *service)
{
    // A key field is found by the object name "apiKey_" followed by the service name.
    return namedChild<QLineEdit>(dialog, QByteArray("apiKey_").append(service).constData());
}

QLineEdit *edit(QObject *dialog, const char *name)
{
    return namedChild<QLineEdit>(dialog, name);
}

void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    // The table takes ownership of the new item, which replaces any item already in that cell.
    table->setItem(row, column, new QTableWidgetItem(text));
}

// Texts shown in the message boxes answered during a save.
struct SaveAnswers : DialogAnswers
{
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    SaveAnswers()
    {
        // Each dialog that is run is recorded and answered with Ok; a dialog that is not a
        // QMessageBox is recorded as an empty text with NoIcon, so texts and icons keep the same
        // length.
        onExec = [this](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            texts.append(box ? box->text() : QString());
            icons.append(box ? box->icon() : QMessageBox::NoIcon);
            return int(QMessageBox::Ok);
        };
    }
};

// "\/" in the fixtures: the code generator reads "//" inside a multi-line raw string as a comment.
const char *const kFullFile = R"({
    "extra_root": {"garde": true},
    "api_keys": {"VirusTotal": "vt-clef", "Shodan": 42, "Inconnu": "caché", "virustotal": "bas"},
    "ai": {"provider": "openai_compatible", "custom": "x",
           "openai_compatible": {"base_url": "http:\/\/127.0.0.1:9\/v1", "api_key": "ia-clef",
                                 "model_id": "modele", "system_prompt": "invite à la main",
                                 "headers": [{"key": "X-Un", "value": "1"}, "pas un objet",
                                             {"key": "X-Deux"}]}},
    "kalvio": {"python_interpreter": "/usr/bin/python3", "autre": "garde"}
})";

} // namespace

// Each slot runs in its own ScopedHome with an empty process-wide configuration, set up by init
// and cleared again by cleanup.
class TestConfigurationDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedHome> home_;

    // Writes raw bytes, so fixtures can hold malformed JSON or arrays; the folder is created
    // first.
    static void writeConfig(const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(ScopedHome::configFolder()));
        QVERIFY(writeTestFile(ScopedHome::configFile(), bytes));
    }
    // Reads back what a save left on disk; parse aborts the run if that is not valid JSON.
    static QJsonObject fileOnDisk() { return parse(readTestFile(ScopedHome::configFile())); }

private slots:
    void init()
    {
        home_ = std::make_unique<ScopedHome>();
        QVERIFY(home_->isValid());
        // A save from the dialog changes the process-wide object, so the object is cleared before
        // each slot.
        ComponentUtils::setConfig(QJsonObject());
    }

    void cleanup()
    {
        home_.reset();
        ComponentUtils::setConfig(QJsonObject());
    }

    void layout()
    {
        ConfigurationDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Configuration — Kalvio"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.size(), QSize(700, 480));
        auto *tabs = namedChild<QTabWidget>(&dialog, "tabs");
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Kalvio"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Clefs d'API"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("IA"));
        // Each of the seven service keys is a password field whose placeholder names its service.
        for (const char *service : {"Epieos", "Etherscan", "HaveIBeenPwned", "Shodan", "Solscan", "Urlscan",
                                    "VirusTotal"}) {
            QLineEdit *field = keyField(&dialog, service);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QCOMPARE(field->placeholderText(),
                     QStringLiteral("Entrez la clef API %1 (laisser vide si non utilisé)").arg(QLatin1String(service)));
        }
        QCOMPARE(edit(&dialog, "aiApiKeyEdit")->echoMode(), QLineEdit::Password);
        auto *combo = namedChild<QComboBox>(&dialog, "providerCombo");
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("OpenAI compatible"));
        QCOMPARE(combo->itemData(0).toString(), QStringLiteral("openai_compatible"));
        // The "IA" tab's labelled rows, in order.
        QStringList rows;
        // Walks every form layout of the third tab and collects the QLabel labels in row order;
        // rows without a QLabel label are skipped.
        QWidget *aiTab = namedChild<QTabWidget>(&dialog, "tabs")->widget(2);
        for (const QFormLayout *form : aiTab->findChildren<QFormLayout *>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                const QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
                if (const auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr)
                    rows.append(label->text());
            }
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("API Provider :"), QStringLiteral("Base URL :"),
                                    QStringLiteral("OpenAI compatible API Key :"), QStringLiteral("Model ID :")}));
        // The headers caption is searched among all labels of the tab, because it is not one of
        // the four form-row labels collected above.
        bool headersLabel = false;
        for (const QLabel *label : aiTab->findChildren<QLabel *>())
            headersLabel = headersLabel || label->text() == QStringLiteral("Headers HTTP supplémentaires :");
        QVERIFY(headersLabel);
        QCOMPARE(edit(&dialog, "aiApiKeyEdit")->placeholderText(), QStringLiteral("Clé API compatible OpenAI"));
        QCOMPARE(edit(&dialog, "modelIdEdit")->placeholderText(), QStringLiteral("Ex : gpt-4.1, gpt-4.1-mini, ..."));
        auto *table = namedChild<QTableWidget>(&dialog, "headersTable");
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Header"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Valeur"));
        auto *save = namedChild<QPushButton>(&dialog, "saveButton");
        QCOMPARE(save->text(), QStringLiteral("Enregistrer"));
        QCOMPARE(save->toolTip(), QStringLiteral("Enregistre la configuration en mémoire et sur disque"));
        // The dialog reports the same default path as the scoped home.
        QCOMPARE(ConfigurationDialog::configFilePath(), ScopedHome::configFile());
    }

    // The dialog shows the file, not the process-wide object.
    void load()
    {
        writeConfig(kFullFile);
        // The in-memory key differs from the file's, so the field's text shows which one the
        // dialog read.
        ComponentUtils::setConfig(parse(R"({"api_keys":{"VirusTotal":"en mémoire"}})"));
        ConfigurationDialog dialog;
        QCOMPARE(keyField(&dialog, "VirusTotal")->text(), QStringLiteral("vt-clef"));
        QCOMPARE(keyField(&dialog, "Shodan")->text(), QString()); // not a string
        QCOMPARE(keyField(&dialog, "Etherscan")->text(), QString());
        const auto fields = dialog.findChildren<QLineEdit *>();
        // The unknown key and the lowercase duplicate from the fixture must not appear in any line
        // edit.
        for (const QLineEdit *field : fields) {
            QVERIFY(field->text() != QStringLiteral("caché"));
            QVERIFY(field->text() != QStringLiteral("bas"));
        }
        // The fixture's escaped slashes read back as a plain address.
        QCOMPARE(edit(&dialog, "baseUrlEdit")->text(), QStringLiteral("http://127.0.0.1:9/v1"));
        QCOMPARE(edit(&dialog, "aiApiKeyEdit")->text(), QStringLiteral("ia-clef"));
        QCOMPARE(edit(&dialog, "modelIdEdit")->text(), QStringLiteral("modele"));
        auto *table = namedChild<QTableWidget>(&dialog, "headersTable");
        // The fixture's headers hold an object, a plain string and an object without a value: the
        // string is skipped, and the missing value shows as an empty cell.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("X-Un"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("1"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("X-Deux"));
        QCOMPARE(table->item(1, 1)->text(), QString());
        QCOMPARE(edit(&dialog, "pythonEdit")->text(), QStringLiteral("/usr/bin/python3"));
        QCOMPARE(edit(&dialog, "powershellEdit")->text(), QString()); // defaults are not shown
        QCOMPARE(edit(&dialog, "componentsDirEdit")->text(), QString());
        // readConfigFile returns the whole file, keys the dialog does not show included.
        QCOMPARE(ConfigurationDialog::readConfigFile(), parse(kFullFile));
        QCOMPARE(ConfigurationDialog::readConfigFile(ScopedHome::configFile()), parse(kFullFile));
    }

    void loadUnusable_data()
    {
        // Each row leaves the dialog nothing to show: no file, text that is not JSON, an array, or
        // an object whose provider is unknown and whose kalvio section is an array.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"api_keys\":");
        QTest::newRow("array") << QByteArray(R"([{"api_keys":{"VirusTotal":"v"}}])");
        QTest::newRow("unknown provider") << QByteArray(R"({"ai":{"provider":"autre"},"kalvio":[1]})");
    }

    void loadUnusable()
    {
        QFETCH(QByteArray, content);
        // The "missing" row writes nothing, so no file exists.
        if (!content.isEmpty())
            writeConfig(content);
        ConfigurationDialog dialog;
        const auto fields = dialog.findChildren<QLineEdit *>();
        for (const QLineEdit *field : fields)
            QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
        // An unknown provider falls back to the first and only entry, with its page shown.
        QCOMPARE(namedChild<QComboBox>(&dialog, "providerCombo")->currentIndex(), 0);
        QCOMPARE(namedChild<QStackedWidget>(&dialog, "providerPages")->currentIndex(), 0);
        QCOMPARE(namedChild<QTableWidget>(&dialog, "headersTable")->rowCount(), 0);
    }

    // Edit and save, then open again: what was typed comes back, and nothing of the file
    // that the dialog does not show is lost.
    void saveRoundTrip()
    {
        writeConfig(kFullFile);
        ConfigurationDialog dialog;
        // The edits below trace to the expected file: outer blanks are trimmed from the keys, the
        // base URL and the PowerShell path, and a blank or cleared field drops its key, which
        // removes "Solscan", api_key and python_interpreter.
        keyField(&dialog, "VirusTotal")->setText(QStringLiteral("  nouvelle-vt  "));
        keyField(&dialog, "Etherscan")->setText(QStringLiteral("eth"));
        keyField(&dialog, "Solscan")->setText(QStringLiteral("   ")); // blanks only: no key
        edit(&dialog, "baseUrlEdit")->setText(QStringLiteral(" http://127.0.0.1:8/v1 "));
        edit(&dialog, "aiApiKeyEdit")->clear();
        edit(&dialog, "pythonEdit")->setText(QStringLiteral("   "));
        edit(&dialog, "powershellEdit")->setText(QStringLiteral(" pwsh "));
        edit(&dialog, "componentsDirEdit")->setText(QStringLiteral("/opt/composants"));
        auto *table = namedChild<QTableWidget>(&dialog, "headersTable");
        auto *add = namedChild<QPushButton>(&dialog, "addHeaderButton");
        add->click(); // row 2: both cells blank, not written
        add->click(); // row 3: a value only
        setCell(table, 2, 0, QStringLiteral("  "));
        setCell(table, 3, 1, QStringLiteral(" v "));
        // Makes row 0, the X-Un header, current so the remove button deletes it: four rows become
        // three.
        table->setCurrentCell(0, 0);
        namedChild<QPushButton>(&dialog, "removeHeaderButton")->click();
        QCOMPARE(table->rowCount(), 3);

        SaveAnswers answers;
        QSignalSpy saved(&dialog, &ConfigurationDialog::configSaved);
        namedChild<QPushButton>(&dialog, "saveButton")->click();

        // "Shodan" held 42, which the dialog does not show, so its empty field drops the key.
        // "Inconnu", the lowercase "virustotal", custom, system_prompt, extra_root and autre are
        // kept untouched. Of the three header rows the blank one is skipped, and the value-only
        // one is written with an empty key and its value trimmed to "v".
        const QJsonObject expected = parse(R"({
            "extra_root": {"garde": true},
            "api_keys": {"VirusTotal": "nouvelle-vt", "Etherscan": "eth",
                         "Inconnu": "caché", "virustotal": "bas"},
            "ai": {"provider": "openai_compatible", "custom": "x",
                   "openai_compatible": {"base_url": "http:\/\/127.0.0.1:8\/v1", "model_id": "modele",
                                         "system_prompt": "invite à la main",
                                         "headers": [{"key": "X-Deux", "value": ""},
                                                     {"key": "", "value": "v"}]}},
            "kalvio": {"powershell_interpreter": "pwsh", "python_components_dir": "/opt/composants",
                       "autre": "garde"}
        })");
        QCOMPARE(fileOnDisk(), expected);
        // One confirmation box titled "Configuration", and one configSaved carrying the object
        // that was written.
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Configuration")});
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Configuration enregistrée.")});
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toJsonObject(), expected);
        // A successful save accepts the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // The components read the new values from their next run on.
        QCOMPARE(ComponentUtils::config(), expected);
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("VirusTotal")), QStringLiteral("nouvelle-vt"));
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("Solscan")), QString());
        // No interpreter chosen: none stored, the default applies.
        QVERIFY(!ComponentUtils::config()
                     .value(QStringLiteral("kalvio"))
                     .toObject()
                     .contains(QStringLiteral("python_interpreter")));
        // The stored PowerShell path is the trimmed text.
        QCOMPARE(ComponentUtils::powershellInterpreter(), QStringLiteral("pwsh"));

        // A new dialog reads the saved file: the table shows the two header rows that were
        // written.
        ConfigurationDialog again;
        QCOMPARE(keyField(&again, "VirusTotal")->text(), QStringLiteral("nouvelle-vt"));
        QCOMPARE(keyField(&again, "Etherscan")->text(), QStringLiteral("eth"));
        QCOMPARE(edit(&again, "baseUrlEdit")->text(), QStringLiteral("http://127.0.0.1:8/v1"));
        QCOMPARE(edit(&again, "componentsDirEdit")->text(), QStringLiteral("/opt/composants"));
        QCOMPARE(namedChild<QTableWidget>(&again, "headersTable")->rowCount(), 2);
    }

    // The "mode" field is sent only when asked for (OpenAI refuses it), and the example address
    // is the complete chat-completions address, since nothing is appended to it.
    void sendModeAndExampleAddress()
    {
        writeConfig(R"({"ai":{"provider":"openai_compatible","openai_compatible":{"base_url":"http:\/\/127.0.0.1:8\/v1"}}})");
        {
            // Each dialog lives in its own block, so the next one reads the file the previous one
            // wrote.
            ConfigurationDialog dialog;
            QCOMPARE(namedChild<QLineEdit>(&dialog, "baseUrlEdit")->placeholderText(),
                     QStringLiteral("Base URL, ex : https://api.openai.com/v1/chat/completions"));
            auto *check = namedChild<QCheckBox>(&dialog, "sendModeCheck");
            QVERIFY(!check->isChecked());
            SaveAnswers answers;
            // writeConfigFile with no path writes the default file and reports success.
            QVERIFY(dialog.writeConfigFile());
        }
        QJsonObject page = fileOnDisk().value(QStringLiteral("ai")).toObject().value(QStringLiteral("openai_compatible")).toObject();
        // An unticked box leaves send_mode out of the file rather than writing false.
        QVERIFY(!page.contains(QStringLiteral("send_mode")));
        {
            ConfigurationDialog dialog;
            namedChild<QCheckBox>(&dialog, "sendModeCheck")->setChecked(true);
            SaveAnswers answers;
            QVERIFY(dialog.writeConfigFile());
        }
        page = fileOnDisk().value(QStringLiteral("ai")).toObject().value(QStringLiteral("openai_compatible")).toObject();
        // Ticked, the field is written as JSON true.
        QCOMPARE(page.value(QStringLiteral("send_mode")), QJsonValue(true));
        {
            ConfigurationDialog again;
            auto *check = namedChild<QCheckBox>(&again, "sendModeCheck");
            QVERIFY(check->isChecked());
            // Unticked again: the file no longer asks for the field.
            check->setChecked(false);
            SaveAnswers answers;
            QVERIFY(again.writeConfigFile());
        }
        page = fileOnDisk().value(QStringLiteral("ai")).toObject().value(QStringLiteral("openai_compatible")).toObject();
        QVERIFY(!page.contains(QStringLiteral("send_mode")));
        // With the key gone, a reopened dialog starts unticked.
        ConfigurationDialog reopened;
        QVERIFY(!namedChild<QCheckBox>(&reopened, "sendModeCheck")->isChecked());
    }

    // Clearing a shown field removes its key; an empty form over a missing file writes the
    // three sections and nothing else.
    void saveEmpty()
    {
        {
            ConfigurationDialog dialog;
            SaveAnswers answers;
            // writeConfigFile showed no message box here, while the save button in saveRoundTrip
            // showed a confirmation.
            QVERIFY(dialog.writeConfigFile());
            QVERIFY(answers.execTitles.isEmpty());
        }
        // With no file and an empty form, the file gets empty api_keys and kalvio sections and the
        // provider with an empty page.
        QCOMPARE(fileOnDisk(), parse(R"({"api_keys":{},"kalvio":{},
                                          "ai":{"provider":"openai_compatible","openai_compatible":{}}})"));

        writeConfig(R"({"api_keys":{"Shodan":"s"},"kalvio":{"python_interpreter":"py"}})");
        ConfigurationDialog dialog;
        // Clearing both shown fields removes "Shodan" and python_interpreter, leaving the same
        // minimal file as above.
        keyField(&dialog, "Shodan")->clear();
        edit(&dialog, "pythonEdit")->clear();
        SaveAnswers answers;
        namedChild<QPushButton>(&dialog, "saveButton")->click();
        QCOMPARE(fileOnDisk(), parse(R"({"api_keys":{},"kalvio":{},
                                          "ai":{"provider":"openai_compatible","openai_compatible":{}}})"));
    }

    // A file that cannot be written: a warning, no confirmation, and the configuration of the
    // process gets what was read at opening.
    void saveFailure()
    {
        // The file's place is taken by a folder: it cannot be opened.
        QVERIFY(QDir().mkpath(ScopedHome::configFile()));
        // This in-memory key is never in the file, so the checks below show the failed save does
        // not keep it.
        ComponentUtils::setConfig(parse(R"({"api_keys":{"VirusTotal":"en mémoire"}})"));
        {
            ConfigurationDialog dialog;
            keyField(&dialog, "VirusTotal")->setText(QStringLiteral("v"));
            SaveAnswers answers;
            QSignalSpy saved(&dialog, &ConfigurationDialog::configSaved);
            namedChild<QPushButton>(&dialog, "saveButton")->click();
            // Exactly one box, a warning titled "Erreur" that names the path; no confirmation
            // follows it.
            QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Erreur")});
            QCOMPARE(answers.icons.value(0), QMessageBox::Warning);
            QCOMPARE(answers.texts,
                     QStringList{QStringLiteral("Impossible d'ouvrir le fichier de configuration pour écriture : ")
                                 + ScopedHome::configFile()});
            // configSaved is still emitted, carrying the empty object read at opening instead of
            // the typed key, and the process-wide object becomes that empty object.
            QCOMPARE(saved.count(), 1);
            QCOMPARE(saved.at(0).at(0).toJsonObject(), QJsonObject());
            QCOMPARE(ComponentUtils::config(), QJsonObject());
            // The dialog is accepted even though the write failed.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(QFileInfo(ScopedHome::configFile()).isDir());
        }
        // Removes the folder so the second part can write a real file there.
        QVERIFY(QDir(ScopedHome::configFile()).removeRecursively());

        // A write cut short (full disk): the previous file stays whole.
        const QByteArray previous = R"({"api_keys":{"VirusTotal":"ancienne"}})";
        writeConfig(previous);
        // The dialog is built before the limit applies, so it reads the previous file normally;
        // the 4096-character key makes the save exceed 256 bytes.
        ConfigurationDialog dialog;
        keyField(&dialog, "VirusTotal")->setText(QString(4096, QLatin1Char('k')));
        SaveAnswers answers;
        {
            FileSizeLimit limit(256);
            if (!limit.active())
                QSKIP("no file size limit on this platform");
            namedChild<QPushButton>(&dialog, "saveButton")->click();
        }
        // A write cut short gets a different message from a file that cannot be opened.
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Erreur")});
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Échec de l'écriture du fichier de configuration : ")
                                            + ScopedHome::configFile()});
        QCOMPARE(readTestFile(ScopedHome::configFile()), previous);
        // The process-wide object gets what the dialog read at opening, which matches the file
        // left intact.
        QCOMPARE(ComponentUtils::config(), parse(previous));
    }

    void writeToOtherPath()
    {
        ConfigurationDialog dialog;
        keyField(&dialog, "Urlscan")->setText(QStringLiteral("u"));
        // The folder "ailleurs" does not exist yet, so the write must create it.
        const QString other = QDir(home_->path()).filePath(QStringLiteral("ailleurs/config.json"));
        SaveAnswers answers;
        QVERIFY(dialog.writeConfigFile(other));
        // Only the typed "Urlscan" key lands in the api_keys section of the other file.
        QCOMPARE(ConfigurationDialog::readConfigFile(other).value(QLatin1String("api_keys")).toObject(),
                 parse(R"({"Urlscan":"u"})"));
        // The default file is not created by writing elsewhere.
        QVERIFY(!QFileInfo::exists(ScopedHome::configFile()));
    }

    void browse()
    {
        ConfigurationDialog dialog;
        // The answers given to the file and folder pickers are set on this object, which also
        // records their captions, filters and start folders.
        DialogAnswers answers;
        QLineEdit *python = edit(&dialog, "pythonEdit");
        python->setText(QStringLiteral("/opt/py"));
        // The chosen file replaces the text already in the field.
        answers.fileAnswer = QStringLiteral("/usr/bin/python3");
        namedChild<QPushButton>(&dialog, "pythonBrowseButton")->click();
        QCOMPARE(python->text(), QStringLiteral("/usr/bin/python3"));
        answers.fileAnswer.clear(); // cancelled: the field stays
        namedChild<QPushButton>(&dialog, "powershellBrowseButton")->click();
        QCOMPARE(edit(&dialog, "powershellEdit")->text(), QString());
        QCOMPARE(answers.fileCaptions, (QStringList{QStringLiteral("Choisir l'interpréteur Python"),
                                                    QStringLiteral("Choisir l'interpréteur PowerShell")}));
        // Filters are recorded in click order: Python first, then PowerShell.
        QCOMPARE(answers.fileFilters.value(0), QStringLiteral("Python (python*.exe);;Tous les fichiers (*.*)"));
        QCOMPARE(answers.fileFilters.value(1),
                 QStringLiteral("PowerShell (powershell*.exe;pwsh*.exe);;Tous les fichiers (*.*)"));

        QLineEdit *components = edit(&dialog, "componentsDirEdit");
        components->setText(QStringLiteral("/srv/départ"));
        // The folder picker starts from the field's current text, and the chosen folder replaces
        // that text.
        answers.directoryAnswer = QStringLiteral("/srv/composants");
        namedChild<QPushButton>(&dialog, "componentsDirBrowseButton")->click();
        QCOMPARE(components->text(), QStringLiteral("/srv/composants"));
        QCOMPARE(answers.directoryCaptions, QStringList{QStringLiteral("Choisir le dossier des composants")});
        QCOMPARE(answers.directoryStarts, QStringList{QStringLiteral("/srv/départ")});
    }
};

KALVIO_TEST(TestConfigurationDialog)
#include "tst_configurationdialog.moc"

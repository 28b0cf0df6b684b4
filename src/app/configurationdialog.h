#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QMap>
#include <QString>

class QComboBox;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

// Editor of the configuration file: script component paths, API keys of the outside services
// and the AI provider. Reads the file itself each time it opens; a save writes the file and
// hands the written object to the process-wide configuration.
class ConfigurationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConfigurationDialog(QWidget *parent = nullptr);

    // Same path as ComponentUtils::configFilePath (the folder is created likewise).
    static QString configFilePath();
    // The file's root object (empty path: the default file), or an empty object when the file
    // is missing, unreadable, not JSON or not an object.
    static QJsonObject readConfigFile(const QString &path = QString());

    // Builds the object from the fields and writes it (empty path: the dialog's file). Keys of
    // the file that the dialog does not show are kept. True once the new file is committed;
    // otherwise a warning box tells why.
    bool writeConfigFile(const QString &path = QString());

signals:
    void configSaved(QJsonObject newConfig);

public slots:
    void onSaveClicked();
    void onIaProviderChanged(int index);

private:
    void buildUi();
    void loadIntoUi();
    QJsonObject objectFromFields() const;
    void warn(const QString &text);

    QTabWidget *tabs = nullptr;
    QScrollArea *scrollArea = nullptr;
    QPushButton *saveButton = nullptr;
    QMap<QString, QLineEdit *> keyFields;
    QJsonObject fileConfig;
    QString configPath;
    QComboBox *providerCombo = nullptr;
    QStackedWidget *providerPages = nullptr;
    QLineEdit *baseUrlEdit = nullptr;
    QLineEdit *aiApiKeyEdit = nullptr;
    QLineEdit *modelIdEdit = nullptr;
    QCheckBox *sendModeCheck = nullptr;
    QTableWidget *headersTable = nullptr;
    QLineEdit *pythonEdit = nullptr;
    QLineEdit *powershellEdit = nullptr;
    QLineEdit *componentsDirEdit = nullptr;
};

#pragma once

#include <QColor>
#include <QDialog>
#include <QSize>

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The options of one run of a component that asks a service and may create nodes, as its
// options dialog gives them; nothing of it is kept between runs.
struct ComponentOptions
{
    QString providerUrl; // every "%1" stands for the value asked about
    int timeoutMs = 4000; // bound of one request
    bool createNodes = false;
    QColor nodeColor;  // of created nodes
    QString nodeType;  // of created and reused nodes
    QString edgeLabel; // of created relations
};

// What sets one component's options dialog apart: texts, presets and size.
struct ComponentOptionsForm
{
    QString windowTitle;
    QString helpText; // the "Informations" group
    bool helpInGroup = true; // false: a plain label above the form, without the group
    QSize size;
    // The "Création automatique" group; none when `createCheckText` is empty.
    QString createCheckText;
    QString nodeType;             // preset of "Type de nœud"
    bool nodeTypeEditable = true; // false: read-only and always disabled
    QString edgeLabel;            // preset of "Label de relation"
    QString colorButtonText;
    QColor nodeColor; // initial colour of created nodes
};

// The options dialog of an enrichment component, top to bottom: the "Informations" group,
// the request rows that the component's own dialog adds (provider URL, time-out, ...), the
// "Création automatique" group (check box, node type, relation label, colour) when the form
// has one, and OK/Cancel. Nothing of it is kept between runs. Line edits are read trimmed;
// getters of rows the dialog lacks read empty, 0 or false.
class ComponentOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    ComponentOptionsDialog(const ComponentOptionsForm &form, QWidget *parent = nullptr);
    ~ComponentOptionsDialog() override;

    QString providerUrl() const;
    int timeoutMs() const;
    bool createNodes() const;
    QColor nodeColor() const { return currentColor_; }
    QString nodeType() const;
    QString edgeLabel() const;
    // All of the above.
    ComponentOptions options() const;
    // The API key row's text, trimmed; empty without that row.
    QString apiKey() const;

public slots:
    // The standard colour dialog (through DialogSeam) on the current colour; a cancelled
    // choice changes nothing.
    void chooseColor();
    // Enables every widget of the creation group but its check box; a node type that is not
    // editable stays disabled.
    void onCreateNodesToggled(bool on);

protected:
    // Rows of the request form, in the order they are added.
    // The URL template line edit ("providerEdit"), preset with `url`.
    QLineEdit *addProviderRow(const QString &label, const QString &placeholder, const QString &url);
    // The time-out spin box ("timeoutSpin"), step 100, no suffix.
    QSpinBox *addTimeoutRow(int minimum, int maximum, int value);
    QSpinBox *addSpinRow(const QString &label, const QString &objectName, int minimum, int maximum,
                         int step, int value);
    QLineEdit *addLineRow(const QString &label, const QString &objectName, const QString &text,
                          const QString &placeholder);
    // The API key line edit ("apiKeyEdit"), password echo, preset with the configuration's key
    // of `service` (ComponentUtils::apiKey, as stored); what is typed serves this run only.
    QLineEdit *addApiKeyRow(const QString &label, const QString &service, const QString &placeholder);
    // A check box on a row without label.
    QCheckBox *addCheckRow(const QString &text, const QString &objectName, bool checked);
    // The colour button ("colorButton", showing the form's `nodeColor`, chooseColor on click)
    // as a row of the request form, for a dialog without the creation group.
    QPushButton *addColorRow(const QString &label, const QString &text);
    // The form of the request rows, for a dialog that lays it out its own way.
    QFormLayout *requestForm() const { return requestForm_; }

private:
    void fitHeight();

    bool nodeTypeEditable_ = true;
    QGroupBox *infoGroup_ = nullptr;
    QFormLayout *requestForm_ = nullptr;
    QLineEdit *providerEdit_ = nullptr;
    QSpinBox *timeoutSpin_ = nullptr;
    QLineEdit *apiKeyEdit_ = nullptr;
    QGroupBox *creationGroup_ = nullptr;
    QCheckBox *createCheck_ = nullptr;
    QLineEdit *nodeTypeEdit_ = nullptr;
    QLineEdit *edgeLabelEdit_ = nullptr;
    QPushButton *colorButton_ = nullptr;
    QColor currentColor_;
};

#pragma once

#include "model/media.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

struct Graph;
class GraphScene;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// Asks what a file dropped on a graph view is: a nodes CSV file, a relations CSV file, or a
// media to attach to nodes ticked in a list of the graph's nodes (with the media's fields).
// The graph is only read; ticking a node shows it on the scene.
class FileDropDialog : public QDialog
{
    Q_OBJECT

public:
    // The kinds, as item data of the kind selector.
    enum Kind { NodesCsv = 1, EdgesCsv = 2, MediaFile = 3 };

    FileDropDialog(const QString &filePath, Graph *graph, GraphScene *scene,
                   QWidget *parent = nullptr);

    int kind() const { return kind_; }
    // The ticked node ids in list order (hidden rows included); empty unless the kind is MediaFile.
    QStringList checkedNodeIds() const;
    QString mediaDescription() const;
    QString mediaTags() const;
    QString mediaAuthor() const;
    // The chosen date at 00:00:00 local time; invalid when the date is not valid.
    QDateTime mediaDate() const;
    // The media the file becomes: named after the file (without its last suffix), its absolute
    // path and the fields above.
    Media media() const;

private slots:
    void onTypeChanged(int index);
    void onNodeTypeChanged(int index);
    void onNodeItemChanged(QListWidgetItem *item);

private:
    void populateTypeFilter();
    void populateNodeList();
    void focusNode(const QString &id);

    QString filePath_;
    Graph *graph_ = nullptr;
    GraphScene *scene_ = nullptr;
    int kind_ = 0;
    QLabel *fileLabel_ = nullptr;
    QComboBox *kindCombo_ = nullptr;
    QListWidget *nodeList_ = nullptr;
    QWidget *mediaPanel_ = nullptr;
    QLineEdit *descriptionEdit_ = nullptr;
    QLineEdit *tagsEdit_ = nullptr;
    QDateEdit *dateEdit_ = nullptr;
    QLineEdit *authorEdit_ = nullptr;
    QComboBox *typeFilter_ = nullptr;
};

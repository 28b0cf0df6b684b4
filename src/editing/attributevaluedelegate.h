#pragma once

#include <QStyledItemDelegate>

// The value column of the attribute tables: a value that is a JSON list or object (a STIX
// import's external references, kill chain phases, ...) is shown indented over several lines
// and edited in a multi-line editor; other values as a table shows and edits text.
class AttributeValueDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// True for a value the table shows over several lines: a JSON list or object, or a text that
// holds line breaks.
bool isMultiLineAttributeValue(const QString &value);

// The value indented over several lines when it is a JSON list or object; otherwise as it is.
QString readableAttributeValue(const QString &value);

// What a value edited as `typed` stores, `stored` being the value before: the stored text when
// it holds the same JSON (its own writing kept), compact JSON when the JSON changed, and the
// text as typed when it is no JSON list or object.
QString attributeValueFromEditor(const QString &typed, const QString &stored);

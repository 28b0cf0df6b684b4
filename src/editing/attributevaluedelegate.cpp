#include "attributevaluedelegate.h"

#include <QFontMetrics>
#include <QJsonDocument>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

// A row shows at most this many lines of a value; the editor scrolls through the rest.
constexpr int kShownValueLines = 12;

// The JSON list or object a value holds, or a null document.
QJsonDocument jsonContainer(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')) && !trimmed.startsWith(QLatin1Char('{')))
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    return error.error == QJsonParseError::NoError ? doc : QJsonDocument();
}

} // namespace

bool isMultiLineAttributeValue(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || !jsonContainer(value).isNull();
}

QString readableAttributeValue(const QString &value)
{
    const QJsonDocument doc = jsonContainer(value);
    if (doc.isNull())
        return value;
    // Two blanks an indent rather than Qt's four: deep references stay within the column.
    const QStringList lines = QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed().split(QLatin1Char('\n'));
    QStringList readable;
    readable.reserve(lines.size());
    for (const QString &line : lines) {
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        readable.append(QString(indent / 2, QLatin1Char(' ')) + line.mid(indent));
    }
    return readable.join(QLatin1Char('\n'));
}

namespace {

// The JSON text without the blanks between its tokens: two texts of one value laid out
// differently compare equal, digits and all (a parsed number keeps only a double's precision).
QString jsonWithoutBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    for (const QChar c : text) {
        if (inString) {
            out.append(c);
            if (escaped)
                escaped = false;
            else if (c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"'))
                inString = false;
        } else if (c == QLatin1Char('"')) {
            inString = true;
            out.append(c);
        } else if (!c.isSpace()) {
            out.append(c);
        }
    }
    return out;
}

} // namespace

QString attributeValueFromEditor(const QString &typed, const QString &stored)
{
    // Left as the editor showed it, or laid out anew: the stored text, to the letter.
    if (typed == readableAttributeValue(stored))
        return stored;
    const QJsonDocument edited = jsonContainer(typed);
    if (edited.isNull())
        return typed;
    const QString compact = jsonWithoutBlanks(typed);
    if (compact == jsonWithoutBlanks(stored))
        return stored;
    // Compact as typed: Qt's writing would round every number to a double.
    return compact;
}

QString AttributeValueDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Line separators rather than line feeds: the style measures a row's height with them.
    if (value.typeId() == QMetaType::QString)
        return readableAttributeValue(value.toString()).replace(QLatin1Char('\n'), QChar::LineSeparator);
    return QStyledItemDelegate::displayText(value, locale);
}

QSize AttributeValueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int most = kShownValueLines * QFontMetrics(option.font).lineSpacing() + 8;
    size.setHeight(std::min(size.height(), most));
    return size;
}

QWidget *AttributeValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    if (!isMultiLineAttributeValue(index.data(Qt::EditRole).toString()))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QPlainTextEdit(parent);
    editor->setObjectName(QStringLiteral("valueEditor"));
    // Tab leaves the value, as it does in the other cells.
    editor->setTabChangesFocus(true);
    return editor;
}

void AttributeValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor)) {
        text->setPlainText(readableAttributeValue(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void AttributeValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor)) {
        const QString stored = index.data(Qt::EditRole).toString();
        const QString value = attributeValueFromEditor(text->toPlainText(), stored);
        if (value != stored)
            model->setData(index, value, Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

#include "csvexchange.h"

#include "graph.h"
#include "recordids.h"
#include "sqlvalues.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kComma = QLatin1Char(',');
const QChar kSemicolon = QLatin1Char(';');
const QString kAttrPrefix = QStringLiteral("attr:");

// Records end as text mode would end them on the platform; values are written byte for byte,
// so a line break inside a quoted value reads back unchanged.
#ifdef Q_OS_WIN
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

QString tr(const char *text)
{
    return QCoreApplication::translate("CsvExchange", text);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString numberCell(double value)
{
    return QString::number(value, 'g', 6);
}

QString dateCell(const std::optional<QDateTime> &bound)
{
    if (!bound || !bound->isValid())
        return QString();
    return bound->date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDateTime> dateFromCell(const QString &cell)
{
    const QDateTime dt = parseCsvDate(cell);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QString directionWord(EdgeDirection direction)
{
    switch (direction) {
    case EdgeDirection::Directed: return QStringLiteral("directed");
    case EdgeDirection::DirectedInverse: return QStringLiteral("directedinverse");
    case EdgeDirection::Undirected: return QStringLiteral("undirected");
    default: return QStringLiteral("none");
    }
}

EdgeDirection directionFromCell(const QString &cell)
{
    const QString word = cell.toLower();
    if (word == QLatin1String("directed"))
        return EdgeDirection::Directed;
    if (word == QLatin1String("directedinverse"))
        return EdgeDirection::DirectedInverse;
    if (word == QLatin1String("undirected"))
        return EdgeDirection::Undirected;
    return EdgeDirection::None;
}

void sortLocaleAware(QStringList *keys)
{
    std::sort(keys->begin(), keys->end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
}

bool writeCsvFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
                  QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(error, tr("Impossible d’écrire le fichier: ") + path);
        return false;
    }
    auto line = [](const QStringList &fields, bool isHeader) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString &field : fields) {
            QString text = quoteCsvField(field, kComma);
            // The reader takes its separator from the header: a semicolon there must be quoted.
            if (isHeader && field.contains(kSemicolon) && !text.startsWith(kQuote))
                text = kQuote + text + kQuote;
            quoted << text;
        }
        return quoted.join(kComma).toUtf8() + kLineEnd;
    };
    // Header names are quoted like data: an attribute key may hold a comma, a quote or a line break.
    QByteArray bytes = line(header, true);
    for (const QStringList &row : rows)
        bytes += line(row, false);
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        setError(error, tr("Impossible d’écrire le fichier: ") + path);
        return false;
    }
    return true;
}

// The header and the non-empty rows of a file, split with the header's separator.
struct CsvTable
{
    CsvColumns columns;
    QList<QStringList> rows;
    QList<QPair<QString, int>> attributeColumns; // key and column, in header-name order
};

bool readCsvTable(const QString &path, const QString &openFailure, CsvTable *table, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, openFailure + path);
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    if (text.startsWith(QChar(0xfeff))) // spreadsheets often write a byte-order mark
        text.remove(0, 1);
    const QStringList records = splitCsvRecords(text);
    if (records.isEmpty()) {
        setError(error, tr("Fichier vide"));
        return false;
    }
    const QString &header = records.first();
    const QChar separator = detectCsvSeparator(header);
    const QStringList names = splitCsvLineTrimmed(header);
    for (int i = 0; i < names.size(); ++i)
        table->columns.insert(names.at(i), i);
    for (auto it = table->columns.cbegin(); it != table->columns.cend(); ++it) {
        if (it.key().startsWith(kAttrPrefix))
            table->attributeColumns.append({it.key().mid(kAttrPrefix.size()), it.value()});
    }
    for (int i = 1; i < records.size(); ++i) {
        const QString record = records.at(i).trimmed();
        if (!record.isEmpty())
            table->rows.append(splitCsvLine(record, separator));
    }
    return true;
}

} // namespace

QString quoteCsvField(const QString &text, QChar separator)
{
    QString field = text;
    field.replace(kQuote, QStringLiteral("\"\""));
    if (field.isEmpty())
        return field;
    if (field.contains(separator) || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))
        || field.contains(kQuote))
        return kQuote + field + kQuote;
    return field;
}

QStringList splitCsvLine(const QString &line, QChar separator)
{
    QStringList fields;
    QString current;
    bool inQuotes = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == kQuote) {
                if (i + 1 < line.size() && line.at(i + 1) == kQuote) {
                    current += kQuote;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current += c;
            }
        } else if (c == kQuote) {
            inQuotes = true;
        } else if (c == separator) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

QChar detectCsvSeparator(const QString &headerLine)
{
    // Every quote toggles the state: a doubled quote inside quotes leaves it as it was.
    bool inQuotes = false;
    for (const QChar c : headerLine) {
        if (c == kQuote)
            inQuotes = !inQuotes;
        else if (!inQuotes && c == kSemicolon)
            return kSemicolon;
    }
    return kComma;
}

QStringList splitCsvLineTrimmed(const QString &line)
{
    QStringList fields = splitCsvLine(line, detectCsvSeparator(line));
    for (QString &field : fields)
        field = field.trimmed();
    return fields;
}

QStringList splitCsvRecords(const QString &text)
{
    QStringList records;
    auto take = [&](int start, int end) {
        if (end > start && text.at(end - 1) == QLatin1Char('\r'))
            --end;
        records << text.mid(start, end - start);
    };
    int start = 0;
    bool inQuotes = false; // every quote toggles it: a doubled quote leaves it as it was
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kQuote) {
            inQuotes = !inQuotes;
        } else if (c == QLatin1Char('\n') && !inQuotes) {
            take(start, i);
            start = i + 1;
        }
    }
    if (inQuotes) {
        // A stray quote must not swallow the rest of the file: its record ends at its own line
        // break. The remaining text then holds an even number of quotes, so this happens once.
        const int lineEnd = text.indexOf(QLatin1Char('\n'), start);
        if (lineEnd >= 0) {
            take(start, lineEnd);
            records += splitCsvRecords(text.mid(lineEnd + 1));
            return records;
        }
    }
    if (start < text.size())
        take(start, text.size());
    return records;
}

QString csvField(const QStringList &fields, int index)
{
    if (index < 0 || index >= fields.size())
        return QString();
    return fields.at(index).trimmed();
}

int nodeColumnIndex(const CsvColumns &columns, const QString &name)
{
    return columns.value(name, -1);
}

int edgeColumnIndex(const CsvColumns &columns, const QString &name)
{
    return columns.value(name, -1);
}

QDateTime parseCsvDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt;
    const QDate date = QDate::fromString(t, Qt::ISODate);
    if (date.isValid())
        return date.startOfDay();
    return QDateTime();
}

QColor parseCsvColor(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QColor();
    return QColor::fromString(t);
}

bool exportNodesCsv(const QString &path, const Graph &graph, QString *error)
{
    QStringList keys;
    QSet<QString> seen;
    for (const Node &node : graph.nodes) {
        for (const Attribute &attr : node.attrs) {
            const QString key = attr.key.trimmed();
            if (!key.isEmpty() && !seen.contains(key)) {
                seen.insert(key);
                keys << key;
            }
        }
    }
    sortLocaleAware(&keys);

    QStringList header{QStringLiteral("id"),         QStringLiteral("label"),       QStringLiteral("type"),
                       QStringLiteral("shape"),      QStringLiteral("color"),       QStringLiteral("size"),
                       QStringLiteral("media_path"), QStringLiteral("valid_start"), QStringLiteral("valid_end"),
                       QStringLiteral("description")};
    for (const QString &key : keys)
        header << kAttrPrefix + key;

    QList<QStringList> rows;
    rows.reserve(graph.nodes.size());
    for (const Node &node : graph.nodes) {
        QStringList row{node.id,
                        node.label,
                        node.type,
                        shapeName(node.shape),
                        colorToHexRgb(node.color),
                        numberCell(node.size),
                        node.mediaPath,
                        dateCell(node.validity.start),
                        dateCell(node.validity.end),
                        node.description};
        for (const QString &key : keys) {
            QStringList values;
            for (const Attribute &attr : node.attrs) {
                if (attr.key.trimmed() == key)
                    values << attr.value;
            }
            row << values.join(QStringLiteral(" | "));
        }
        rows << row;
    }
    return writeCsvFile(path, header, rows, error);
}

bool exportEdgesCsv(const QString &path, const Graph &graph, QString *error)
{
    QStringList keys;
    QSet<QString> seen;
    for (const Edge &edge : graph.edges) {
        for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it) {
            if (!seen.contains(it.key())) {
                seen.insert(it.key());
                keys << it.key();
            }
        }
    }
    sortLocaleAware(&keys);

    QStringList header{QStringLiteral("id"),          QStringLiteral("src"),       QStringLiteral("dst"),
                       QStringLiteral("label"),       QStringLiteral("direction"), QStringLiteral("color"),
                       QStringLiteral("width"),       QStringLiteral("valid_start"), QStringLiteral("valid_end"),
                       QStringLiteral("description")};
    for (const QString &key : keys)
        header << kAttrPrefix + key;

    QList<QStringList> rows;
    rows.reserve(graph.edges.size());
    for (const Edge &edge : graph.edges) {
        QStringList row{edge.id,
                        edge.src,
                        edge.dst,
                        edge.label,
                        directionWord(edge.direction),
                        colorToHexRgb(edge.color),
                        edge.width > 0 ? numberCell(edge.width) : QString(),
                        dateCell(edge.validity.start),
                        dateCell(edge.validity.end),
                        edge.description};
        for (const QString &key : keys) {
            const auto it = edge.attrMap.constFind(key);
            row << (it == edge.attrMap.cend() ? QString() : it.value().toString());
        }
        rows << row;
    }
    return writeCsvFile(path, header, rows, error);
}

bool importNodesCsv(const QString &path, Graph *graph, QString *error)
{
    if (!graph)
        return false;
    CsvTable table;
    if (!readCsvTable(path, tr("Impossible d'ouvrir nodes CSV: "), &table, error))
        return false;

    for (const QStringList &fields : qAsConst(table.rows)) {
        auto cell = [&](const char *name) {
            return csvField(fields, nodeColumnIndex(table.columns, QLatin1String(name)));
        };
        QString id = cell("id");
        if (id.isEmpty())
            id = freeNodeId(*graph);
        else if (graph->nodes.contains(id))
            continue; // existing nodes are never updated

        Node node;
        node.id = id;
        node.label = cell("label");
        node.mediaPath = cell("media_path");
        const QString type = cell("type");
        if (!type.isEmpty())
            node.type = type;
        const QString shape = cell("shape");
        if (!shape.isEmpty())
            node.shape = shapeFromName(shape);
        const QColor color = parseCsvColor(cell("color"));
        if (color.isValid())
            node.color = color;
        bool ok = false;
        const double size = cell("size").toDouble(&ok);
        if (ok)
            node.size = size < 0.25 ? 0.25 : (size <= 5.0 ? size : 5.0);
        node.description = cell("description");
        node.validity.start = dateFromCell(cell("valid_start"));
        node.validity.end = dateFromCell(cell("valid_end"));
        for (const auto &[key, column] : qAsConst(table.attributeColumns)) {
            const QString value = csvField(fields, column);
            if (!value.isEmpty())
                node.attrs.append(Attribute{QString(), key, value});
        }
        graph->nodes.insert(node.id, node);
    }
    return true;
}

bool importEdgesCsv(const QString &path, Graph *graph, QString *error)
{
    if (!graph)
        return false;
    CsvTable table;
    if (!readCsvTable(path, tr("Impossible d'ouvrir edges CSV: "), &table, error))
        return false;

    for (const QStringList &fields : qAsConst(table.rows)) {
        auto cell = [&](const char *name) {
            return csvField(fields, edgeColumnIndex(table.columns, QLatin1String(name)));
        };
        QString id = cell("id");
        if (id.isEmpty())
            id = freeEdgeId(*graph);
        else if (graph->edges.contains(id))
            continue;

        Edge edge;
        edge.id = id;
        edge.src = cell("src");
        edge.dst = cell("dst");
        edge.label = cell("label");
        edge.direction = directionFromCell(cell("direction"));
        const QColor color = parseCsvColor(cell("color"));
        if (color.isValid())
            edge.color = color;
        bool ok = false;
        const double width = cell("width").toDouble(&ok);
        if (ok && width > 0)
            edge.width = width;
        edge.description = cell("description");
        edge.validity.start = dateFromCell(cell("valid_start"));
        edge.validity.end = dateFromCell(cell("valid_end"));
        for (const auto &[key, column] : qAsConst(table.attributeColumns)) {
            const QString value = csvField(fields, column);
            if (value.isEmpty())
                continue;
            edge.attrMap.insert(key, value);
            edge.attrs.append(Attribute{QString(), key, value});
        }
        graph->edges.insert(edge.id, edge);
    }
    return true;
}

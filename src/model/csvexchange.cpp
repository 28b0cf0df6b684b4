#include "csvexchange.h"

#include "graph.h"
#include "recordids.h"
#include "sharedtexts.h"
#include "sqlvalues.h"
#include "storedpathcheck.h"
#include "storeerrors.h"
#include "validityrange.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringView>
#include <QVarLengthArray>
#include <QSet>

#include <algorithm>
#include <cstring>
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

QString csvExchangeTr(const char *text)
{
    return QCoreApplication::translate("CsvExchange", text);
}


QString numberCell(double value)
{
    return QString::number(value, 'g', 6);
}

QString dateCell(const std::optional<QDateTime> &bound)
{
    if (!bound || !bound->isValid())
        return QString();
    // The analyst's day: the local date of the instant, which the reader takes back as the
    // start of that day in local time.
    return bound->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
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

// Writes a CSV file row by row through a buffer of about a megabyte.
class CsvWriter
{
public:
    explicit CsvWriter(const QString &path) : file_(path) {}

    bool open() { return file_.open(QIODevice::WriteOnly | QIODevice::Truncate); }

    // Header names are quoted like data (an attribute key may hold a comma, a quote or a line
    // break), and a semicolon in one too: the reader takes its separator from the header.
    void header(const QStringList &names)
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            QString text = quoteCsvField(names.at(i), kComma);
            if (names.at(i).contains(kSemicolon) && !text.startsWith(kQuote))
                text = kQuote + text + kQuote;
            field(i, text);
        }
        endRow();
    }

    void cell(qsizetype index, const QString &value) { field(index, quoteCsvField(value, kComma)); }

    void endRow()
    {
        bytes_.append(kLineEnd);
        if (bytes_.size() >= (1 << 20))
            flush();
    }

    bool finish()
    {
        flush();
        const bool written = ok_ && file_.flush();
        file_.close();
        return written && file_.error() == QFileDevice::NoError;
    }

private:
    void field(qsizetype index, const QString &text)
    {
        if (index > 0)
            bytes_.append(',');
        bytes_.append(text.toUtf8());
    }

    void flush()
    {
        if (!bytes_.isEmpty() && file_.write(bytes_) != bytes_.size())
            ok_ = false;
        bytes_.clear();
    }

    QFile file_;
    QByteArray bytes_;
    bool ok_ = true;
};

// Splits decoded text into records as splitCsvRecords does, a piece at a time. A line ends
// with LF, CR LF, or CR alone (as old Mac spreadsheets write).
class RecordSplitter
{
public:
    void feed(QStringView text) { buffer_.append(text); }

    // The line (1-based, line breaks inside quotes counted) where the quote still open at the
    // end of the text opened; 0 when every quote closed. Read before nextAtEnd recovers.
    qint64 openQuoteLine() const { return inQuotes_ ? openLine_ : 0; }

    // The next record ended by a line break outside quoted text; false when more text is needed.
    // The record is a view of the splitter's text, valid until the next call.
    bool next(QStringView *record)
    {
        const QChar *data = buffer_.constData();
        const qsizetype size = buffer_.size();
        qsizetype i = scan_;
        for (; i < size; ++i) {
            const char16_t c = data[i].unicode();
            if (c == u'"') { // every quote toggles: a doubled quote leaves the state as it was
                inQuotes_ = !inQuotes_;
                if (inQuotes_)
                    openLine_ = lines_ + 1;
            } else if (c == u'\n' || c == u'\r') {
                if (c == u'\r') {
                    if (i + 1 == size && !finished_)
                        break; // the next piece tells whether an LF follows
                    if (i + 1 < size && data[i + 1] == QLatin1Char('\n'))
                        continue; // CR LF ends at its LF
                }
                ++lines_;
                if (!inQuotes_) {
                    *record = take(start_, i);
                    start_ = i + 1;
                    scan_ = start_;
                    return true;
                }
            }
        }
        scan_ = i;
        // What was taken goes, so that the buffer holds one record and a piece of text at most.
        if (start_ > 0) {
            buffer_.remove(0, start_);
            scan_ -= start_;
            start_ = 0;
        }
        return false;
    }

    // After the last piece: the records left. A quote still open at the end of the text does
    // not swallow the rest: its record ends at its own line break and what follows is split anew.
    bool nextAtEnd(QStringView *record)
    {
        finished_ = true;
        if (next(record))
            return true;
        const qsizetype size = buffer_.size();
        if (start_ >= size)
            return false;
        if (inQuotes_) {
            qsizetype lineEnd = start_;
            while (lineEnd < size && buffer_.at(lineEnd) != QLatin1Char('\n') && buffer_.at(lineEnd) != QLatin1Char('\r'))
                ++lineEnd;
            if (lineEnd < size) {
                if (buffer_.at(lineEnd) == QLatin1Char('\r') && lineEnd + 1 < size && buffer_.at(lineEnd + 1) == QLatin1Char('\n'))
                    ++lineEnd;
                *record = take(start_, lineEnd);
                start_ = lineEnd + 1;
                scan_ = start_;
                inQuotes_ = false;
                return true;
            }
        }
        *record = take(start_, size);
        start_ = size;
        scan_ = size;
        inQuotes_ = false;
        return true;
    }

private:
    QStringView take(qsizetype start, qsizetype end) const
    {
        if (end > start && buffer_.at(end - 1) == QLatin1Char('\r'))
            --end;
        return QStringView(buffer_).mid(start, end - start);
    }

    QString buffer_;
    qsizetype start_ = 0;
    qsizetype scan_ = 0;
    bool inQuotes_ = false;
    bool finished_ = false;
    qint64 lines_ = 0; // line breaks scanned
    qint64 openLine_ = 0;
};

// Length of the UTF-8 sequence a byte starts (1 for anything that starts none).
int utf8Length(uchar byte)
{
    if (byte >= 0xf0 && byte <= 0xf7)
        return 4;
    if (byte >= 0xe0)
        return byte <= 0xef ? 3 : 1;
    if (byte >= 0xc0)
        return 2;
    return 1;
}

// Cuts off the end of `bytes` a UTF-8 sequence that the end splits and gives it back (empty
// when the bytes end on a whole character).
QByteArray cutSplitSequence(QByteArray *bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes->size(); ++back) {
        const uchar byte = uchar(bytes->at(bytes->size() - back));
        if (byte < 0x80)
            break;
        if (byte >= 0xc0) {
            if (utf8Length(byte) <= back)
                break;
            QByteArray tail = bytes->right(back);
            bytes->chop(back);
            return tail;
        }
    }
    return QByteArray();
}

// The length of the well-formed UTF-8 sequence of two bytes or more that starts at `at` (no
// overlong form, surrogate or code point beyond U+10FFFF), 0 when none starts there.
int validUtf8SequenceAt(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return at + i < bytes.size() ? uchar(bytes[at + i]) : uchar(0); };
    const auto within = [](uchar b, uchar low, uchar high) { return b >= low && b <= high; };
    const uchar lead = byte(0);
    // The second byte's range depends on the lead; the others are any continuation byte.
    int length = 0;
    uchar low = 0x80, high = 0xbf;
    if (within(lead, 0xc2, 0xdf)) {
        length = 2;
    } else if (within(lead, 0xe0, 0xef)) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (within(lead, 0xf0, 0xf4)) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (!within(byte(1), low, high))
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!within(byte(i), 0x80, 0xbf))
            return 0;
    }
    return length;
}

// Counts the well-formed UTF-8 sequences of two bytes or more in `bytes` and the bytes that
// belong to none (each one a U+FFFD when read as UTF-8).
void countUtf8(QByteArrayView bytes, qint64 *sequences, qint64 *invalidBytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        if (uchar(bytes[i]) < 0x80) {
            ++i;
        } else if (const int length = validUtf8SequenceAt(bytes, i)) {
            ++*sequences;
            i += length;
        } else {
            ++*invalidBytes;
            ++i;
        }
    }
}

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9f); the five bytes it leaves
// undefined keep their Latin-1 code points.
const char16_t kWindows1252High[32] = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};

QString fromWindows1252(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes);
    for (QChar &c : text) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9f)
            c = QChar(kWindows1252High[c.unicode() - 0x80]);
    }
    return text;
}

constexpr qint64 kPieceBytes = 1 << 20;

// The records of a CSV file, read and decoded a megabyte at a time: the file is never held
// whole, nor its rows. Decoded as the whole file would be (a sequence cut by the end of a
// piece waits for the next piece); one byte-order mark at the start is dropped.
class CsvFileReader
{
public:
    explicit CsvFileReader(const QString &path) : file_(path) {}

    bool open() { return file_.open(QIODevice::ReadOnly); }
    qint64 size() const { return file_.size(); }
    qint64 position() const { return file_.pos(); }
    CsvEncoding encoding() const { return encoding_; }
    qint64 openQuoteLine() const { return openQuoteLine_; }

    // One pass over the bytes before any record is made, as a file is read in one encoding
    // throughout: chooses it, and gives the offset of the first NUL byte (not a text file), -1
    // when there is none. Windows-1252 (as French spreadsheets write) as soon as some byte is no
    // UTF-8, unless the multi-byte UTF-8 sequences are more than twice such bytes: accented
    // Windows-1252 letters often pair up into a valid sequence ("ß“" in „Gruß“, "Ã§" in "Ã§a"),
    // so a near tie is Windows-1252. A UTF-8 file of labels with one stray byte (a sample's raw
    // file name) stays UTF-8, the byte a U+FFFD.
    qint64 inspect()
    {
        qint64 sequences = 0;
        qint64 invalidBytes = 0;
        bool byteOrderMark = false;
        QByteArray carried;
        qint64 offset = 0;
        for (;;) {
            const QByteArray piece = file_.read(kPieceBytes);
            if (piece.isEmpty())
                break;
            if (offset == 0)
                byteOrderMark = piece.startsWith("\xEF\xBB\xBF");
            if (const void *nul = std::memchr(piece.constData(), 0, size_t(piece.size())))
                return offset + (static_cast<const char *>(nul) - piece.constData());
            offset += piece.size();
            QByteArray bytes = carried.isEmpty() ? piece : carried + piece;
            carried = cutSplitSequence(&bytes);
            countUtf8(bytes, &sequences, &invalidBytes);
        }
        // What the end of the file cut short.
        countUtf8(carried, &sequences, &invalidBytes);
        const bool windows1252 = invalidBytes > 0 && sequences <= 2 * invalidBytes;
        encoding_ = byteOrderMark || !windows1252 ? CsvEncoding::Utf8 : CsvEncoding::Windows1252;
        file_.seek(0);
        return -1;
    }

    // The next record, a view valid until the next call. False at the end of the file, and
    // also when a quote opened is never closed (openQuoteLine() then tells its line).
    bool next(QStringView *record)
    {
        for (;;) {
            if (atEnd_) {
                if (splitter_.next(record))
                    return true;
                openQuoteLine_ = splitter_.openQuoteLine();
                return openQuoteLine_ == 0 && splitter_.nextAtEnd(record);
            }
            if (splitter_.next(record))
                return true;
            readPiece();
        }
    }

private:
    void readPiece()
    {
        QByteArray bytes = carried_ + file_.read(kPieceBytes);
        carried_.clear();
        const bool utf8 = encoding_ == CsvEncoding::Utf8;
        if (file_.atEnd() || bytes.isEmpty())
            atEnd_ = true;
        else if (utf8)
            carried_ = cutSplitSequence(&bytes); // kept for the next piece
        QString text = utf8 ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
        if (first_) {
            first_ = false;
            if (text.startsWith(QChar(0xfeff))) // spreadsheets often write a byte-order mark
                text.remove(0, 1);
        }
        splitter_.feed(text);
    }

    QFile file_;
    QByteArray carried_;
    RecordSplitter splitter_;
    CsvEncoding encoding_ = CsvEncoding::Utf8;
    qint64 openQuoteLine_ = 0;
    bool atEnd_ = false;
    bool first_ = true;
};

QString openQuoteText(qint64 line)
{
    return csvExchangeTr("Guillemet non fermé : le champ qui commence à la ligne %1 n'est jamais terminé. "
              "Corrigez cette ligne puis importez de nouveau.")
        .arg(line);
}

// The column recorded for exactly `name`, -1 when there is none.
int headerColumn(const CsvColumns &columns, const QString &name)
{
    return columns.value(name, -1);
}

// The columns of a file's header, and the attribute columns in header-name order.
struct CsvHeader
{
    CsvColumns columns;
    QChar separator = kComma;
    QList<QPair<QString, int>> attributeColumns; // key and column, in header-name order

    int column(const char *name) const { return headerColumn(columns, QLatin1String(name)); }
};

// Opens the file, checks that it is text, chooses its encoding and reads its header; false
// with the French text on failure.
bool readCsvHeader(CsvFileReader &reader, const QString &path, const QString &openFailure,
                   CsvHeader *header, QString *error, CsvEncoding *encoding)
{
    if (!reader.open()) {
        setError(error, openFailure + path);
        return false;
    }
    if (const qint64 nul = reader.inspect(); nul >= 0) {
        setError(error, csvExchangeTr("Ce fichier n'est pas un fichier CSV texte : il contient des octets nuls. "
                           "Enregistrez-le de nouveau au format CSV depuis le tableur, puis importez "
                           "le fichier obtenu.\n\nPremier octet nul à la position %1 de %2.")
                            .arg(nul)
                            .arg(path));
        return false;
    }
    if (encoding)
        *encoding = reader.encoding();
    QStringView record;
    if (!reader.next(&record)) {
        setError(error, reader.openQuoteLine() > 0 ? openQuoteText(reader.openQuoteLine()) : csvExchangeTr("Fichier vide"));
        return false;
    }
    const QString line = record.toString();
    header->separator = detectCsvSeparator(line);
    const QStringList names = splitCsvLine(line, header->separator);
    // An attribute's key is all that follows "attr:", blanks at its end as well as after the
    // colon: the relations' export writes keys as they stand, and a key half trimmed would come
    // back as another key.
    QMap<QString, int> attributes;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        header->columns.insert(name.trimmed(), i);
        qsizetype start = 0;
        while (start < name.size() && name.at(start).isSpace())
            ++start;
        if (QStringView(name).mid(start).startsWith(kAttrPrefix))
            attributes.insert(name.mid(start + kAttrPrefix.size()), i);
    }
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        header->attributeColumns.append({it.key(), it.value()});
    return true;
}

// The fields of one record, found once and made into texts only when read: most cells of a
// row hold no quote and are a plain piece of the record.
class CsvRow
{
public:
    // Splits `record` (trimmed, not empty) as splitCsvLine does.
    void split(QStringView record, QChar separator)
    {
        record_ = record;
        spans_.clear();
        quoted_.clear();
        if (record.contains(kQuote)) {
            quoted_ = splitCsvLine(record.toString(), separator);
            return;
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (record.at(i) == separator) {
                spans_.append({start, i - start});
                start = i + 1;
            }
        }
        spans_.append({start, record.size() - start});
    }

    // As csvField: the cell at `index`, trimmed; empty when missing.
    QString cell(int index) const
    {
        if (!quoted_.isEmpty())
            return csvField(quoted_, index);
        if (index < 0 || index >= spans_.size())
            return QString();
        const QStringView text = record_.mid(spans_[index].start, spans_[index].length).trimmed();
        return text.isEmpty() ? QString() : text.toString();
    }

    // How many of the columns hold text.
    qsizetype filledCount(const QList<QPair<QString, int>> &columns) const
    {
        qsizetype filled = 0;
        for (const auto &column : columns)
            filled += hasText(column.second);
        return filled;
    }

    bool hasText(int index) const
    {
        if (!quoted_.isEmpty())
            return !csvField(quoted_, index).isEmpty();
        return index >= 0 && index < spans_.size()
            && !record_.mid(spans_[index].start, spans_[index].length).trimmed().isEmpty();
    }

private:
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };
    QStringView record_;
    QVarLengthArray<Span, 32> spans_;
    QStringList quoted_;
};

// Each text read once: cells repeat from row to row (the same date, the same width).
template<typename Value>
class ReadOnce
{
public:
    explicit ReadOnce(Value (*read)(const QString &)) : read_(read) {}

    Value operator()(const QString &text)
    {
        if (text.isEmpty())
            return read_(text);
        const auto it = known_.constFind(text);
        if (it != known_.cend())
            return *it;
        const Value value = read_(text);
        if (known_.size() < 4096)
            known_.insert(text, value);
        return value;
    }

private:
    Value (*read_)(const QString &);
    QHash<QString, Value> known_;
};

std::optional<double> numberFromCell(const QString &cell)
{
    bool ok = false;
    const double value = cell.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Progress every few thousand rows; false once the caller asked to stop.
class ImportProgress
{
public:
    ImportProgress(const CsvProgress &progress, const CsvFileReader &reader)
        : progress_(progress), reader_(reader)
    {
    }

    bool rowDone()
    {
        if (!progress_ || ++rows_ % 2048 != 0)
            return true;
        return progress_(reader_.position(), reader_.size());
    }

private:
    const CsvProgress &progress_;
    const CsvFileReader &reader_;
    qint64 rows_ = 0;
};

// Adds the records of the rows after the header to `table` (the graph's nodes or relations):
// `makeRecord(row, id)` builds one. An empty line is skipped, and so is a row whose id
// the table holds already (existing records are never updated); a row without an id gets
// `freeId()`. A stop asked through `progress`, or a quote never closed, takes back every
// record added: the graph is then as it was.
template<typename Table, typename FreeId, typename MakeRecord>
bool addRows(CsvFileReader &reader, const CsvHeader &header, Table &table, FreeId freeId,
             MakeRecord makeRecord, const CsvProgress &progress, QString *error)
{
    const int idColumn = header.column("id");
    ImportProgress report(progress, reader);
    QStringList added;
    auto takeBack = [&](const QString &why) {
        for (const QString &gone : std::as_const(added))
            table.remove(gone);
        setError(error, why);
        return false;
    };
    QStringView record;
    CsvRow row;
    while (reader.next(&record)) {
        const QStringView line = record.trimmed();
        if (line.isEmpty())
            continue;
        row.split(line, header.separator);
        QString id = row.cell(idColumn);
        if (id.isEmpty())
            id = freeId();
        else if (table.contains(id))
            continue;
        table.insert(id, makeRecord(row, id));
        added.append(id);
        if (!report.rowDone())
            return takeBack(csvExchangeTr("Import annulé"));
    }
    if (reader.openQuoteLine() > 0)
        return takeBack(openQuoteText(reader.openQuoteLine()));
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
    // Most rows hold no quote: then a field is what lies between two separators.
    if (!line.contains(kQuote))
        return line.split(separator);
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
    RecordSplitter splitter;
    splitter.feed(text);
    QStringList records;
    QStringView record;
    while (splitter.nextAtEnd(&record))
        records << record.toString();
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
    return headerColumn(columns, name);
}

int edgeColumnIndex(const CsvColumns &columns, const QString &name)
{
    return headerColumn(columns, name);
}

QDateTime parseCsvDate(const QString &text)
{
    return readIsoInstant(text);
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
    QHash<QString, int> columnOf;
    columnOf.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        columnOf.insert(keys.at(i), i);

    QStringList header{QStringLiteral("id"),         QStringLiteral("label"),       QStringLiteral("type"),
                       QStringLiteral("shape"),      QStringLiteral("color"),       QStringLiteral("size"),
                       QStringLiteral("media_path"), QStringLiteral("valid_start"), QStringLiteral("valid_end"),
                       QStringLiteral("description")};
    const qsizetype fixed = header.size();
    for (const QString &key : keys)
        header << kAttrPrefix + key;

    CsvWriter out(path);
    if (!out.open()) {
        setError(error, csvExchangeTr("Impossible d’écrire le fichier: ") + path);
        return false;
    }
    out.header(header);
    // The cells of one row's attribute columns: each attribute goes to its column once, so a row
    // costs its attributes and its columns, not their product.
    QList<QString> cells(keys.size());
    QList<int> counts(keys.size(), 0);
    QList<int> touched;
    for (const Node &node : graph.nodes) {
        const QString fields[] = {node.id,
                                  node.label,
                                  node.type,
                                  shapeName(node.shape),
                                  colorToHexRgb(node.color),
                                  numberCell(node.size),
                                  node.mediaPath,
                                  dateCell(node.validity.start),
                                  dateCell(node.validity.end),
                                  node.description};
        for (qsizetype i = 0; i < fixed; ++i)
            out.cell(i, fields[i]);
        for (const Attribute &attr : node.attrs) {
            const int column = columnOf.value(attr.key.trimmed(), -1);
            if (column < 0)
                continue;
            if (counts[column]++ == 0) {
                touched.append(column);
                cells[column] = attr.value;
            } else {
                cells[column] += QStringLiteral(" | ") + attr.value;
            }
        }
        for (qsizetype i = 0; i < keys.size(); ++i)
            out.cell(fixed + i, counts.at(i) ? cells.at(i) : QString());
        for (int column : std::as_const(touched)) {
            counts[column] = 0;
            cells[column].clear();
        }
        touched.clear();
        out.endRow();
    }
    if (!out.finish()) {
        setError(error, csvExchangeTr("Impossible d’écrire le fichier: ") + path);
        return false;
    }
    return true;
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
    const qsizetype fixed = header.size();
    for (const QString &key : keys)
        header << kAttrPrefix + key;

    CsvWriter out(path);
    if (!out.open()) {
        setError(error, csvExchangeTr("Impossible d’écrire le fichier: ") + path);
        return false;
    }
    out.header(header);
    for (const Edge &edge : graph.edges) {
        const QString fields[] = {edge.id,
                                  edge.src,
                                  edge.dst,
                                  edge.label,
                                  directionWord(edge.direction),
                                  colorToHexRgb(edge.color),
                                  edge.width > 0 ? numberCell(edge.width) : QString(),
                                  dateCell(edge.validity.start),
                                  dateCell(edge.validity.end),
                                  edge.description};
        for (qsizetype i = 0; i < fixed; ++i)
            out.cell(i, fields[i]);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const auto it = edge.attrMap.constFind(keys.at(i));
            out.cell(fixed + i, it == edge.attrMap.cend() ? QString() : it.value().toString());
        }
        out.endRow();
    }
    if (!out.finish()) {
        setError(error, csvExchangeTr("Impossible d’écrire le fichier: ") + path);
        return false;
    }
    return true;
}

namespace {

// Opens a CSV file, reads its header and adds its rows to `table` (graph->nodes or
// graph->edges): `recordMaker(header)` gives the function that makes one record of a row.
template <typename Table, typename FreeId, typename RecordMaker>
bool importCsvRows(const QString &path, Graph *graph, Table Graph::*table, FreeId freeId, const QString &openFailure,
                   RecordMaker recordMaker, const CsvProgress &progress, QString *error, CsvImportNotes *notes)
{
    if (notes)
        *notes = CsvImportNotes();
    if (!graph)
        return false;
    CsvFileReader reader(path);
    CsvHeader header;
    if (!readCsvHeader(reader, path, openFailure, &header, error, notes ? &notes->encoding : nullptr))
        return false;
    const bool added = addRows(reader, header, graph->*table, [graph, freeId] { return freeId(*graph); },
                               recordMaker(header), progress, error);
    // What a refused import held back was taken back with its rows.
    if (!added && notes) {
        notes->outsidePaths.clear();
        notes->neverReadPaths.clear();
    }
    return added;
}

} // namespace

bool importNodesCsv(const QString &path, Graph *graph, QString *error, const CsvProgress &progress,
                    CsvImportNotes *notes)
{
    // The file's folder, and no other, holds the pictures its rows may name without a question.
    const StoredPathCheck folder(QFileInfo(path).absolutePath());
    OutsidePaths *outside = notes ? &notes->outsidePaths : nullptr;
    QStringList *neverRead = notes ? &notes->neverReadPaths : nullptr;
    auto nodeMaker = [&folder, outside, neverRead](const CsvHeader &header) {
        auto column = [&header](const char *name) { return nodeColumnIndex(header.columns, QLatin1String(name)); };
        const int labelColumn = column("label");
        const int mediaColumn = column("media_path");
        const int typeColumn = column("type");
        const int shapeColumn = column("shape");
        const int colorColumn = column("color");
        const int sizeColumn = column("size");
        const int descriptionColumn = column("description");
        const int startColumn = column("valid_start");
        const int endColumn = column("valid_end");
        const auto attributeColumns = header.attributeColumns;
        return [=, &folder, shared = SharedTexts(4096), readDate = ReadOnce<std::optional<QDateTime>>(dateFromCell),
                readNumber = ReadOnce<std::optional<double>>(numberFromCell)](const CsvRow &row,
                                                                               const QString &id) mutable {
            Node node;
            node.id = id;
            node.label = row.cell(labelColumn);
            const QString type = row.cell(typeColumn);
            if (!type.isEmpty())
                node.type = shared.share(type);
            const QString shape = row.cell(shapeColumn);
            if (!shape.isEmpty())
                node.shape = shapeFromName(shape);
            const QColor color = parseCsvColor(row.cell(colorColumn));
            if (color.isValid())
                node.color = color;
            if (const std::optional<double> size = readNumber(row.cell(sizeColumn)))
                node.size = *size < 0.25 ? 0.25 : (*size <= 5.0 ? *size : 5.0);
            node.description = row.cell(descriptionColumn);
            node.validity.start = readDate(row.cell(startColumn));
            node.validity.end = readDate(row.cell(endColumn));
            node.attrs.reserve(row.filledCount(attributeColumns));
            for (const auto &[key, column] : attributeColumns) {
                const QString value = row.cell(column);
                if (!value.isEmpty())
                    node.attrs.append(Attribute{newRecordId(), key, value});
            }
            node.mediaPath = row.cell(mediaColumn);
            if (!node.mediaPath.isEmpty())
                holdOutsidePaths(node, folder, outside, neverRead);
            return node;
        };
    };
    return importCsvRows(path, graph, &Graph::nodes, freeNodeId,
                         csvExchangeTr("Impossible d'ouvrir nodes CSV: "), nodeMaker, progress, error,
                         notes);
}

bool importEdgesCsv(const QString &path, Graph *graph, QString *error, const CsvProgress &progress,
                    CsvImportNotes *notes)
{
    auto edgeMaker = [graph](const CsvHeader &header) {
        auto column = [&header](const char *name) { return edgeColumnIndex(header.columns, QLatin1String(name)); };
        const int srcColumn = column("src");
        const int dstColumn = column("dst");
        const int labelColumn = column("label");
        const int directionColumn = column("direction");
        const int colorColumn = column("color");
        const int widthColumn = column("width");
        const int descriptionColumn = column("description");
        const int startColumn = column("valid_start");
        const int endColumn = column("valid_end");
        const auto attributeColumns = header.attributeColumns;
        // An end that names a node shares the node's id rather than holding a copy of its own.
        auto endId = [graph](const QString &id) {
            const auto it = graph->nodes.constFind(id);
            return it != graph->nodes.cend() ? it.key() : id;
        };
        return [=, readDate = ReadOnce<std::optional<QDateTime>>(dateFromCell),
                readNumber = ReadOnce<std::optional<double>>(numberFromCell)](const CsvRow &row,
                                                                               const QString &id) mutable {
            Edge edge;
            edge.id = id;
            edge.src = endId(row.cell(srcColumn));
            edge.dst = endId(row.cell(dstColumn));
            edge.label = row.cell(labelColumn);
            edge.direction = directionFromCell(row.cell(directionColumn));
            const QColor color = parseCsvColor(row.cell(colorColumn));
            if (color.isValid())
                edge.color = color;
            if (const std::optional<double> width = readNumber(row.cell(widthColumn)); width && *width > 0)
                edge.width = *width;
            edge.description = row.cell(descriptionColumn);
            edge.validity.start = readDate(row.cell(startColumn));
            edge.validity.end = readDate(row.cell(endColumn));
            edge.attrs.reserve(row.filledCount(attributeColumns));
            for (const auto &[key, column] : attributeColumns) {
                const QString value = row.cell(column);
                if (value.isEmpty())
                    continue;
                edge.attrMap.insert(key, value);
                edge.attrs.append(Attribute{newRecordId(), key, value});
            }
            return edge;
        };
    };
    return importCsvRows(path, graph, &Graph::edges, freeEdgeId,
                         csvExchangeTr("Impossible d'ouvrir edges CSV: "), edgeMaker, progress,
                         error, notes);
}

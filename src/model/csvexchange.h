#pragma once

#include "outsidepaths.h"

#include <QChar>
#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

struct Graph;

// Called every few thousand rows with the bytes read and the file's size; return false to
// stop the import, which then leaves the graph as it was.
using CsvProgress = std::function<bool(qint64 done, qint64 total)>;

// The text encoding a CSV file was read in.
enum class CsvEncoding { Utf8, Windows1252 };

// What a CSV import tells besides the rows it added.
struct CsvImportNotes
{
    // The encoding the file was read in, set as soon as the file is known to be text.
    CsvEncoding encoding = CsvEncoding::Utf8;
    // Nodes' image paths outside the file's folder, held back from the added nodes until the
    // analyst allows them (giveBackOutsidePaths).
    OutsidePaths outsidePaths;
    // Nodes' image paths never read (special files), one French line each.
    QStringList neverReadPaths;
};

// Nodes and relations as two CSV files (UTF-8, one header row, columns found by name).
// The readers add rows to the graph and never update existing records; every function
// returns false with a French text in `error` (when given) on failure. The readers go through
// the file record by record: the time and memory they take grow with the rows alone.
// A file holding a NUL byte is refused (not text); one with bytes that are no UTF-8 is read as
// Windows-1252, as French spreadsheets write it, unless its multi-byte UTF-8 sequences are more
// than twice such bytes (a UTF-8 byte-order mark keeps UTF-8); in a UTF-8 file each byte that
// is no UTF-8 reads as U+FFFD. Only empty lines are skipped: a row of separators alone is a
// record. A quote still open at the end of the file refuses the import, with the line where it
// opened. A refusal leaves the graph as it was.
// A file from elsewhere is data: a node's "media_path" is relative to the file's own folder, and
// a picture outside that folder is held back from its node (CsvImportNotes). Header names are
// trimmed, but the key of an "attr:" column is all that follows "attr:", blanks at both ends
// included (the relations' export writes keys as they stand).
// `notes`, when given, receives what the import tells besides its rows.
bool importNodesCsv(const QString &path, Graph *graph, QString *error = nullptr,
                    const CsvProgress &progress = {}, CsvImportNotes *notes = nullptr);
bool importEdgesCsv(const QString &path, Graph *graph, QString *error = nullptr,
                    const CsvProgress &progress = {}, CsvImportNotes *notes = nullptr);
bool exportNodesCsv(const QString &path, const Graph &graph, QString *error = nullptr);
bool exportEdgesCsv(const QString &path, const Graph &graph, QString *error = nullptr);

// Column map of a header row: name (trimmed) to index, the later of two equal names winning.
using CsvColumns = QMap<QString, int>;

QString quoteCsvField(const QString &text, QChar separator);
QStringList splitCsvLine(const QString &line, QChar separator);
// ';' when the line holds a semicolon outside quoted text, else ','.
QChar detectCsvSeparator(const QString &headerLine);
QStringList splitCsvLineTrimmed(const QString &line);
// Records of a CSV text: a line break ends a record only outside quoted text. A quote
// left open at the end of the text ends at its own line break instead (the file readers
// refuse such a file).
QStringList splitCsvRecords(const QString &text);
QString csvField(const QStringList &fields, int index);
// The column of exactly `name` in a header's map, -1 when there is none (one lookup; the two
// names serve the two importers).
int nodeColumnIndex(const CsvColumns &columns, const QString &name);
int edgeColumnIndex(const CsvColumns &columns, const QString &name);
// A cell's date or date-time: readIsoInstant (no zone: local time; a day alone: its start in
// local time).
QDateTime parseCsvDate(const QString &text);
QColor parseCsvColor(const QString &text);

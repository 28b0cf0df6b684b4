#pragma once

#include "model/graph.h"

#include <QString>
#include <QStringList>

// Field-by-field comparison of records for tests: the first difference as readable text, or
// an empty text when the records are equal. Use with QVERIFY2(d.isEmpty(), qPrintable(d)).
namespace kalviotest {

QString mediaDifference(const Media &expected, const Media &actual);
QString nodeDifference(const Node &expected, const Node &actual);
QString edgeDifference(const Edge &expected, const Edge &actual);
QString graphDifference(const Graph &expected, const Graph &actual);

// A relation's attribute map as "k=v,x=1", in key order.
QString attributeMapText(const QMap<QString, QVariant> &map);

// Attribute rows as "key=value" texts, and their ids, in order.
QStringList attributeRowTexts(const QList<Attribute> &rows);
QStringList attributeRowIds(const QList<Attribute> &rows);

} // namespace kalviotest

#pragma once

#include "model/attribute.h"

#include <QList>
#include <QPair>
#include <QString>

// The AS number of an AS node, as the AS components read it.

// The node's AS text: the first attribute whose key, trimmed and lower-cased, is "asn" and
// whose trimmed value is not empty; a value that does not start with "AS" (case ignored) and
// holds digits becomes "AS" and its first run of digits; a leading "as" in any case becomes
// "AS". Empty when no such attribute exists. This is what logs and titles show.
QString asnFromNode(const QList<Attribute> &attrs);

// The decimal digits of an AS text: the number of "AS 13335" (blanks and case ignored), else
// the first run of ASCII digits anywhere; empty without digits. This is what is sent.
QString normaliseAsn(const QString &asText);

// What the prefix-to-AS and IP-to-AS components write of an AS, in order: "asn", then
// "asn_name" and "asn_org" when not empty.
QList<QPair<QString, QString>> asAttributes(const QString &asn, const QString &name, const QString &org);

// The first run of ASCII digits in `text`, or empty.
QString firstDigitRun(const QString &text);

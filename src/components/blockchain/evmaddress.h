#pragma once

#include "model/attribute.h"

#include <QList>
#include <QString>

struct Node;

// The EVM address rules of the blockchain components. The text of an attribute, a label or an
// answer is outside data: it goes into URLs only as an encoded query value, and the rules below
// give only queryable addresses ("0x" and 40 hexadecimal digits).

// "0x" and 40 characters lower-cased (the 40 are not checked), or 40 hexadecimal digits given
// "0x" and lower-cased; the text is trimmed first. Empty for anything else ("0X…" included).
QString normaliseEvmAddress(const QString &text);

// True when `text` is exactly "0x" followed by 40 hexadecimal digits, in any case.
bool isEvmAddress(const QString &text);

// normaliseEvmAddress of `text` when that gives a queryable address (isEvmAddress); else empty.
QString queryableEvmAddress(const QString &text);

// The queryable address of the first attribute "address" or "adresse" (key trimmed, case
// ignored) that holds one, normalised; an attribute whose value is not one is passed over.
// Empty when none does. The label is not read.
QString evmAddressFromNode(const QList<Attribute> &attributes);

// Appends {new id, "adresse", address} to `node` unless an attribute "adresse" (key trimmed,
// case ignored) already holds exactly `address`.
void ensureAddressAttribute(Node &node, const QString &address);

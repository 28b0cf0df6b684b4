#pragma once

#include <QString>
#include <QStringList>

struct Node;

// The attribute rules the components share. Keys compare trimmed with case ignored
// (equalsTrimmed); values compare exactly.

// True when `text`, trimmed, equals `other` with case ignored: the type test of a component and
// the key test of an attribute.
bool equalsTrimmed(const QString &text, const QString &other);

// True when some attribute of `node` has `key` and exactly `value` (no trimming, case counts).
bool hasAttribute(const Node &node, const QString &key, const QString &value);

// The trimmed value of the first attribute of `key`; empty when there is none. Only that first
// attribute counts, even when its value is blank.
QString attributeValue(const Node &node, const QString &key);

// The trimmed value of the first attribute of `key` whose value is not blank; empty when none.
QString firstFilledAttribute(const Node &node, const QString &key);

// Appends {new id, key, value} at the end of the node's attributes, without any test.
void appendAttribute(Node &node, const QString &key, const QString &value);

// Appends {new id, key, value} unless hasAttribute(node, key, value).
void appendAttributeOnce(Node &node, const QString &key, const QString &value);

// Appends {new id, key, value} for each of `values`, in order, that the node does not hold yet
// under `key`: neither before the call (its values trimmed first when `trimHeld`) nor appended
// earlier in the same call. With `trimKeys` false the node's keys count untrimmed (case still
// ignored): " ip" is not "ip".
void appendMissingValues(Node &node, const QString &key, const QStringList &values, bool trimHeld = false,
                         bool trimKeys = true);

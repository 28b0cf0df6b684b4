/*
 * Reads and appends the key/value attributes of a Node. Keys are matched through equalsTrimmed,
 * and each function below chooses how values compare. Every append gives the new attribute a fresh
 * id from newRecordId and puts it last, so attributes stay in insertion order and the readers
 * return the first match.
 */
#include "nodeattributes.h"

#include "model/node.h"
#include "model/recordids.h"

#include <QSet>

bool equalsTrimmed(const QString &text, const QString &other)
{
    // Only `text` is trimmed, so callers pass an already trimmed `other`, as the functions below
    // do with `wanted`.
    return text.trimmed().compare(other, Qt::CaseInsensitive) == 0;
}

bool hasAttribute(const Node &node, const QString &key, const QString &value)
{
    const QString wanted = key.trimmed();
    for (const Attribute &a : node.attrs) {
        if (a.value == value && equalsTrimmed(a.key, wanted))
            return true;
    }
    return false;
}

QString attributeValue(const Node &node, const QString &key)
{
    const QString wanted = key.trimmed();
    for (const Attribute &a : node.attrs) {
        if (equalsTrimmed(a.key, wanted))
            return a.value.trimmed();
    }
    return QString();
}

QString firstFilledAttribute(const Node &node, const QString &key)
{
    const QString wanted = key.trimmed();
    for (const Attribute &a : node.attrs) {
        if (!equalsTrimmed(a.key, wanted))
            continue;
        const QString value = a.value.trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

void appendAttribute(Node &node, const QString &key, const QString &value)
{
    node.attrs.append({newRecordId(), key, value});
}

void appendAttributeOnce(Node &node, const QString &key, const QString &value)
{
    if (!hasAttribute(node, key, value))
        appendAttribute(node, key, value);
}

void appendMissingValues(Node &node, const QString &key, const QStringList &values, bool trimHeld, bool trimKeys)
{
    const QString wanted = key.trimmed();
    QSet<QString> held;
    for (const Attribute &a : std::as_const(node.attrs)) {
        if (trimKeys ? equalsTrimmed(a.key, wanted) : a.key.compare(wanted, Qt::CaseInsensitive) == 0)
            held.insert(trimHeld ? a.value.trimmed() : a.value);
    }
    for (const QString &value : values) {
        // held starts from the node's values and grows with each append, so a value repeated in
        // `values` is added once: {"a", "a"} on a node without "a" adds one attribute.
        if (held.contains(value))
            continue;
        appendAttribute(node, key, value);
        held.insert(value);
    }
}

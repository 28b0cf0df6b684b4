/*
 * Reads and appends key/value attributes of a node. The asked key is trimmed before it is
 * compared, and values are compared exactly as written.
 */
#include "nodeattributes.h"

#include "components/componentrun.h"
#include "model/node.h"
#include "model/recordids.h"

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
    // Returns the first matching key's value even when it is blank; firstFilledAttribute goes on
    // to the next match instead.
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
    // Each attribute gets a fresh record id; nothing here checks for an existing pair.
    node.attrs.append({newRecordId(), key, value});
}

void appendAttributeOnce(Node &node, const QString &key, const QString &value)
{
    // Values are compared exactly, so "a" and " a" count as different.
    if (!hasAttribute(node, key, value))
        appendAttribute(node, key, value);
}

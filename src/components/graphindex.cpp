#include "graphindex.h"

QString lookupKey(std::initializer_list<QStringView> parts)
{
    // Each part behind its length in two code units: ("a:b", "c") and ("a", "b:c") never meet.
    // Built in one allocation: a lookup makes one key per record of the graph.
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size() + 2;
    QString key;
    key.reserve(size);
    for (QStringView part : parts) {
        const auto length = quint32(part.size());
        key += QChar(char16_t(length & 0xffffu));
        key += QChar(char16_t(length >> 16));
        key += part;
    }
    return key;
}

QString typeLabelKey(const QString &type, const QString &label)
{
    return lookupKey({type.trimmed().toCaseFolded(), label});
}

NodeLookup::NodeLookup(const Graph *graph, KeyOf keyOf)
    : graph_(graph)
    , keyOf_(std::move(keyOf))
{
}

void NodeLookup::build()
{
    built_ = true;
    if (!graph_)
        return;
    ids_.reserve(graph_->nodes.size());
    for (auto it = graph_->nodes.cbegin(); it != graph_->nodes.cend(); ++it) {
        const QString key = keyOf_(it.value());
        if (!key.isEmpty() && !ids_.contains(key))
            ids_.insert(key, it.key()); // the first met wins, as with a scan
    }
}

QString NodeLookup::find(const QString &key)
{
    if (!built_)
        build();
    return ids_.value(key);
}

void NodeLookup::add(const Node &node)
{
    if (!built_)
        return; // the build will meet it
    const QString key = keyOf_(node);
    if (!key.isEmpty() && !ids_.contains(key))
        ids_.insert(key, node.id);
}

EdgeLookup::EdgeLookup(const Graph *graph, KeyOf keyOf)
    : graph_(graph)
    , keyOf_(std::move(keyOf))
{
}

void EdgeLookup::build()
{
    built_ = true;
    if (!graph_)
        return;
    keys_.reserve(graph_->edges.size());
    for (const Edge &edge : graph_->edges) {
        const QString key = keyOf_(edge);
        if (!key.isEmpty())
            keys_.insert(key);
    }
}

bool EdgeLookup::contains(const QString &key)
{
    if (!built_)
        build();
    return keys_.contains(key);
}

void EdgeLookup::add(const Edge &edge)
{
    if (!built_)
        return;
    const QString key = keyOf_(edge);
    if (!key.isEmpty())
        keys_.insert(key);
}

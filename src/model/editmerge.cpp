#include "editmerge.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QVariant>

#include <optional>

#include <algorithm>

namespace {

// The edited value goes in when the analyst changed it, or when nobody else changed the
// record's value since the editor opened.
template<typename T, typename Same>
void mergeEditedField(T &target, const T &before, const T &unchanged, const T &edited, Same same)
{
    if (!same(edited, unchanged) || same(target, before))
        target = edited;
}

template<typename T>
void mergeEditedField(T &target, const T &before, const T &unchanged, const T &edited)
{
    mergeEditedField(target, before, unchanged, edited, [](const T &a, const T &b) { return a == b; });
}

// The values of one key, in list order.
QHash<QString, QStringList> valuesByKey(const QList<Attribute> &attrs)
{
    QHash<QString, QStringList> values;
    for (const Attribute &a : attrs)
        values[a.key].append(a.value);
    return values;
}

// Two medias or none; a media's digest counts, as a file changed in place has another.
bool sameMedia(const Media *a, const Media *b)
{
    if (!a || !b)
        return !a && !b;
    return sameMediaRecord(*a, *b) && a->sha256 == b->sha256;
}

bool sameMedias(const QList<Media> &a, const QList<Media> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Media &x, const Media &y) { return sameMedia(&x, &y); });
}

const Media *mediaNamed(const QList<Media> &medias, const QString &name)
{
    for (const Media &m : medias) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

void mergeMediaFields(Media &target, const Media &before, const Media &unchanged, const Media &edited)
{
    mergeEditedField(target.name, before.name, unchanged.name, edited.name);
    mergeEditedField(target.file, before.file, unchanged.file, edited.file);
    mergeEditedField(target.description, before.description, unchanged.description, edited.description);
    mergeEditedField(target.tags, before.tags, unchanged.tags, edited.tags);
    mergeEditedField(target.date, before.date, unchanged.date, edited.date);
    mergeEditedField(target.author, before.author, unchanged.author, edited.author);
    mergeEditedField(target.sha256, before.sha256, unchanged.sha256, edited.sha256);
}

// The keys of the lists, each once, in the order they first come.
template<typename List, typename KeyOf>
QStringList keysInOrder(std::initializer_list<const List *> lists, KeyOf keyOf)
{
    QStringList keys;
    QSet<QString> seen;
    for (const List *list : lists) {
        for (const auto &item : *list) {
            const QString key = keyOf(item);
            if (!seen.contains(key)) {
                seen.insert(key);
                keys.append(key);
            }
        }
    }
    return keys;
}

void mergeAttributeMap(QMap<QString, QVariant> &target, const QMap<QString, QVariant> &before,
                       const QMap<QString, QVariant> &unchanged, const QMap<QString, QVariant> &edited)
{
    if (target == before) {
        target = edited;
        return;
    }
    QSet<QString> keys;
    for (const auto *map : {&before, &unchanged, &edited})
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            keys.insert(it.key());
    for (const QString &key : std::as_const(keys)) {
        const std::optional<QVariant> e = edited.contains(key) ? std::optional<QVariant>(edited.value(key)) : std::nullopt;
        const std::optional<QVariant> u = unchanged.contains(key) ? std::optional<QVariant>(unchanged.value(key)) : std::nullopt;
        const std::optional<QVariant> b = before.contains(key) ? std::optional<QVariant>(before.value(key)) : std::nullopt;
        const std::optional<QVariant> t = target.contains(key) ? std::optional<QVariant>(target.value(key)) : std::nullopt;
        if (e == u && t != b)
            continue;
        if (e)
            target.insert(key, *e);
        else
            target.remove(key);
    }
}

} // namespace

void mergeAttributeEdit(QList<Attribute> &target, const QList<Attribute> &before, const QList<Attribute> &unchanged,
                        const QList<Attribute> &edited)
{
    if (sameAttributeTexts(target, before)) {
        target = edited;
        return;
    }
    const QHash<QString, QStringList> b = valuesByKey(before);
    const QHash<QString, QStringList> u = valuesByKey(unchanged);
    const QHash<QString, QStringList> e = valuesByKey(edited);
    const QHash<QString, QStringList> t = valuesByKey(target);
    QSet<QString> written;
    const auto keyOf = [](const Attribute &a) { return a.key; };
    for (const QString &key : keysInOrder<QList<Attribute>>({&before, &unchanged, &edited}, keyOf)) {
        if (e.value(key) != u.value(key) || t.value(key) == b.value(key))
            written.insert(key);
    }
    if (written.isEmpty())
        return;
    // A written key takes the place of its first row in the record; a new one comes last.
    QList<Attribute> merged;
    QSet<QString> placed;
    const auto place = [&](const QString &key) {
        placed.insert(key);
        for (const Attribute &a : edited) {
            if (a.key == key)
                merged.append(a);
        }
    };
    for (const Attribute &a : std::as_const(target)) {
        if (!written.contains(a.key)) {
            merged.append(a);
        } else if (!placed.contains(a.key)) {
            place(a.key);
        }
    }
    for (const Attribute &a : edited) {
        if (written.contains(a.key) && !placed.contains(a.key))
            place(a.key);
    }
    target = merged;
}

void mergeMediaEdit(QList<Media> &target, const QList<Media> &before, const QList<Media> &unchanged,
                    const QList<Media> &edited)
{
    if (sameMedias(target, before)) {
        target = edited;
        return;
    }
    const auto nameOf = [](const Media &m) { return m.name; };
    for (const QString &name : keysInOrder<QList<Media>>({&before, &unchanged, &edited}, nameOf)) {
        const Media *b = mediaNamed(before, name);
        const Media *u = mediaNamed(unchanged, name);
        const Media *e = mediaNamed(edited, name);
        const auto at = std::find_if(target.begin(), target.end(), [&](const Media &m) { return m.name == name; });
        const Media *t = at == target.end() ? nullptr : &*at;
        if (sameMedia(e, u) && !sameMedia(t, b))
            continue;
        if (!e) {
            if (at != target.end())
                target.erase(at);
        } else if (at != target.end()) {
            if (b && u)
                mergeMediaFields(*at, *b, *u, *e);
            else
                *at = *e;
        } else if (!b) {
            // The analyst's new media; one removed meanwhile by another hand is not brought back.
            target.append(*e);
        }
    }
}

void applyNodeEdit(Node &target, const Node &before, const Node &unchanged, const Node &edited)
{
    const auto merge = [&](auto field) {
        mergeEditedField(target.*field, before.*field, unchanged.*field, edited.*field);
    };
    merge(&Node::label);
    merge(&Node::type);
    merge(&Node::shape);
    merge(&Node::color);
    merge(&Node::size);
    merge(&Node::mediaPath);
    merge(&Node::description);
    mergeEditedField(target.validity.start, before.validity.start, unchanged.validity.start, edited.validity.start);
    mergeEditedField(target.validity.end, before.validity.end, unchanged.validity.end, edited.validity.end);
    merge(&Node::showLabel);
    merge(&Node::anchored);
    merge(&Node::hypothesis);
    mergeAttributeEdit(target.attrs, before.attrs, unchanged.attrs, edited.attrs);
    mergeMediaEdit(target.medias, before.medias, unchanged.medias, edited.medias);
    merge(&Node::isInvestigationLink);
    merge(&Node::investigationPath);
    merge(&Node::geoLat);
    merge(&Node::geoLon);
}

void applyEdgeEdit(Edge &target, const Edge &before, const Edge &unchanged, const Edge &edited)
{
    const auto merge = [&](auto field) {
        mergeEditedField(target.*field, before.*field, unchanged.*field, edited.*field);
    };
    merge(&Edge::src);
    merge(&Edge::dst);
    merge(&Edge::label);
    merge(&Edge::showLabel);
    merge(&Edge::type);
    merge(&Edge::direction);
    merge(&Edge::description);
    mergeEditedField(target.validity.start, before.validity.start, unchanged.validity.start, edited.validity.start);
    mergeEditedField(target.validity.end, before.validity.end, unchanged.validity.end, edited.validity.end);
    merge(&Edge::color);
    merge(&Edge::width);
    merge(&Edge::visible);
    merge(&Edge::hypothesis);
    mergeAttributeEdit(target.attrs, before.attrs, unchanged.attrs, edited.attrs);
    mergeAttributeMap(target.attrMap, before.attrMap, unchanged.attrMap, edited.attrMap);
}

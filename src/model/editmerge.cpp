#include "editmerge.h"

#include "storerows.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <optional>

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

// ---- Rows ------------------------------------------------------------------------------------

// The place of each row of `rows` by its identity (blank: none); the first row of a repeated one.
template<typename Row>
QHash<QString, qsizetype> placesById(const QList<Row> &rows)
{
    QHash<QString, qsizetype> places;
    places.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!isBlankText(rows.at(i).id) && !places.contains(rows.at(i).id))
            places.insert(rows.at(i).id, i);
    }
    return places;
}

qsizetype placeOf(const QHash<QString, qsizetype> &places, const QString &id)
{
    return isBlankText(id) ? -1 : places.value(id, -1);
}

// `target` with the rows the analyst removed, changed and added, rows paired by their identity
// alone; `written` (may be null) gets the places of the rows the analyst changed or added.
// `same` tells an unchanged row, `mergeRow` writes the analyst's changes over a row field by field,
// `bringBack` tells whether a row of the editor that another hand removed meanwhile comes back
// (given whether the analyst changed it).
template<typename Row, typename Same, typename MergeRow, typename BringBack>
QList<Row> mergeRows(const QList<Row> &target, const QList<Row> &before, const QList<Row> &unchanged,
                     const QList<Row> &edited, Same same, MergeRow mergeRow, BringBack bringBack,
                     QList<qsizetype> *written = nullptr)
{
    const QHash<QString, qsizetype> inBefore = placesById(before);
    const QHash<QString, qsizetype> inUnchanged = placesById(unchanged);
    const QHash<QString, qsizetype> inEdited = placesById(edited);
    const QHash<QString, qsizetype> inTarget = placesById(target);

    QList<Row> rows = target;
    QList<bool> removed(target.size(), false);
    QList<bool> changed(target.size(), false);
    for (const Row &was : before) {
        // Removed meanwhile: not brought back, unless the analyst changed it (below).
        const qsizetype t = placeOf(inTarget, was.id);
        if (t < 0)
            continue;
        const qsizetype u = placeOf(inUnchanged, was.id);
        const qsizetype e = placeOf(inEdited, was.id);
        // Left out by the editor (left as it is), unless the editor gives it back changed.
        if (u < 0) {
            if (e >= 0) {
                mergeRow(rows[t], was, was, edited.at(e));
                changed[t] = true;
            }
            continue;
        }
        // Removed by the analyst, whatever another hand changed in it meanwhile.
        if (e < 0) {
            removed[t] = true;
            continue;
        }
        if (!same(unchanged.at(u), edited.at(e))) {
            mergeRow(rows[t], was, unchanged.at(u), edited.at(e));
            changed[t] = true;
        }
    }

    // The analyst's new rows: none of the record now (an earlier merge of this edit wrote it); of
    // the record before, a row another hand removed meanwhile that `bringBack` brings back; a row
    // the editor named itself for one it could not name is new only when changed.
    const auto isAdded = [&](const Row &row) {
        if (isBlankText(row.id))
            return true;
        if (inTarget.contains(row.id))
            return false;
        const qsizetype u = placeOf(inUnchanged, row.id);
        const bool changedByAnalyst = u < 0 || !same(unchanged.at(u), row);
        if (inBefore.contains(row.id))
            return bringBack(row, changedByAnalyst);
        return changedByAnalyst;
    };
    // An added row goes before the record's row of the next edited row that the record holds;
    // last when none follows.
    QList<QList<Row>> insertions(target.size() + 1);
    {
        QList<qsizetype> at(edited.size(), target.size());
        qsizetype next = target.size();
        for (qsizetype e = edited.size() - 1; e >= 0; --e) {
            at[e] = next;
            const qsizetype t = placeOf(inTarget, edited.at(e).id);
            if (t >= 0 && !removed.at(t))
                next = t;
        }
        for (qsizetype e = 0; e < edited.size(); ++e) {
            if (placeOf(inTarget, edited.at(e).id) < 0 && isAdded(edited.at(e)))
                insertions[at.at(e)].append(edited.at(e));
        }
    }

    QList<Row> merged;
    merged.reserve(target.size() + edited.size());
    for (qsizetype t = 0; t <= target.size(); ++t) {
        for (const Row &row : std::as_const(insertions.at(t))) {
            if (written)
                written->append(merged.size());
            merged.append(row);
        }
        if (t == target.size() || removed.at(t))
            continue;
        if (written && changed.at(t))
            written->append(merged.size());
        merged.append(rows.at(t));
    }
    return merged;
}

bool sameAttribute(const Attribute &a, const Attribute &b)
{
    return a.key == b.key && a.value == b.value;
}

// The same rows, identities included.
bool sameAttributes(const QList<Attribute> &a, const QList<Attribute> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Attribute &x, const Attribute &y) { return x.id == y.id && sameAttribute(x, y); });
}

// The rows of `before` that another hand removed meanwhile while a row of `target` holds their key
// and value (the project keeps a pair once: a row set to another's pair takes its place), where
// the analyst removed or changed that row.
QSet<QString> carriedByTouchedRows(const QList<Attribute> &target, const QList<Attribute> &before,
                                   const QList<Attribute> &unchanged, const QList<Attribute> &edited)
{
    QSet<QString> carried;
    const QHash<QString, qsizetype> inTarget = placesById(target);
    QHash<QPair<QString, QString>, QString> holders;
    QHash<QString, qsizetype> inUnchanged;
    QHash<QString, qsizetype> inEdited;
    for (const Attribute &was : before) {
        if (isBlankText(was.id) || inTarget.contains(was.id))
            continue;
        if (holders.isEmpty()) {
            for (const Attribute &row : target) {
                if (!holders.contains({row.key, row.value}))
                    holders.insert({row.key, row.value}, row.id);
            }
            inUnchanged = placesById(unchanged);
            inEdited = placesById(edited);
        }
        const QString holder = holders.value({was.key, was.value});
        const qsizetype u = placeOf(inUnchanged, holder);
        if (u < 0)
            continue;
        const qsizetype e = placeOf(inEdited, holder);
        if (e < 0 || !sameAttribute(unchanged.at(u), edited.at(e)))
            carried.insert(was.id);
    }
    return carried;
}

void mergeAttributeFields(Attribute &target, const Attribute &before, const Attribute &unchanged,
                          const Attribute &edited)
{
    mergeEditedField(target.key, before.key, unchanged.key, edited.key);
    mergeEditedField(target.value, before.value, unchanged.value, edited.value);
}

// A media's digest counts, as a file changed in place has another.
bool sameMedia(const Media &a, const Media &b)
{
    return sameMediaRecord(a, b) && a.sha256 == b.sha256;
}

bool sameMedias(const QList<Media> &a, const QList<Media> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Media &x, const Media &y) { return x.id == y.id && sameMedia(x, y); });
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

void keepAttributeMapInStep(Edge &edge)
{
    if (edge.attrs.isEmpty())
        return;
    QHash<QString, QString> first;
    first.reserve(edge.attrs.size());
    for (const Attribute &a : std::as_const(edge.attrs))
        if (!first.contains(a.key))
            first.insert(a.key, a.value);
    for (auto it = edge.attrMap.begin(); it != edge.attrMap.end();)
        it = first.contains(it.key()) ? std::next(it) : edge.attrMap.erase(it);
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        const auto entry = edge.attrMap.constFind(it.key());
        if (entry == edge.attrMap.cend() || entry->toString() != it.value())
            edge.attrMap.insert(it.key(), it.value());
    }
}

void mergeAttributeEdit(QList<Attribute> &target, const QList<Attribute> &before, const QList<Attribute> &unchanged,
                        const QList<Attribute> &edited)
{
    if (sameAttributes(target, before)) {
        target = edited;
        return;
    }
    QList<qsizetype> written;
    // An attribute the analyst changed stays, though another hand removed it meanwhile; so does
    // one the project gave way to a row made equal to it meanwhile, when the analyst then removed
    // or changed that row: its key and value were only carried by that row.
    const QSet<QString> carried = carriedByTouchedRows(target, before, unchanged, edited);
    const auto bringBack = [&carried](const Attribute &row, bool changedByAnalyst) {
        return changedByAnalyst || carried.contains(row.id);
    };
    QList<Attribute> merged = mergeRows(target, before, unchanged, edited, sameAttribute, mergeAttributeFields,
                                        bringBack, &written);
    // The project keeps one row per key and value: a row the analyst wrote as another row of the
    // record stands gives way (the tab would show a row its file lacks).
    if (!written.isEmpty()) {
        QList<bool> analysts(merged.size(), false);
        for (qsizetype at : std::as_const(written))
            analysts[at] = true;
        QSet<QPair<QString, QString>> pairs;
        pairs.reserve(merged.size());
        for (qsizetype i = 0; i < merged.size(); ++i) {
            if (!analysts.at(i))
                pairs.insert({merged.at(i).key, merged.at(i).value});
        }
        QList<Attribute> kept;
        kept.reserve(merged.size());
        for (qsizetype i = 0; i < merged.size(); ++i) {
            if (analysts.at(i)) {
                const QPair<QString, QString> pair(merged.at(i).key, merged.at(i).value);
                if (pairs.contains(pair))
                    continue;
                pairs.insert(pair);
            }
            kept.append(merged.at(i));
        }
        merged = std::move(kept);
    }
    target = std::move(merged);
}

void mergeMediaEdit(QList<Media> &target, const QList<Media> &before, const QList<Media> &unchanged,
                    const QList<Media> &edited)
{
    if (sameMedias(target, before)) {
        target = edited;
        return;
    }
    QList<qsizetype> written;
    // A media removed meanwhile stays removed: its file may be gone with it.
    QList<Media> merged = mergeRows(target, before, unchanged, edited, sameMedia, mergeMediaFields,
                                    [](const Media &, bool) { return false; }, &written);
    // The store keeps one media per name: the analyst's gives way.
    for (qsizetype at : std::as_const(written))
        merged[at].name = freeMediaName(merged, merged.at(at).name, int(at));
    target = merged;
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
    // A relation whose attributes are in its map alone has them as the rows the store writes (and
    // the editor shows).
    if (target.attrs.isEmpty())
        target.attrs = edgeAttributeRows(target);
    mergeAttributeEdit(target.attrs, edgeAttributeRows(before), unchanged.attrs, edited.attrs);
    mergeAttributeMap(target.attrMap, before.attrMap, unchanged.attrMap, edited.attrMap);
    keepAttributeMapInStep(target);
}

std::optional<QString> missingChosenEnd(const Graph &graph, const Edge &stored, const Edge &merged)
{
    for (const auto end : {&Edge::src, &Edge::dst}) {
        if (merged.*end != stored.*end && !graph.nodes.contains(merged.*end))
            return merged.*end;
    }
    return std::nullopt;
}

EdgeEditWrite writeEdgeEdit(Graph &graph, const Edge &before, const Edge &unchanged, const Edge &edited,
                            QString *missingEnd)
{
    const auto stored = graph.edges.find(before.id);
    if (stored == graph.edges.end())
        return EdgeEditWrite::RelationGone;
    Edge merged = *stored;
    applyEdgeEdit(merged, before, unchanged, edited);
    if (const std::optional<QString> end = missingChosenEnd(graph, *stored, merged)) {
        if (missingEnd)
            *missingEnd = *end;
        return EdgeEditWrite::EndGone;
    }
    *stored = std::move(merged);
    return EdgeEditWrite::Written;
}

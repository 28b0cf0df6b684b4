#include "editmerge.h"

#include "storerows.h"

#include <QHash>
#include <QMap>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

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

template<typename Row>
using RowTest = std::function<bool(const Row &a, const Row &b)>;

// Whether row i of one list and row j of another stand for the same row.
using PairTest = std::function<bool(qsizetype i, qsizetype j)>;

// Past this many pairs of rows to weigh, the rows between the common ends of two lists are
// paired in order rather than by their longest common run (thousands of rows changed all
// through).
constexpr qsizetype kMaxRunCells = 4'000'000;

// The row of list b (m rows) that each row of list a (n rows) became (-1: none), pairs keeping
// the lists' order: rows `alike` along the longest common run first; then, in each gap between
// two pairs, the rows the first of `passes` pairs (in order, each with the first it accepts),
// then in the gaps left the rows the next one pairs, and so on.
QList<qsizetype> alignRows(qsizetype sizeA, qsizetype sizeB, const PairTest &alike, const QList<PairTest> &passes)
{
    QList<qsizetype> match(sizeA, -1);
    const std::function<void(qsizetype, qsizetype, qsizetype, qsizetype, qsizetype)> pairGap =
        [&](qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1, qsizetype pass) {
            if (a0 >= a1 || b0 >= b1 || pass >= passes.size())
                return;
            const PairTest &test = passes.at(pass);
            qsizetype fromA = a0;
            qsizetype fromB = b0;
            for (qsizetype i = a0; i < a1 && fromB < b1; ++i) {
                for (qsizetype j = fromB; j < b1; ++j) {
                    if (!test(i, j))
                        continue;
                    pairGap(fromA, i, fromB, j, pass + 1);
                    match[i] = j;
                    fromA = i + 1;
                    fromB = j + 1;
                    break;
                }
            }
            pairGap(fromA, a1, fromB, b1, pass + 1);
        };

    // Most edits leave the two ends of a list alone.
    qsizetype lo = 0;
    while (lo < sizeA && lo < sizeB && alike(lo, lo)) {
        match[lo] = lo;
        ++lo;
    }
    qsizetype endA = sizeA;
    qsizetype endB = sizeB;
    while (endA > lo && endB > lo && alike(endA - 1, endB - 1))
        match[--endA] = --endB;
    const qsizetype n = endA - lo;
    const qsizetype m = endB - lo;
    if (n == 0 || m == 0)
        return match;
    if (n * m > kMaxRunCells) {
        for (qsizetype k = 0; k < std::min(n, m); ++k) {
            if (std::any_of(passes.cbegin(), passes.cend(), [&](const PairTest &test) { return test(lo + k, lo + k); }))
                match[lo + k] = lo + k;
        }
        return match;
    }
    // run[i][j]: the length of the longest common run of a[lo + i ...] and b[lo + j ...].
    std::vector<quint32> run(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> quint32 & { return run[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = alike(lo + i, lo + j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
    qsizetype fromA = lo;
    qsizetype fromB = lo;
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (alike(lo + i, lo + j)) {
            pairGap(fromA, lo + i, fromB, lo + j, 0);
            match[lo + i] = lo + j;
            fromA = lo + i + 1;
            fromB = lo + j + 1;
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    pairGap(fromA, endA, fromB, endB, 0);
    return match;
}

// The test of `rows` on row i of `a` and row j of `b`.
template<typename Row>
PairTest onRows(const QList<Row> &a, const QList<Row> &b, const RowTest<Row> &rows)
{
    return [&a, &b, rows](qsizetype i, qsizetype j) { return rows(a.at(i), b.at(j)); };
}

template<typename Row>
QList<PairTest> onRows(const QList<Row> &a, const QList<Row> &b, const QList<RowTest<Row>> &rows)
{
    QList<PairTest> tests;
    for (const RowTest<Row> &test : rows)
        tests.append(onRows(a, b, test));
    return tests;
}

// How the rows of one kind of list are told apart and merged.
template<typename Row>
struct RowRules
{
    // The same row, unchanged.
    RowTest<Row> alike;
    // Pairing what lies between unchanged rows of the record before and now: another hand's
    // changes (a row of the record as the analyst left it is paired too, after these).
    QList<RowTest<Row>> meanwhile;
    // Pairing what lies between unchanged rows of the record before, the editor's list
    // unchanged, and the edited list: the editor's defaults, the analyst's changes.
    QList<RowTest<Row>> edit;
    // A row changed by the analyst, written over the record's.
    std::function<void(Row &target, const Row &before, const Row &unchanged, const Row &edited)> mergeRow;
    // A row the analyst added that the record holds already, not from `before`: put there by an
    // earlier merge of the same edit (or written alike by another hand).
    RowTest<Row> sameAdded;
};

// `target` with the rows the analyst removed, changed and added; `written` (may be null) gets the
// places of the rows the analyst changed or added.
template<typename Row>
QList<Row> mergeRows(const QList<Row> &target, const QList<Row> &before, const QList<Row> &unchanged,
                     const QList<Row> &edited, const RowRules<Row> &rules, QList<qsizetype> *written = nullptr)
{
    // The analyst's rows first: the editor's row of each row of the record before, and the
    // edited row of each row of the editor.
    const QList<qsizetype> shown = alignRows(before.size(), unchanged.size(), onRows(before, unchanged, rules.alike),
                                             onRows(before, unchanged, rules.edit));
    const QList<qsizetype> kept = alignRows(unchanged.size(), edited.size(), onRows(unchanged, edited, rules.alike),
                                            onRows(unchanged, edited, rules.edit));
    QList<qsizetype> analysts(before.size(), -1);
    for (qsizetype b = 0; b < before.size(); ++b)
        analysts[b] = shown.at(b) >= 0 ? kept.at(shown.at(b)) : -1;
    // Then the record's: a row another hand changed, or one an earlier merge of this edit wrote.
    QList<PairTest> meanwhile = onRows(before, target, rules.meanwhile);
    meanwhile.append([&](qsizetype b, qsizetype t) {
        return analysts.at(b) >= 0 && rules.alike(edited.at(analysts.at(b)), target.at(t));
    });
    const QList<qsizetype> now = alignRows(before.size(), target.size(), onRows(before, target, rules.alike), meanwhile);

    QList<Row> rows = target;
    QList<bool> removed(target.size(), false);
    QList<bool> changed(target.size(), false);
    QList<bool> known(target.size(), false);
    // The record's row of each edited row that is one of its rows.
    QList<qsizetype> placed(edited.size(), -1);
    // Edited rows that come from no row of the record.
    QList<bool> added(edited.size(), true);
    for (qsizetype b = 0; b < before.size(); ++b) {
        const qsizetype t = now.at(b);
        const qsizetype u = shown.at(b);
        const qsizetype e = analysts.at(b);
        if (t >= 0)
            known[t] = true;
        if (e >= 0)
            added[e] = false;
        // Removed meanwhile (not brought back), or left out by the editor (left as it is).
        if (t < 0 || u < 0)
            continue;
        if (e < 0) {
            removed[t] = true;
            continue;
        }
        placed[e] = t;
        if (!rules.alike(unchanged.at(u), edited.at(e))) {
            rules.mergeRow(rows[t], before.at(b), unchanged.at(u), edited.at(e));
            changed[t] = true;
        }
    }

    // An added row goes before the record's row of the next edited row; last when none follows.
    QList<QList<Row>> insertions(target.size() + 1);
    QList<bool> claimed(target.size(), false);
    for (qsizetype e = 0; e < edited.size(); ++e) {
        if (!added.at(e))
            continue;
        bool there = false;
        for (qsizetype t = 0; t < target.size() && !there; ++t) {
            if (!known.at(t) && !claimed.at(t) && rules.sameAdded(edited.at(e), target.at(t)))
                claimed[t] = there = true;
        }
        if (there)
            continue;
        qsizetype at = target.size();
        for (qsizetype next = e + 1; next < edited.size(); ++next) {
            if (placed.at(next) >= 0) {
                at = placed.at(next);
                break;
            }
        }
        insertions[at].append(edited.at(e));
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

// Row ids tell two rows apart only when both have one.
bool idsAllow(const Attribute &a, const Attribute &b)
{
    return isBlankText(a.id) || isBlankText(b.id) || a.id == b.id;
}

bool sameId(const Attribute &a, const Attribute &b)
{
    return !isBlankText(a.id) && a.id == b.id;
}

bool sameText(const Attribute &a, const Attribute &b)
{
    return a.key == b.key && a.value == b.value;
}

const RowRules<Attribute> &attributeRules()
{
    static const RowRules<Attribute> rules{
        [](const Attribute &a, const Attribute &b) { return idsAllow(a, b) && sameText(a, b); },
        // The other hands change the first row of a key, and add rows.
        {sameId, [](const Attribute &a, const Attribute &b) { return idsAllow(a, b) && a.key == b.key; }},
        // The editors give keys back trimmed.
        {sameId,
         [](const Attribute &a, const Attribute &b) { return idsAllow(a, b) && a.key.trimmed() == b.key.trimmed(); },
         idsAllow},
        [](Attribute &target, const Attribute &before, const Attribute &unchanged, const Attribute &edited) {
            mergeEditedField(target.key, before.key, unchanged.key, edited.key);
            mergeEditedField(target.value, before.value, unchanged.value, edited.value);
        },
        sameText,
    };
    return rules;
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

const RowRules<Media> &mediaRules()
{
    const auto sameName = [](const Media &a, const Media &b) { return a.name == b.name; };
    static const RowRules<Media> rules{
        [](const Media &a, const Media &b) { return sameMedia(&a, &b); },
        // Known in the record by its name: a media replaced under another name (an upload, whose
        // name compares without case) is another media.
        {sameName},
        // The analyst may rename a media.
        {sameName, [](const Media &, const Media &) { return true; }},
        mergeMediaFields,
        // Its own name may have given way to another media's.
        [](const Media &a, const Media &b) {
            return a.file == b.file && a.description == b.description && a.tags == b.tags && a.date == b.date
                   && a.author == b.author;
        },
    };
    return rules;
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

// The map as the store reads it back from the list: every listed key with one of its listed
// values (the first row's when it held none of them); with a list, no other key.
void keepMapInStep(Edge &edge)
{
    if (edge.attrs.isEmpty())
        return;
    QHash<QString, QStringList> listed;
    for (const Attribute &a : std::as_const(edge.attrs))
        listed[a.key].append(a.value);
    for (auto it = edge.attrMap.begin(); it != edge.attrMap.end();)
        it = listed.contains(it.key()) ? std::next(it) : edge.attrMap.erase(it);
    for (const Attribute &a : std::as_const(edge.attrs)) {
        const auto entry = edge.attrMap.constFind(a.key);
        if (entry == edge.attrMap.cend() || !listed.value(a.key).contains(entry->toString()))
            edge.attrMap.insert(a.key, a.value);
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
    target = mergeRows(target, before, unchanged, edited, attributeRules());
}

void mergeMediaEdit(QList<Media> &target, const QList<Media> &before, const QList<Media> &unchanged,
                    const QList<Media> &edited)
{
    if (sameMedias(target, before)) {
        target = edited;
        return;
    }
    QList<qsizetype> written;
    QList<Media> merged = mergeRows(target, before, unchanged, edited, mediaRules(), &written);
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
    keepMapInStep(target);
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

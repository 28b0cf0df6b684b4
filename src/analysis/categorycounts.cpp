/*
 * Collects the category values of a graph's nodes or relations, either as the set of distinct
 * values or as counts narrowed by the dialog's options. walk applies the visibility, hypothesis
 * and selection filters and hands each kept element to nodeValues or edgeValues. These turn the
 * element into raw values: a trimmed type, each trimmed attribute key, or the media tags parsed by
 * extractMediaTags. categoryValues walks with default options; countCategories adds the wanted
 * filter and the label for the empty value.
 */
#include "categorycounts.h"

#include <QHash>

namespace {

// The ASCII white space of a regular expression's \s without the Unicode option.
bool endsTag(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'#' || u == u' ' || (u >= 9 && u <= 13);
}

// Calls `take` with each raw value of one node (one relation), in order.
template<class Take>
void nodeValues(const Node &node, CategorySource source, Take &&take)
{
    switch (source) {
    case CategorySource::NodeTypes:
        take(node.type.trimmed());
        break;
    case CategorySource::NodeAttributeKeys:
        for (const Attribute &a : node.attrs)
            take(a.key.trimmed());
        break;
    case CategorySource::MediaTags:
        for (const Media &m : node.medias) {
            if (!m.tags.contains(QLatin1Char('#')))
                continue;
            const QStringList tags = extractMediaTags(m.tags);
            for (const QString &tag : tags)
                take(tag);
        }
        break;
    default:
        break;
    }
}

template<class Take>
void edgeValues(const Edge &edge, CategorySource source, Take &&take)
{
    if (source == CategorySource::EdgeTypes) {
        take(edge.type.trimmed());
    } else if (source == CategorySource::EdgeAttributeKeys) {
        for (const Attribute &a : edge.attrs)
            take(a.key.trimmed());
    }
}

// Calls `take` with the raw values of every element that the options keep.
template<class Element, class Values, class Take>
void walk(const QHash<QString, Element> &elements, const CategoryCountOptions &options,
          CategorySource source, Values &&values, Take &&take)
{
    // Limiting to an empty selection yields no values at all.
    if (options.limitToSelection && options.selectedIds.isEmpty())
        return;
    for (const Element &e : elements) {
        if (!options.includeHidden && !e.visible)
            continue;
        if (!options.includeHypotheses && e.hypothesis)
            continue;
        if (options.limitToSelection && !options.selectedIds.contains(e.id))
            continue;
        values(e, source, take);
    }
}

} // namespace

bool categorySourceWalksEdges(CategorySource source)
{
    return source == CategorySource::EdgeAttributeKeys || source == CategorySource::EdgeTypes;
}

// Each '#' followed by at least one non-ending character yields one tag, kept with its leading
// '#'. For example, "#a #b,c ##d" gives "#a", "#b,c" and "#d": the first '#' of "##" yields
// nothing, and the second starts the next tag.
QStringList extractMediaTags(const QString &tags)
{
    QStringList out;
    const qsizetype n = tags.size();
    qsizetype i = 0;
    while (i < n) {
        if (tags.at(i) != QLatin1Char('#')) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && !endsTag(tags.at(j)))
            ++j;
        if (j == i + 1) {
            ++i;
            continue;
        }
        // ASCII white space has already ended the tag; trimmed can still strip Unicode white space
        // such as a no-break space at either end.
        out.append(QLatin1Char('#') + tags.mid(i + 1, j - i - 1).trimmed());
        // Scanning resumes at the ending character, so a '#' that ended this tag starts the next
        // one.
        i = j;
    }
    return out;
}

QSet<QString> categoryValues(const Graph &graph, CategorySource source)
{
    QSet<QString> values;
    auto take = [&values](const QString &v) { values.insert(v); };
    const CategoryCountOptions all;
    if (categorySourceWalksEdges(source))
        walk(graph.edges, all, source, [](const Edge &e, CategorySource s, auto &t) { edgeValues(e, s, t); }, take);
    else
        walk(graph.nodes, all, source, [](const Node &n, CategorySource s, auto &t) { nodeValues(n, s, t); }, take);
    return values;
}

CategoryCounts countCategories(const Graph &graph, CategorySource source,
                               const CategoryCountOptions &options)
{
    // Counted in a hash, sorted once at the end: a few categories over many elements.
    QHash<QString, int> counts;
    // An empty wanted set means no filter. The filter compares the raw value, before an empty
    // value is renamed to emptyText.
    const bool filtered = !options.wanted.isEmpty();
    auto take = [&](const QString &v) {
        if (filtered && !options.wanted.contains(v))
            return;
        ++counts[v.isEmpty() ? options.emptyText : v];
    };
    if (categorySourceWalksEdges(source))
        walk(graph.edges, options, source, [](const Edge &e, CategorySource s, auto &t) { edgeValues(e, s, t); }, take);
    else
        walk(graph.nodes, options, source, [](const Node &n, CategorySource s, auto &t) { nodeValues(n, s, t); }, take);

    CategoryCounts sorted;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sorted.insert(it.key(), it.value());
    return sorted;
}

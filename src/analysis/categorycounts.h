#pragma once

#include "analysis/chartblocks.h"
#include "model/graph.h"

#include <QSet>
#include <QString>
#include <QStringList>

// What the category chart dialogs count, one value per attribute, relation, node or tag.
enum class CategorySource {
    EdgeAttributeKeys, // the trimmed key of each attribute of Edge::attrs
    EdgeTypes,         // the trimmed type of each relation
    MediaTags,         // each tag of each media of each node
    NodeAttributeKeys, // the trimmed key of each attribute of Node::attrs
    NodeTypes,         // the trimmed type of each node
};

// True when the source walks the relations, false for the nodes.
bool categorySourceWalksEdges(CategorySource source);

struct CategoryCountOptions
{
    // Only the elements whose id is in `selectedIds`; nothing when that set is empty.
    bool limitToSelection = false;
    QSet<QString> selectedIds;
    bool includeHypotheses = true;
    // False: elements whose visible flag is off are left out.
    bool includeHidden = true;
    // Raw values to count (the empty value included as ""); empty: every value.
    QSet<QString> wanted;
    // The text the empty value is counted under ("<sans type>", "<sans clé>").
    QString emptyText;
};

// The tags of a media's tags text: "#" and each run of characters that are neither ASCII
// white space nor "#" right after a "#", trimmed; in order, repeats kept, case kept.
QStringList extractMediaTags(const QString &tags);

// Every distinct raw value of the source over the whole graph, options ignored.
QSet<QString> categoryValues(const Graph &graph, CategorySource source);

// The count of each value's text (the value, or the empty text for the empty value).
CategoryCounts countCategories(const Graph &graph, CategorySource source,
                               const CategoryCountOptions &options);

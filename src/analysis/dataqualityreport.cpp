/*
 * Builds the data-quality report in two passes. One pass over the relations collects the ids named
 * by either end, the ends that name no node, inverted validity ranges and a count per relation
 * signature. A pass over the nodes then uses that id set to find isolated nodes, alongside label,
 * icon, media and attribute tallies. The counts are formatted into six fixed sections of text
 * rows, with shares of the node count. Icon and media checks touch the file system and may set up
 * the canvas resources.
 */
#include "dataqualityreport.h"

#include "canvas/canvasresources.h"
#include "model/graph.h"
#include "model/projectpaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

QString dataQualityDialogTr(const char *text)
{
    return QCoreApplication::translate("DataQualityDialog", text);
}

// A count's share of max(nodes, 1), with one decimal and "%".
QString share(qsizetype count, qsizetype nodes)
{
    // max(nodes, 1) avoids a division by zero: with no nodes a zero count shows "0.0%". With 3 of
    // 40 nodes the result is "7.5%".
    const double value = 100.0 * double(count) / double(std::max<qsizetype>(nodes, 1));
    return QString::number(value, 'f', 1) + QLatin1Char('%');
}

// A "resources:" icon names a built-in picture: missing only when that resource is.
bool iconMissing(const QString &path)
{
    if (isResourcePath(path))
        return false;
    // Built-in icon paths get the canvas resources set up before builtInIconFile's result is
    // checked for existence.
    if (isBuiltInIconPath(path))
        initCanvasResources();
    return !QFileInfo::exists(builtInIconFile(path));
}

bool mediaMissing(const QString &path)
{
    // A blank media file name counts as missing.
    if (path.trimmed().isEmpty())
        return true;
    return !isResourcePath(path) && !QFileInfo::exists(path);
}

bool inverted(const ValidityRange &v)
{
    // Both ends must be set; a range open at either end is never counted as inverted.
    return v.start && v.end && *v.start > *v.end;
}

// Entries with the largest counts first; equal counts by text, so the report reads the same
// each time.
QList<std::pair<QString, int>> byCount(const QHash<QString, int> &counts, int minimum)
{
    // `minimum` filters the entries: byCount(labels, 2) keeps only repeated labels, and
    // byCount(keys, 1) keeps every key.
    QList<std::pair<QString, int>> entries;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() >= minimum)
            entries.append({it.key(), it.value()});
    }
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        // For example, {"b": 3, "a": 3, "c": 5} gives c, then a, then b.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return entries;
}

QString listOrDash(const QStringList &items)
{
    return items.isEmpty() ? dataQualityDialogTr("—") : items.join(QStringLiteral(", "));
}

} // namespace

QList<DataQualitySection> dataQualityReport(const Graph &graph)
{
    const qsizetype nodeCount = graph.nodes.size();

    // Node ids named by a relation end, whether or not the node exists.
    QSet<QString> linked;
    // An end id goes into `linked` even when no node has it, so isolation below means that no
    // relation names the node at all.
    linked.reserve(graph.edges.size());
    int missingSource = 0;
    int missingTarget = 0;
    int invertedEdges = 0;
    QHash<QString, int> signatures;
    signatures.reserve(graph.edges.size());
    for (const Edge &e : graph.edges) {
        linked.insert(e.src);
        linked.insert(e.dst);
        missingSource += !graph.nodes.contains(e.src);
        missingTarget += !graph.nodes.contains(e.dst);
        invertedEdges += inverted(e.validity);
        // Two relations with the same ends in the same order, the same label and the same
        // direction share a signature. Swapped ends give a different signature, even for an
        // undirected relation.
        const QString signature = e.src + QStringLiteral("→") + e.dst + QLatin1Char('|') + e.label
                                  + QLatin1Char('|') + QString::number(int(e.direction));
        ++signatures[signature];
    }

    int isolated = 0;
    int emptyLabels = 0;
    int invertedNodes = 0;
    int withIcon = 0;
    int missingIcons = 0;
    int medias = 0;
    int missingMedias = 0;
    QHash<QString, int> labels;
    labels.reserve(nodeCount);
    QHash<QString, int> keys;
    for (const Node &n : graph.nodes) {
        isolated += !linked.contains(n.id);
        emptyLabels += n.label.trimmed().isEmpty();
        // Labels are counted untrimmed, so "A" and "A " stay distinct, and the empty label is
        // counted like any other.
        ++labels[n.label];
        invertedNodes += inverted(n.validity);
        // Only a non-blank mediaPath counts as an icon, and only those are checked for a missing
        // file.
        if (!n.mediaPath.trimmed().isEmpty()) {
            ++withIcon;
            missingIcons += iconMissing(n.mediaPath);
        }
        for (const Media &m : n.medias) {
            ++medias;
            missingMedias += mediaMissing(m.file);
        }
        // A key counts only where its value is not blank; each such attribute adds one.
        for (const Attribute &a : n.attrs) {
            if (!a.value.trimmed().isEmpty())
                ++keys[a.key];
        }
    }

    const QList<std::pair<QString, int>> repeated = byCount(labels, 2);
    QStringList listed;
    for (const auto &[label, count] : repeated) {
        // At most 8 labels are listed, while the number before the dash counts every distinct
        // repeated label, e.g. "12 — 5× "X", 3× "Y", …".
        if (listed.size() == 8)
            break;
        // The label last: a "%" in it is not taken for a place of the format.
        listed.append(dataQualityDialogTr("%1× \"%2\"").arg(count).arg(label));
    }
    QString duplicates = QString::number(repeated.size());
    if (!listed.isEmpty())
        duplicates += QStringLiteral(" — %1").arg(listed.join(QStringLiteral(", ")));

    int duplicatedSignatures = 0;
    // This counts distinct duplicated signatures: three identical relations add 1, not 2.
    for (int count : std::as_const(signatures))
        duplicatedSignatures += count > 1;

    QStringList top;
    QStringList sparse;
    for (const auto &[key, count] : byCount(keys, 1)) {
        const QString entry = dataQualityDialogTr("%1 : %2 (%3)").arg(key, QString::number(count), share(count, nodeCount));
        // `top` and `sparse` are filled independently, so with few keys one entry can be in both.
        // With 50 nodes, a key on 9 nodes (18%) is sparse, and one on 10 nodes (20%) is not.
        if (top.size() < 5)
            top.append(entry);
        if (double(count) / double(std::max<qsizetype>(nodeCount, 1)) < 0.2)
            sparse.append(entry);
    }

    const QString number = QStringLiteral("%1");
    return {
        {dataQualityDialogTr("Résumé"),
         {{dataQualityDialogTr("Nœuds"), number.arg(nodeCount)},
          {dataQualityDialogTr("Relations"), number.arg(graph.edges.size())},
          {dataQualityDialogTr("Nœuds isolés"), dataQualityDialogTr("%1 (%2)").arg(isolated).arg(share(isolated, nodeCount))}}},
        {dataQualityDialogTr("Labels & IDs"),
         {{dataQualityDialogTr("Labels vides"), number.arg(emptyLabels)},
          {dataQualityDialogTr("Labels dupliqués (valeurs distinctes)"), duplicates}}},
        {dataQualityDialogTr("Validité temporelle"),
         {{dataQualityDialogTr("Début > Fin (nœuds)"), number.arg(invertedNodes)},
          {dataQualityDialogTr("Début > Fin (relations)"), number.arg(invertedEdges)}}},
        {dataQualityDialogTr("Médias"),
         {{dataQualityDialogTr("Nœuds avec icône"), number.arg(withIcon)},
          {dataQualityDialogTr("Icônes manquantes"), number.arg(missingIcons)},
          {dataQualityDialogTr("Médias listés"), number.arg(medias)},
          {dataQualityDialogTr("Médias manquants"), number.arg(missingMedias)}}},
        {dataQualityDialogTr("Intégrité des relations"),
         {{dataQualityDialogTr("Source inexistante"), number.arg(missingSource)},
          {dataQualityDialogTr("Destination inexistante"), number.arg(missingTarget)},
          {dataQualityDialogTr("Relations dupliquées (signature identique)"), number.arg(duplicatedSignatures)}}},
        {dataQualityDialogTr("Attributs (couverture)"),
         {{dataQualityDialogTr("Top 5"), listOrDash(top)}, {dataQualityDialogTr("Faible couverture (<20%)"), listOrDash(sparse)}}},
    };
}

#pragma once

#include <QList>
#include <QString>

struct Graph;

// One check of the data-quality report and its result, as shown.
struct DataQualityRow
{
    QString check;
    QString result;
};

struct DataQualitySection
{
    QString title;
    QList<DataQualityRow> rows;
};

// The six sections of the data-quality report of `graph`, in order: summary, labels, validity,
// medias, relation integrity, attribute coverage. Reads the file system for icons and medias.
QList<DataQualitySection> dataQualityReport(const Graph &graph);

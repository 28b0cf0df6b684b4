/*
 * Builds the generic confirmation dialog from the texts of an AS neighbour kind, with "AS" as the
 * fallback title word and a fixed size.
 */
#include "asneighbourconfirmdialog.h"

#include "asneighbours.h"

namespace {

ComponentConfirmForm confirmFormOf(const AsNeighbourKind &kind)
{
    return {kind.confirmMessage, kind.addAttributesText, kind.createNodesText, QStringLiteral("AS"),
            QSize(520, 200)};
}

} // namespace

AsNeighbourConfirmDialog::AsNeighbourConfirmDialog(const AsNeighbourKind &kind, const QString &label,
                                                   int count, bool allowCreate, QWidget *parent)
    : ComponentConfirmDialog(confirmFormOf(kind), label, count, allowCreate, parent)
{
}

AsNeighbourConfirmDialog::~AsNeighbourConfirmDialog() = default;

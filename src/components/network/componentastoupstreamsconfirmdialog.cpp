/*
 * Upstream confirmation: the shared AsNeighbourConfirmDialog built with asUpstreamsKind() and the
 * caller's arguments.
 */
#include "componentastoupstreamsconfirmdialog.h"

#include "componentastoupstreams.h"

ComponentAsToUpstreamsConfirmDialog::ComponentAsToUpstreamsConfirmDialog(const QString &label, int count, bool allowCreate, QWidget *parent)
    : AsNeighbourConfirmDialog(asUpstreamsKind(), label, count, allowCreate, parent)
{
}

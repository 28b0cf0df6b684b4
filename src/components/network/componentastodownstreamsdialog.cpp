/*
 * Downstream options dialog: the shared AsNeighbourDialog given asDownstreamsKind().
 */
#include "componentastodownstreamsdialog.h"

#include "componentastodownstreams.h"

ComponentAsToDownstreamsDialog::ComponentAsToDownstreamsDialog(QWidget *parent)
    : AsNeighbourDialog(asDownstreamsKind(), parent)
{
}

/*
 * Upstream options dialog: the shared AsNeighbourDialog given asUpstreamsKind().
 */
#include "componentastoupstreamsdialog.h"

#include "componentastoupstreams.h"

ComponentAsToUpstreamsDialog::ComponentAsToUpstreamsDialog(QWidget *parent)
    : AsNeighbourDialog(asUpstreamsKind(), parent)
{
}

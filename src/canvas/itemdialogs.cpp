/*
 * Holds one process-wide ItemDialogs, created on first use and replaced whole by setItemDialogs.
 */
#include "itemdialogs.h"

namespace {

ItemDialogs &installed()
{
    static ItemDialogs dialogs;
    return dialogs;
}

} // namespace

const ItemDialogs &itemDialogs()
{
    return installed();
}

void setItemDialogs(ItemDialogs dialogs)
{
    installed() = std::move(dialogs);
}

#pragma once

// Gives the canvas items their editing dialogs (canvas/itemdialogs.h): the node sheet, the
// relation editor, the media sheets, the group choice and the guarded media opening (the
// attribute list has its own: NodeAttributesDialog::installForNodeItems). The window calls it
// once; tests that click items call it too.
void installItemDialogs();

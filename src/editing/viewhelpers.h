#pragma once

#include <QRectF>

class QGraphicsItem;
class QGraphicsScene;

// Drawing the analyst's eye to one item of a graph scene; used by the list dialogs and the
// file-drop dialog.

// Pulses the item yellow for 900 ms (strength 0 → 1 at half time → 0) and lifts it above
// everything meanwhile. A flash started during another one takes over from it: the item
// still ends at the z value it had before the first flash.
void flashItem(QGraphicsItem *item);

// Animates the scene's first view over 350 ms so that the item and 80 units around it fill
// nine tenths of the viewport. Nothing without a scene or a view.
void focusViewOnItem(QGraphicsScene *scene, QGraphicsItem *item);

// The same framing for a scene rectangle (grown by 80 on every side).
void focusViewOnRect(QGraphicsScene *scene, const QRectF &rect);

// Length of the pulse and of the framing, in milliseconds.
inline constexpr int kFlashDurationMs = 900;
inline constexpr int kFocusDurationMs = 350;

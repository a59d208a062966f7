/*
 * Picks the parent for floating boxes: the nearest DialogHost ancestor, else the anchor's window.
 */
#include "app/core/widgets/drop_lists/overlay_layer.h"

#include "app/core/widgets/dialog_host.h"

QWidget* overlayLayerFor(QWidget* anchor) {
    for (QWidget* w = anchor->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<DialogHost*>(w)) return w;
    return anchor->window();
}

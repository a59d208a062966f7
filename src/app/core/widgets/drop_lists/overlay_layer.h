#pragma once

class QWidget;

// Where a floating panel of `anchor` goes: the dialog host when the anchor
// sits in a dialog (input outside it is swallowed there), else its window.
QWidget* overlayLayerFor(QWidget* anchor);

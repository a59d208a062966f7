#include "platform/window_frame.h"

#include <algorithm>

void setScreenSize(WindowFrame& frame) {
    const auto area = frame.workArea();
    if (!area) return;
    if (area->width() <= 100 || area->height() <= 100) return;
    frame.setFrame(*area);
    // A work area below the usual minimum lowers the minimum, so the minimum
    // never exceeds the maximum and the window still fits.
    frame.setMinimumSize(QSize(std::min(1024, area->width()), std::min(600, area->height())));
    frame.setMaximumSize(area->size());
}

#pragma once

#include <functional>

#include "app/presentation/main/controller/screen_desc.h"

class QWidget;

// The desktop shell's table from screen kind to the widget it shows. The
// program's screens are in it from the start; tests may register stand-ins.
using DesktopScreenBuilder = std::function<QWidget*(const ScreenDesc& desc)>;

// Sets (or replaces) the builder of a kind.
void registerDesktopScreen(ScreenKind kind, DesktopScreenBuilder builder);
// The widget of a description, or null when its kind has no builder yet.
QWidget* buildDesktopScreen(const ScreenDesc& desc);
bool hasDesktopScreen(ScreenKind kind);

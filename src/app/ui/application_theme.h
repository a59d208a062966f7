#pragma once

// Applies the bundled fonts, Fusion, the palette, the default font and the
// style sheet to the running application. Returns false when a bundled font
// could not be loaded (the program still runs, on the fallback fonts).
bool applyApplicationTheme();

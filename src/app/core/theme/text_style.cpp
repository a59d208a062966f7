/*
 * Builds a style's font from weight and pixel size, in the base colour.
 */
#include "app/core/theme/text_style.h"

TextStyle TextStyle::atom(int weight, int pixelSize) {
    QFont font;
    font.setFamilies({kAtomFamily});
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setPixelSize(pixelSize);
    return {font, kBaseColor};
}

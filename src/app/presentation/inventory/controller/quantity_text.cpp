/*
 * Reads typed quantities through the JSON number parser and steps them up or down, stopping at
 * zero.
 */
#include "app/presentation/inventory/controller/quantity_text.h"

#include "helper/parse.h"

std::optional<Num> readQuantityText(const QString& text) {
    return Parse::toNumOrNull(Json(text.trimmed().toStdString()));
}

QString steppedQuantityText(const QString& text, int step) {
    const Num current = readQuantityText(text).value_or(Num(0));
    Num next = current + Num(step);
    // "2" stepped by -5 gives -3, so 0.
    if (next < Num(0)) next = current.isReal() ? Num(0.0) : Num(0);
    return next.toString();
}

/*
 * Walks the parent chain from the asking object and compares type names on the direct children at
 * each level; the first match ends the search, even when its value is null.
 */
#include "app/core/utils/provider.h"

namespace provider_detail {

std::shared_ptr<void> lookupRaw(const QObject* from, const char* type) {
    const QString name = QString::fromLatin1(type);
    for (const QObject* o = from; o; o = o->parent()) {
        for (QObject* child : o->children()) {
            auto* v = qobject_cast<ProvidedValue*>(child);
            if (v && v->objectName() == name) return v->value();
        }
    }
    return nullptr;
}

}  // namespace provider_detail

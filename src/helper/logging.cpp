/*
 * Hands out one logging category per source name, built on first request under a lock and kept in
 * a static table.
 */
#include "helper/logging.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <memory>

namespace {
struct Entry {
    QByteArray name;  // must outlive the category, which keeps the pointer
    std::unique_ptr<QLoggingCategory> category;
};
}  // namespace

const QLoggingCategory& logFor(const QString& source) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<Entry>> categories;
    QMutexLocker lock(&mutex);
    auto it = categories.find(source);
    if (it == categories.end()) {
        auto entry = std::make_shared<Entry>();
        entry->name = source.toUtf8();
        entry->category = std::make_unique<QLoggingCategory>(entry->name.constData());
        it = categories.insert(source, entry);
    }
    // Outlives the lock: entries sit on the heap and stay, so rehashing moves only pointers.
    return *it.value()->category;
}

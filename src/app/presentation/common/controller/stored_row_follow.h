#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/presentation/common/controller/stored_reload.h"

// How a document's display follows its stored row.
template <typename T>
struct StoredRowFollow {
    // The row as stored now; nothing once it is gone.
    std::function<QCoro::Task<std::optional<T>>()> read;
    // Whether the stored row reads differently from what is shown.
    std::function<bool(const T& stored)> differs;
    std::function<void(T stored)> show;
};

namespace storedrow {

template <typename T>
QCoro::Task<> reread(std::shared_ptr<StoredRowFollow<T>> follow, QPointer<QObject> owner) {
    std::optional<T> stored = co_await follow->read();
    // A row gone (or deleted under the display) leaves what is shown: the
    // display still tells what was saved.
    if (!owner || !stored || !follow->differs(*stored)) co_return;
    follow->show(std::move(*stored));
}

}  // namespace storedrow

// Keeps a document's display showing its stored row as the lists follow
// their tables: after a write to any of `tables` the row is read again and,
// when it reads differently, shown (its upload state, a later edit). A row
// that reads the same leaves the display untouched, so its scroll and focus
// stay. One read at a time (`StoredReload`); it ends with `owner`.
template <typename T>
StoredReload* followStoredRow(QObject* owner, QStringList tables, StoredRowFollow<T> follow) {
    auto shared = std::make_shared<StoredRowFollow<T>>(std::move(follow));
    QPointer<QObject> guard(owner);
    auto* reload = new StoredReload(owner, std::move(tables),
                                    [shared, guard] { return storedrow::reread<T>(shared, guard); });
    reload->start();
    return reload;
}

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <memory>
#include <optional>

// The result a page or dialog is closed with, for whoever awaits it.
class Completion : public QObject {
    Q_OBJECT
public:
    std::optional<QVariant> value;
    bool done = false;
    void complete(std::optional<QVariant> v);

signals:
    void completed();
};

// Completes with the value once the completion is done. Only the shared
// completion is touched after a wait, so its owner may be gone by then.
QCoro::Task<std::optional<QVariant>> awaitCompletion(std::shared_ptr<Completion> completion);

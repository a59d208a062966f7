/*
 * Stores the first result and wakes whoever awaits it; later results are ignored.
 */
#include "platform/completion.h"

#include "helper/wait_once.h"

void Completion::complete(std::optional<QVariant> v) {
    if (done) return;
    done = true;
    value = std::move(v);
    emit completed();
}

QCoro::Task<std::optional<QVariant>> awaitCompletion(std::shared_ptr<Completion> completion) {
    // A completion already done emits nothing more, so waiting on it would never end.
    if (!completion->done) co_await waitForSignal(completion.get(), &Completion::completed);
    co_return completion->value;
}

#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/cubit.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/returns_common/controller/return_history_steps.h"

// Clears a return controller's saving mark on every way out of a save.
struct ReturnSavingMark {
    bool& flag;
    explicit ReturnSavingMark(bool& f) : flag(f) { flag = true; }
    ~ReturnSavingMark() { flag = false; }
};

// What the cashier, sales and purchase return controllers hold alike: the
// return lines, what remains returnable under each line key, the document's
// earlier returns and whether a save runs. How a line is keyed, counted and
// priced, and how a return is stored and printed, stays with each feature.
template <typename State, typename Line, typename Return, typename Quantity>
class ReturnCubitBase : public StateCubit<State> {
public:
    // The key of a line of this controller's document or of its returns.
    virtual QString keyOf(const Line& line) const = 0;
    virtual QCoro::Task<> printReturnInvoice(Return invoice) = 0;

    const QList<Line>& returnItems() const { return returnItems_; }
    const QList<Return>& returnHistory() const { return history_; }
    bool isSaving() const { return saving_; }
    // The return line of `lineKey`, or null.
    const Line* returnLine(const QString& lineKey) const {
        for (const Line& line : returnItems_)
            if (keyOf(line) == lineKey) return &line;
        return nullptr;
    }
    // 0 for a key without an entry.
    Quantity remainingQuantity(const QString& lineKey) const {
        return remaining_.value(lineKey, Quantity{0});
    }

protected:
    // What a save the repository refused with `reason` shows: a return is
    // booked into an open session, so without one the user is told to open
    // it rather than given a bare failure.
    static QString refusedSaveText(const QString& reason) {
        return reason == t.sessionNotFound ? t.sessionsNoActiveSession
                                           : t.failedToCreateReturnInvoice;
    }

    // The line's remaining quantity, or `own` while its key has none yet.
    Quantity remainingOr(const Line& line, Quantity own) const {
        const auto it = remaining_.constFind(keyOf(line));
        return it == remaining_.cend() ? own : *it;
    }

    // The return line of `lineKey`, or null.
    Line* returnLineOf(const QString& lineKey) {
        const auto it = std::find_if(returnItems_.begin(), returnItems_.end(),
                                     [&](const Line& line) { return keyOf(line) == lineKey; });
        return it == returnItems_.end() ? nullptr : &*it;
    }

    // The return lines whose quantity `positive` accepts.
    template <typename Positive>
    QList<Line> linesToReturn(Positive positive) const {
        QList<Line> valid;
        for (const Line& line : returnItems_)
            if (positive(line)) valid.append(line);
        return valid;
    }

    // `of` summed over the return lines, in their order.
    template <typename Of>
    double sumOverLines(Of of) const {
        double sum = 0;
        for (const Line& line : returnItems_) sum += of(line);
        return sum;
    }

    // Refuses, with the user told, a save with nothing to return or, when
    // `historyFailed`, one that could take the same goods back twice.
    bool refusesToSave(const QList<Line>& valid, bool historyFailed) const {
        if (valid.isEmpty()) {
            setErrorMassage(t.noProductsToReturn);
            return true;
        }
        if (historyFailed) {
            setErrorMassage(t.failedToLoadReturnInvoices);
            return true;
        }
        return false;
    }

    // The history could not be read: it lists nothing and nothing remains.
    void dropHistory() {
        history_.clear();
        refuseReturnsWithoutHistory(remaining_);
    }

    // Prints the return just written, the newest of the history; a failed
    // print is logged and leaves the stored return as it is.
    QCoro::Task<> printNewestReturn(const QLoggingCategory& log) {
        if (history_.isEmpty()) co_return;
        const Return newest = newestReturn(history_);
        try {
            co_await printReturnInvoice(newest);
        } catch (const std::exception& e) {
            qCWarning(log).noquote()
                << QStringLiteral("Error printing return invoice: ") + e.what();
        }
    }

    QList<Line> returnItems_;
    QHash<QString, Quantity> remaining_;
    QList<Return> history_;
    bool saving_ = false;
};

// Runs one of a controller's tasks while holding the controller, so that a
// screen closing half-way cannot pull it away from under its own coroutine.
template <typename Controller, typename T>
QCoro::Task<T> keepingAlive(std::shared_ptr<Controller> controller, QCoro::Task<T> task) {
    const std::shared_ptr<Controller> held = std::move(controller);
    co_return co_await std::move(task);
}

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>

#include "app/models/dto/pagination_result_model.h"

class Cubit;

// Keeps what a controller shows from the stored tables current while its
// screen is open: after a write to any of `tables` it runs `reread`, a
// quiet re-read that keeps the page, search, filters and selection and
// shows no loading state. One re-read at a time: writes noticed while one
// runs ask for a single one more after it, however many they are. Nothing
// runs before `start` (the first load reads anyway), once the controller is
// closed, or while paused (a hidden page); a write missed while paused is
// read when resumed. A child of the controller, so it ends with it.
class StoredReload : public QObject {
    Q_OBJECT
public:
    using Reread = std::function<QCoro::Task<>()>;

    StoredReload(Cubit* owner, QStringList tables, Reread reread, int coalesceMs = 100);

    void start();
    // Asks for a re-read, as a write to the tables does.
    void request();
    void setPaused(bool paused);
    bool isRunning() const { return running_; }

private:
    QCoro::Task<> run();
    bool mayRun() const;

    Cubit* owner_;
    Reread reread_;
    bool started_ = false;
    bool paused_ = false;
    bool running_ = false;
    bool pending_ = false;
};

// Whether two reads of a page show the same: a re-read that finds nothing
// new leaves the screen as it is rather than rebuilding its rows under the
// user's hands. Records compare by their whole stored form.
template <typename T>
bool sameStoredPage(const PaginationResultModel<T>& a, const PaginationResultModel<T>& b) {
    if (a.count != b.count || a.numberOfPages != b.numberOfPages || a.page != b.page ||
        a.pageSize != b.pageSize || a.items.size() != b.items.size())
        return false;
    for (qsizetype i = 0; i < a.items.size(); ++i)
        if (a.items[i].toJson() != b.items[i].toJson()) return false;
    return true;
}

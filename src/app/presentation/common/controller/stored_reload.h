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
// read when resumed. A child of the controller, so it ends with it. Its
// owner may also be a plain object (a display that follows its row), which
// closes by going away.
class StoredReload : public QObject {
    Q_OBJECT
public:
    using Reread = std::function<QCoro::Task<>()>;

    StoredReload(QObject* owner, QStringList tables, Reread reread, int coalesceMs = 100);

    void start();
    // Asks for a re-read, as a write to the tables does.
    void request();
    void setPaused(bool paused);
    bool isRunning() const { return running_; }

private:
    QCoro::Task<> run();
    bool mayRun() const;
    bool ownerClosed() const;

    // Null when the owner is no controller.
    Cubit* owner_;
    Reread reread_;
    bool started_ = false;
    bool paused_ = false;
    bool running_ = false;
    bool pending_ = false;
};

// Which answers of a controller's loads may land, and the page a re-read
// reads again. Each load the user asks for (a page, a search, a filter)
// takes a new generation, so an older one's answer is dropped whichever
// comes last. A quiet re-read after a write takes the current one: it never
// makes a load asked before it stale, and a load asked after it wins.
class LoadGenerations {
public:
    // The generation the load's answer carries; a paged load also notes its
    // page.
    quint64 begin(qint64 page, bool quiet) {
        askedPage_ = page;
        return begin(quiet);
    }
    quint64 begin(bool quiet) { return quiet ? generation_ : ++generation_; }
    // A page given without `quiet` would otherwise pass for it.
    template <typename T>
    quint64 begin(T) = delete;

    bool current(quint64 generation) const { return generation == generation_; }
    // The page last asked for: the one shown may still be on its way.
    qint64 askedPage() const { return askedPage_; }

private:
    qint64 askedPage_ = 1;
    quint64 generation_ = 0;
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

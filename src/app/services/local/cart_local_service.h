#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

#include "app/models/cashier_cart_model.h"
#include "app/models/local_setting_model.h"

// Carts whose file would pass CartLocalService::kMaxCartsFileBytes: written,
// the next start would set the file aside, carts and all.
class CartsTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The open carts of the point of sale, kept in "carts.json" beside the
// database so that they survive a restart. Reads and writes of the file run
// one at a time, in call order, away from the UI thread.
class CartLocalService {
public:
    // An empty folder means the folder of the database file.
    explicit CartLocalService(QString folder = {});

    // Waits, for at most `timeoutMs`, until the saves already called are
    // written; false when time ran out. For the program's end.
    static bool waitForWrites(int timeoutMs);
    // Runs `work` on the queue the carts are written on, after the work
    // queued before it and before the work queued after: a test holds the
    // queue with it to see what happens while a save waits.
    static void queueFileWork(std::function<void()> work);

    // A larger file is not read at all.
    static constexpr qint64 kMaxCartsFileBytes = 4 * 1024 * 1024;

    // The carts of the file in file order; no file gives none. A file that
    // cannot be read, or is larger than kMaxCartsFileBytes, is logged, moved
    // aside as "carts.json.bad" (or the next free ".bad.N") and gives none.
    // The settings give the lines their price-type keys.
    QCoro::Task<QList<CashierCartModel>> loadCarts(LocalSettingModel settings = {});
    // Replaces the file with exactly these carts, as they are at the call.
    // A failed write leaves the previous file whole and reaches the caller;
    // carts larger than the cap fail with CartsTooLarge and write nothing.
    QCoro::Task<> saveCarts(QList<CashierCartModel> carts);
    // The path of "carts.json".
    QCoro::Task<QString> _getFile();

private:
    QString folder_;
};

#pragma once

#include <QObject>

// What happened to a document draft's lines, one line at a time, told right
// after it happened and before the draft's new state. A lines model follows
// these (inserted → `LinesModel::inserted`, ...) instead of reading the whole
// list again on every state.
class LineNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // `count` lines now stand at `row`, `row + 1`, ...
    void inserted(int row, int count = 1);
    // The line at `row` shows something else.
    void changed(int row);
    // The line that stood at `row` is gone.
    void removed(int row);
    // Every line may differ (a price type applied to all, a cleared draft).
    void reset();
};

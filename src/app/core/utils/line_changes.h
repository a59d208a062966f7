#pragma once

#include <QList>
#include <algorithm>
#include <functional>

// What a controller tells the views of its lines after it replaced them.
struct LineChangeCallbacks {
    std::function<void(int row)> inserted;
    std::function<void(int row)> changed;
    std::function<void(int row)> removed;
    std::function<void()> reset;
};

// Compares a freshly read list of lines with the one it replaced and tells
// what happened as one line inserted or removed plus the lines whose figures
// changed; any other difference (reordering, several lines at once) is told
// as a reset. `sameLine` says two entries are the same line (its id),
// `sameFigures` that it shows the same.
template <typename T, typename SameLine, typename SameFigures>
void announceLineChanges(const QList<T>& old, const QList<T>& now, SameLine sameLine,
                         SameFigures sameFigures, const LineChangeCallbacks& notices) {
    const qsizetype common = std::min(old.size(), now.size());
    qsizetype split = 0;
    while (split < common && sameLine(old[split], now[split])) ++split;
    // The row where one line came or went; -1 when the sizes match.
    qsizetype moved = -1;
    if (now.size() == old.size() + 1 || now.size() + 1 == old.size()) {
        moved = split;
        const bool added = now.size() > old.size();
        for (qsizetype i = split; i < common; ++i) {
            const T& before = added ? old[i] : old[i + 1];
            const T& after = added ? now[i + 1] : now[i];
            if (!sameLine(before, after)) {
                notices.reset();
                return;
            }
        }
    } else if (now.size() != old.size() || split != common) {
        notices.reset();
        return;
    }
    if (moved >= 0) {
        if (now.size() > old.size()) {
            notices.inserted(int(moved));
        } else {
            notices.removed(int(moved));
        }
    }
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (moved >= 0 && now.size() > old.size() && i == moved) continue;
        const qsizetype from = moved >= 0 && i >= moved ? (now.size() > old.size() ? i - 1 : i + 1) : i;
        if (!sameFigures(old[from], now[i])) notices.changed(int(i));
    }
}

#pragma once

#include <QList>
#include <QtGlobal>

// One page of a paged list. A default page is where a list screen starts
// before its first load.
template <typename T>
struct PaginationResultModel {
    QList<T> items;
    // Rows matching the list's filter over all pages.
    qint64 count = 0;
    qint64 numberOfPages = 0;
    // Counted from 1.
    qint64 page = 1;
    qint64 pageSize = 10;

    bool operator==(const PaginationResultModel&) const = default;
};

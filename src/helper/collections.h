#pragma once

#include <QCoroTask>
#include <QList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "helper/num.h"

template <typename Container>
auto firstOrNull(const Container& items) -> std::optional<typename Container::value_type> {
    if (items.begin() == items.end()) return std::nullopt;
    return *items.begin();
}

// The first element that passes the test. Only "no element" becomes nothing;
// anything the test throws reaches the caller.
template <typename Container, typename Test>
auto firstWhereOrNull(const Container& items, Test&& test)
    -> std::optional<typename Container::value_type> {
    for (const auto& item : items)
        if (test(item)) return item;
    return std::nullopt;
}

// Maps each element with an asynchronous function, one after the other.
template <typename R, typename Container, typename F>
QCoro::Task<QList<R>> asyncMap(Container items, F mapper) {
    QList<R> out;
    for (const auto& item : items) out.append(co_await mapper(item));
    co_return out;
}

// Nothing for an empty list; an all-integer list sums to an integer.
template <typename Container>
std::optional<Num> sumOrNull(const Container& items) {
    if (items.begin() == items.end()) return std::nullopt;
    Num sum(0);
    for (const auto& v : items) sum += Num(v);
    return sum;
}

template <typename Container>
Num sumOrZero(const Container& items) {
    return sumOrNull(items).value_or(Num(0));
}

// Replaces the contents, keeping the same list object.
template <typename T, typename Source>
void assignAll(QList<T>& list, const Source& items) {
    list.clear();
    for (const auto& v : items) list.append(v);
}

#pragma once

#include <optional>

// The copyWith rule: a value given replaces the field, an empty one keeps it.
template <typename T>
void replaceIfGiven(T& field, const std::optional<T>& value) {
    if (value) field = *value;
}

template <typename T>
void replaceIfGiven(std::optional<T>& field, const std::optional<T>& value) {
    if (value) field = value;
}

#pragma once

#include <QList>

// The body of a closed set of values (see app/core/enums/enums.h): a small
// class around a plain enum `Value` that converts both ways and lists its
// values. Lives here so that pure helpers can declare their own sets.
#define TOVAN_ENUM_BODY(Name, First)                                 \
public:                                                              \
    constexpr Name(Value v = First) : v_(v) {}                       \
    constexpr operator Value() const { return v_; }                  \
    constexpr int index() const { return static_cast<int>(v_); }     \
    static QList<Name> values();                                     \
                                                                     \
private:                                                             \
    Value v_;

/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup, so failed comparisons
 * print the text instead of raw bytes.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable failures for Qt texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

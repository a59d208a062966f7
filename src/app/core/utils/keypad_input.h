#pragma once

#include <QString>

#include "helper/num.h"

// The number keypad's entered text and its key rules, apart from any widget.
class KeypadInput {
public:
    static inline const QString kClear = QStringLiteral("X");
    static inline const QString kBackspace = QStringLiteral("←");
    static inline const QString kEnter = QStringLiteral("→");

    explicit KeypadInput(const QString& initial = QStringLiteral("0")) : text_(initial) {}
    void applyKey(const QString& key);
    const QString& text() const { return text_; }
    // What the display shows: "0" for an empty text.
    QString display() const { return text_.isEmpty() ? QStringLiteral("0") : text_; }
    // An integer without a ".", a real with one, 0 when unreadable.
    Num submitValue() const { return parse(text_); }
    static Num parse(const QString& text);

private:
    QString text_;
};

// The page numbers the pagination shows for page p of n: at most five, from
// 1 to n, with no marker in a gap.
QList<int> pageWindow(int p, int n);

#pragma once

#include <QLabel>
#include <QString>
#include <functional>

class QApplication;

// A label that draws its text as the characters it holds. A QLabel left on
// Qt::AutoText guesses rich text from the text itself: a name holding "<b>"
// shows bold, and an <img> in a supplier's invoice number reads a local file
// as soon as the label is measured. Every label of the program is one of
// these (or made by the kit's helpers, which make these).
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(QWidget* parent = nullptr);
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr);
};

// Lets `label` draw the program's own markup (a fixed string of the string
// table); anything from data placed inside it must pass toHtmlEscaped().
void allowMarkup(QLabel* label);
bool allowsMarkup(const QLabel* label);

// `text` as rich text that shows exactly its characters (spaces and line
// breaks kept), for a place that can only take rich text or a guess.
QString plainAsRichText(const QString& text);

// Application-wide, once: a label that reaches its first showing with its
// text format still guessed (made outside the kit) is set to plain text and
// reported; a tooltip, whether a widget's or a view item's, is shown as
// plain text. Labels of Qt's own dialogs are set plain without a report.
void installPlainTextGuard(QApplication* app);

// Who hears about a label the guard had to set plain: the program logs it,
// the tests fail the test that showed it. Returns the one it replaces.
using PlainTextReporter = std::function<void(const QString& where)>;
PlainTextReporter setPlainTextReporter(PlainTextReporter reporter);

#pragma once

#include <QImage>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <vector>

namespace test {

// Names as people type them, or as the cloud and other devices send them,
// that a label guessing rich text would draw as formatting, and the picture
// an <img> among them points at (a real PNG, so a reader would find it).
class TypedNames {
public:
    TypedNames();
    ~TypedNames();
    TypedNames(const TypedNames&) = delete;
    TypedNames& operator=(const TypedNames&) = delete;

    struct Name {
        const char* kind;
        QString text;
    };
    const std::vector<Name>& names() const { return names_; }
    QString picture() const { return picture_; }
    // Whether anything opened the picture since the last call.
    bool pictureOpened();

private:
    QTemporaryDir dir_;
    QString picture_;
    std::vector<Name> names_;
    int watch_ = -1;
};

// The text `label` draws: its text as it is when shown as plain text, else
// what the rich text it guesses from it reads.
QString shownText(const QLabel* label);

// At least one shown label under `root` holds `name`, and each that holds it
// draws it as its characters.
void expectNameShownAsText(QWidget* root, const QString& name, const QString& where);

}  // namespace test

#pragma once

#include <QObject>
#include <QString>

// The text of a field and its cursor, owned by the caller. A search screen
// listens to `changed` rather than to the field.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QString text = {}, QObject* parent = nullptr)
        : QObject(parent), text_(std::move(text)), cursor_(int(text_.size())) {}
    const QString& text() const { return text_; }
    int cursor() const { return cursor_; }
    void setText(const QString& text) { setValue(text, int(text.size())); }
    void setValue(const QString& text, int cursor) {
        if (text == text_ && cursor == cursor_) return;
        text_ = text;
        cursor_ = cursor;
        emit changed();
    }
    void clear() { setText({}); }

signals:
    void changed();

private:
    QString text_;
    int cursor_ = 0;
};

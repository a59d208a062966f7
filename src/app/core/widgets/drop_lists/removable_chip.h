#pragma once

#include <QFrame>
#include <functional>

class QToolButton;

// A selected item shown as a rounded chip: its label and a close icon (tooltip
// "Remove this item") that runs `onRemove`.
class RemovableChip : public QFrame {
    Q_OBJECT
public:
    RemovableChip(const QString& label, std::function<void()> onRemove, QWidget* parent = nullptr);
    QToolButton* closeButton() const { return close_; }

private:
    QToolButton* close_;
};

/*
 * Declares the card of a saved printer, the parameters it is built from, and the placeholder for
 * an empty list. The caller supplies finished texts and callbacks, and the widgets report user
 * actions through those callbacks without changing any stored printer themselves.
 */
#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class CustomIcon;
class ElidedLabel;
class PrimaryButton;
class SecondaryButton;
class UpdateCounter;

// The defaults allow a caller to name just the fields it needs with designated initializers.
struct PrinterCardParams {
    QString title{};
    QString usageType{};
    QString paper{};
    qint64 copies = 1;
    std::function<void()> onDelete{};
    std::function<void()> onEdit{};
    std::function<void()> onTest{};
    // Receives the new number of copies after a change of the counter, and may be left empty.
    std::function<void(qint64)> onCopiesChanged{};
};

// One saved printer on the printers screen.
class PrinterCard : public QFrame {
    Q_OBJECT
public:
    // Both limits are inclusive, so the counter is set up for 1 to 10 copies.
    static constexpr int kMinCopies = 1;
    static constexpr int kMaxCopies = 10;
    explicit PrinterCard(PrinterCardParams params, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* usageValue() const { return usage_; }
    QLabel* paperValue() const { return paper_; }
    CustomIcon* deleteIcon() const { return delete_; }
    UpdateCounter* counter() const { return counter_; }
    PrimaryButton* testButton() const { return test_; }
    PrimaryButton* editButton() const { return edit_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    QLabel* title_;
    QLabel* usageCaption_;
    QLabel* usage_;
    QLabel* paperCaption_;
    QLabel* paper_;
    QLabel* copiesCaption_;
    CustomIcon* delete_;
    UpdateCounter* counter_;
    PrimaryButton* test_;
    // Points to a SecondaryButton, which therefore has to stay a subclass of PrimaryButton.
    PrimaryButton* edit_;
};

// The printers screen with nothing saved yet.
class PrintersEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit PrintersEmptyState(std::function<void()> onAdd, QWidget* parent = nullptr);
    PrimaryButton* addButton() const { return add_; }
    QLabel* title() const { return title_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    QLabel* title_;
    QLabel* subtitle_;
    PrimaryButton* add_;
};

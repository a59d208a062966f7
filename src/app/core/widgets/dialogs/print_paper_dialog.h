#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QVariantAnimation>
#include <optional>

#include "app/core/enums/enums.h"

class QButtonGroup;
class QLabel;

// The tile of one paper kind: a checkable button whose fill, border and
// label colour blend to the new look over 180 ms.
class _PaperChoice : public QAbstractButton {
    Q_OBJECT
public:
    explicit _PaperChoice(const QString& label, QWidget* parent = nullptr);
    bool selected() const { return isChecked(); }
    QColor fillColor() const;
    QColor borderColor() const;
    QSize sizeHint() const override { return {160, 64}; }
    QLabel* labelWidget() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void restyle();
    QLabel* label_;
    QVariantAnimation animation_;
    double look_ = 0;  // 0 unselected, 1 selected
};

// Asks on which paper an invoice is printed; opens on thermal each time.
class SelectInvoicePrintPaperDialog : public QWidget {
    Q_OBJECT
public:
    explicit SelectInvoicePrintPaperDialog(QWidget* parent = nullptr);
    // None when the user closed or cancelled the dialog or tapped outside it.
    static QCoro::Task<std::optional<InvoicePrintPaperType>> show();

    InvoicePrintPaperType chosen() const { return chosen_; }
    _PaperChoice* thermalTile() const { return thermal_; }
    _PaperChoice* a4Tile() const { return a4_; }
    QAbstractButton* closeButton() const { return close_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QAbstractButton* printButton() const { return print_; }
    QLabel* titleLabel() const { return title_; }

private:
    InvoicePrintPaperType chosen_ = InvoicePrintPaperType::thermal;
    QLabel* title_;
    _PaperChoice* thermal_;
    _PaperChoice* a4_;
    QAbstractButton* close_;
    QAbstractButton* cancel_;
    QAbstractButton* print_;
};

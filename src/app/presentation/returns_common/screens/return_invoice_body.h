#pragma once

#include <QString>
#include <functional>

class PrimaryButton;
class QLayout;
class QVBoxLayout;
class QWidget;

// The body of a return's first screen, alike in the three return features:
// the invoice's number and date, its returnable lines, the choice of a full
// or a partial return and the way to its earlier returns.
struct ReturnInvoiceBodyParams {
    QString code;
    QString date;
    // Opens the return screen, for the full invoice or a part of it.
    std::function<void(bool full)> open;
    // The returnable lines' card; built where the original order asks for it.
    std::function<QWidget*()> itemsCard;
    // Phone: the link to the earlier returns, and the full return's icon.
    std::function<void()> showPrevious;
    bool nameArrow = true;
    QString fullIcon = QStringLiteral("assets/svg/sidebar/returns.svg");
    // Desktop: the earlier returns under the card, and the header's buttons.
    std::function<QWidget*()> previousSection;
    int fullWidth = 180;
    int partialWidth = 180;
    bool lightPartial = false;
    bool showBack = false;
};

struct ReturnInvoiceBody {
    PrimaryButton* full = nullptr;
    PrimaryButton* partial = nullptr;
    QWidget* previousLink = nullptr;
};

// Adds the phone or the desktop form of the body to `col`.
ReturnInvoiceBody addReturnInvoiceBody(QVBoxLayout* col, bool mobile,
                                       const ReturnInvoiceBodyParams& params);

// The "returnableItems" box and the layout its cards go in: a column on the
// phone, a flow otherwise.
QWidget* returnableItemsBox(bool mobile, QLayout** layout);

#pragma once

#include <QString>
#include <functional>

class PrimaryButton;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// The "Return" button of a return screen: 150 wide on the desktop, the full
// width on the phone.
PrimaryButton* returnSaveButton(bool mobile, std::function<void()> onTap);

// The "returnTotalPanel" with the total return amount; its "returnTotal"
// label is handed back so the amount can change in place.
QFrame* returnTotalPanel(double total, bool mobile, QLabel** totalLabel);

// The desktop form of the return quantities screen under `col`: the header
// with its back arrow, `title` and the Return button, the lines `itemsList`
// builds and the total panel below them.
void addDesktopReturnProcessing(QVBoxLayout* col, const QString& title, PrimaryButton* button,
                                const std::function<QWidget*()>& itemsList, QFrame* panel);

// The earlier returns `list` builds, in a scroll area added to `col`; with
// none the empty text sits in the middle.
void addPreviousReturnsContent(QVBoxLayout* col, bool mobile, bool empty,
                               const std::function<QWidget*()>& list);

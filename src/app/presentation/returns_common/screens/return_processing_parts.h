#pragma once

#include <functional>

class PrimaryButton;
class QFrame;
class QLabel;

// The "Return" button of a return screen: 150 wide on the desktop, the full
// width on the phone.
PrimaryButton* returnSaveButton(bool mobile, std::function<void()> onTap);

// The "returnTotalPanel" with the total return amount; its "returnTotal"
// label is handed back so the amount can change in place.
QFrame* returnTotalPanel(double total, bool mobile, QLabel** totalLabel);

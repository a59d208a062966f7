#pragma once

class QWidget;

// The restaurant sample views the cashier screen opens: the add-service
// bottom sheet (mobile top bar) and the additions view (a dialog on the
// desktop layout, AdditionsRoute on the mobile one).
void openAddServiceSheet(QWidget* context);
void openAdditions(QWidget* context);

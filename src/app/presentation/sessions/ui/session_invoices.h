#pragma once

#include <QCoroTask>
#include <optional>

#include "app/models/session_model.h"

class QWidget;

// Opens the cashier invoices of a session (the current one when none is
// given): a route on the mobile layout, the shell's screen stack on the
// desktop.
QCoro::Task<> openSessionCashierInvoices(QWidget* context,
                                         std::optional<SessionModel> session = std::nullopt);

// The same list above a full-screen page that must stay open under it (the
// cashier, with its unsaved carts): always pushed as a page of its own, on
// both layouts.
QCoro::Task<> pushSessionCashierInvoices(QWidget* context, SessionModel session);

#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/client_model.h"
#include "app/models/employee_model.h"
#include "app/printing/thermal/raster_rows.h"

// Values the ticket templates print the same way.

// "5/3/2025", Western digits whatever the interface language.
QString ticketDate(const QDateTime& at);
// "4:07:09 PM"; without seconds "4:07 PM".
QString ticketTime(const QDateTime& at, bool withSeconds = true);
// The trimmed name, or "—".
QString ticketEmployeeText(const std::optional<EmployeeModel>& employee);
// The trimmed name when there is a client with one.
std::optional<QString> ticketCustomer(const std::optional<ClientModel>& client);
// "توفان كاشير" when the branch has no name.
QString ticketShopName(const std::optional<QString>& branchName);
// The trimmed value when present and not blank.
std::optional<QString> ticketOptional(const std::optional<QString>& value);

// Shop name, then address and phone when present, each centred.
void ticketBranchHead(ThermalRasterSink& sink, ThermalPaper paper,
                      const std::optional<BranchModel>& branch);
// The commercial and tax number rows, each only when not blank.
void ticketBranchNumbers(ThermalRasterSink& sink, const std::optional<BranchModel>& branch);

// One line of an item table: name (direction by script), quantity, unit total
// price and line total.
void ticketItemRow(ThermalRasterSink& sink, const CashierCartItem& item);
// The table's header between two separators.
void ticketItemHeader(ThermalRasterSink& sink);

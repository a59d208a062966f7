#pragma once

#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>

#include "app/presentation/returns_common/widgets/return_line_cards.h"

// The members of PreviousReturnItemOf that call a feature's steps. Only the
// feature's own .cpp includes this, after its PreviousReturnSteps, and
// instantiates its card there; other files see the declarations alone.

template <typename Controller, typename Invoice>
PreviousReturnItemOf<Controller, Invoice>::PreviousReturnItemOf(
    std::shared_ptr<Controller> controller, Invoice invoice, bool mobile, QWidget* parent)
    : PreviousReturnCardBase(parent), invoice_(std::move(invoice)) {
    using Steps = PreviousReturnSteps<Controller>;
    auto* row = new ReturnActionsRow;
    // The actions print over, and preview from, their own row.
    row->build(Steps::taps(controller, invoice_, QPointer<QWidget>(row)), mobile,
               Steps::narrowPrintOnPhone);
    actions_ = row;
    build(
        Steps::code(invoice_), invoice_.createdAt, mobile,
        [this](QHBoxLayout* top) { top->addWidget(actions_); }, Steps::lines(invoice_),
        Steps::quantityName());
}

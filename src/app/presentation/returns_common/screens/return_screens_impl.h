/*
 * Ties the three return screens to a feature through its ReturnScreenSteps specialisation. Each
 * constructor passes its arguments to the base and then calls start, and each buildBody hands the
 * work to body. Both get the screen itself, so a specialisation must accept a pointer to each
 * screen type it is instantiated with.
 */
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <utility>

#include "app/presentation/returns_common/screens/return_screen_bases.h"

// The members of the return screens that call a feature's steps. Only the
// feature's own .cpp includes this, after its ReturnScreenSteps, and
// instantiates its screens there; other files see the declarations alone.

template <typename Controller, typename Document>
ReturnInvoiceScreen<Controller, Document>::ReturnInvoiceScreen(
    Document document, std::shared_ptr<Controller> controller, QWidget* parent)
    : ReturnInvoiceScreenOf<Controller, Document>(std::move(document), std::move(controller),
                                                  parent) {
    // Called once the base is complete: a virtual call from start reaches this class's buildBody,
    // which one made in the base constructor would not.
    ReturnScreenSteps<Controller>::start(this);
}

template <typename Controller, typename Document>
QWidget* ReturnInvoiceScreen<Controller, Document>::buildBody() {
    return ReturnScreenSteps<Controller>::body(this);
}

template <typename Controller, typename Document>
ReturnProcessingScreen<Controller, Document>::ReturnProcessingScreen(
    Document document, bool isFullyReturn, std::shared_ptr<Controller> controller, QWidget* parent)
    : ReturnProcessingScreenOf<Controller, Document>(
          std::move(document), isFullyReturn, std::move(controller), parent,
          &ReturnScreenSteps<Controller>::store, ReturnScreenSteps<Controller>::whileSaving) {
    // The base already holds the feature's store step and whileSaving by now, as both go in with
    // its constructor arguments.
    ReturnScreenSteps<Controller>::start(this);
}

template <typename Controller, typename Document>
QWidget* ReturnProcessingScreen<Controller, Document>::buildBody() {
    return ReturnScreenSteps<Controller>::body(this);
}

template <typename Controller>
PreviousReturnsScreen<Controller>::PreviousReturnsScreen(QString invoiceNumber,
                                                         std::shared_ptr<Controller> controller,
                                                         QWidget* parent)
    : ReturnScreenOf<Controller>(std::move(controller), parent),
      invoiceNumber_(std::move(invoiceNumber)) {
    // invoiceNumber_ is set before this runs, so start can rely on it.
    ReturnScreenSteps<Controller>::start(this);
}

template <typename Controller>
QWidget* PreviousReturnsScreen<Controller>::buildBody() {
    return ReturnScreenSteps<Controller>::body(this);
}

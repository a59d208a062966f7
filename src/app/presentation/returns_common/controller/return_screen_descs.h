#pragma once

#include <QString>

#include "app/presentation/main/controller/screen_desc.h"

// The desktop shell's descriptions of the return screens, alike in the
// cashier, sales and purchase returns; each feature names them for its own
// document and screen kinds.

// A document's return: its lines and the choice of a full or a partial return.
template <typename Document, ScreenKind Kind>
struct ReturnInvoiceScreenDescOf : ScreenDesc {
    explicit ReturnInvoiceScreenDescOf(Document document)
        : ScreenDesc(Kind), invoice(std::move(document)) {}
    const Document invoice;
};

// The quantities of a full or a partial return of a document.
template <typename Document, ScreenKind Kind>
struct ReturnProcessingScreenDescOf : ScreenDesc {
    ReturnProcessingScreenDescOf(Document document, bool full)
        : ScreenDesc(Kind), invoice(std::move(document)), isFullyReturn(full) {}
    const Document invoice;
    const bool isFullyReturn;
};

// The earlier returns of a document, by the number they are kept under.
template <ScreenKind Kind>
struct PreviousReturnsScreenDescOf : ScreenDesc {
    explicit PreviousReturnsScreenDescOf(QString number)
        : ScreenDesc(Kind), invoiceNumber(std::move(number)) {}
    const QString invoiceNumber;
};

/*
 * Puts the shared customer form into a desktop dialog and supplies the width, Save button and
 * refit step that the customer dialogs use. show() builds the form, fixes its width once and opens
 * it without waiting for it to close. A valid save arrives in submit(), which closes the dialog
 * before it reports the record. When fields or error lines come or go, the form's hook leads to
 * refitCustomerDialog().
 */
#include "app/presentation/customers/widgets/add_customer_dialog.h"

#include <QCoreApplication>
#include <QLayout>
#include <QResizeEvent>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

// A window of 1600 gives a frame of 800 and content of 752; 900 gives 500 and 452; at 280 the
// floor of 240 wins over 216.
int customerDialogContentWidth() {
    const int window = layoutWindowSize().width();
    // 500 at least, but never wider than a narrow window can show.
    const int frame = std::min(std::max(500, window / 2), window - 16);
    // The alert frame adds 24 on each side.
    return std::max(frame - 48, 240);
}

PrimaryButton* customerSaveButton(std::function<void()> onTap) {
    return new PrimaryButton({.text = t.main.save,
                              .height = 48,
                              .onTap = std::move(onTap),
                              .leadingIcon = QStringLiteral("assets/svg/save_icon.svg")});
}

void refitCustomerDialog(QWidget* content) {
    DialogHost* host = DialogHost::instance();
    if (!host || !host->topPanel() || !host->topPanel()->isAncestorOf(content)) return;
    // Layouts are activated from the form outwards, so the host measures up-to-date sizes.
    for (QWidget* w = content; w && w != host; w = w->parentWidget())
        if (w->layout()) w->layout()->activate();
    // The host sizes its top panel on a resize; shown or hidden fields and
    // error lines change the height the form needs.
    QResizeEvent relayout(host->size(), host->size());
    QCoreApplication::sendEvent(host, &relayout);
}

namespace {
QCoro::Task<> addCustomerDialogShowDialog(QWidget* content) { co_await showCustomAlertDialog(content); }
}  // namespace

void AddCustomerDialog::show(QWidget*, OnSaved onSaved) {
    auto* dialog = new AddCustomerDialog(std::move(onSaved));
    dialog->setFixedWidth(customerDialogContentWidth());
    detach(addCustomerDialogShowDialog(dialog), QStringLiteral("AddCustomerDialog"));
}

AddCustomerDialog::AddCustomerDialog(OnSaved onSaved, QWidget* parent)
    : AddCustomerForm({.twoColumns = true,
                       .keepCompanyFields = true,
                       .phoneDigitsOnly = true,
                       .onClose = [this] { popDialog(this); },
                       .saveIcon = QStringLiteral("assets/svg/save_icon.svg")},
                      parent),
      onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("addCustomerDialog"));
}

void AddCustomerDialog::heightMayHaveChanged() { refitCustomerDialog(this); }

void AddCustomerDialog::submit(const ClientModel& record) {
    if (saved_) return;
    saved_ = true;
    // The argument may be the form's own client_, so the record and the callback are copied before
    // the dialog closes.
    const ClientModel client = record;
    const OnSaved onSaved = onSaved_;
    popDialog(this);
    if (onSaved) onSaved(client);
}

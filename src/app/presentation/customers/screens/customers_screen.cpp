/*
 * Shows the customers as a table and turns its buttons into dialogs and controller calls.
 * rebuild() makes the whole page, at the start and on a language change, and ends in
 * rebuildRows(), which also runs alone whenever the controller reports a change. Dialog callbacks
 * send changes to the controller, whose reload then comes back as new rows, so the screen does not
 * edit its rows itself.
 */
#include "app/presentation/customers/screens/customers_screen.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/customers/controller/customers_cubit.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "app/presentation/customers/widgets/customer_dialogs.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"

namespace {
const QString kCustomersScreenSource = QStringLiteral("CustomersScreen");
}  // namespace

CustomersScreen::CustomersScreen(std::shared_ptr<CustomersCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit ? std::move(cubit) : getIt().get<CustomersCubit>()) {
    setObjectName(QStringLiteral("customersScreen"));
    provide<CustomersCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Connected before init(), which emits its loading state at once, and after rebuild(), so the
    // rows layout already exists when that signal arrives.
    connect(cubit_.get(), &Cubit::changed, this, &CustomersScreen::rebuildRows);
    detach(cubit_->init(), kCustomersScreenSource);
}

// Closes the controller even when the caller passed it in, so it should not be reused after the
// screen. A load still waiting then drops its answer at its isClosed() check.
CustomersScreen::~CustomersScreen() { cubit_->close(); }

void CustomersScreen::changeEvent(QEvent* e) {
    // Texts are fixed when the widgets are built, so a new language needs a new page. Before the
    // first build there is nothing to replace.
    if (e->type() == QEvent::LanguageChange && scaffold_) rebuild();
    QWidget::changeEvent(e);
}

void CustomersScreen::rebuild() {
    // Taking the parent away removes the old page from the layout at once, while deleteLater()
    // puts off its destruction until control is back in the event loop.
    if (scaffold_) {
        scaffold_->hide();
        scaffold_->setParent(nullptr);
        scaffold_->deleteLater();
    }
    auto* desktop = new QWidget;
    desktop->setObjectName(QStringLiteral("customersDesktop"));
    auto* column = new QVBoxLayout(desktop);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PrimaryButtonParams add;
    add.text = t.addCustomer;
    add.leadingIcon = QStringLiteral("assets/svg/plus.svg");
    add.width = 127;
    add.height = 44;
    add.onTap = [this] { openAdd(); };
    add_ = new PrimaryButton(add);
    // 127 wide as designed, wider where the label would not fit (the font
    // and the language decide).
    const int needed = add_->label()->fontMetrics().horizontalAdvance(t.addCustomer) + 64;
    if (needed > 127) {
        add.width = needed;
        add_->setParams(add);
    }
    MainScreenDesktopHeaderParams header;
    header.title = t.sidebar.customers;
    header.showBack = false;
    header.actions = {add_};
    column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));

    auto* table = new QWidget;
    auto* tableCol = new QVBoxLayout(table);
    tableCol->setContentsMargins(24, 16, 24, 0);
    tableCol->setSpacing(0);
    tableCol->addWidget(new HeadTable({.titles = {t.customerName, t.phoneNumber, t.address, t.customerType},
                                       .showIndex = true,
                                       .indexWidth = 50,
                                       .showActions = true}));
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 16);
    rowsLayout_->setSpacing(0);
    // The stretch takes the spare height below the rows, so a short list stays at the top.
    rowsLayout_->addStretch(1);
    tableCol->addWidget(transparentScrollArea(rows, QStringLiteral("customersRows")), 1);
    column->addWidget(table, 1);
    desktop_ = desktop;
    // The previous rows box belongs to the page being replaced and goes with it; clearing the
    // pointer keeps rebuildRows() from removing it a second time.
    rowsBox_ = nullptr;

    scaffold_ = new CustomScaffold({.desktopBody = desktop});
    layout()->addWidget(scaffold_);
    // Fills the new page from the list the controller already holds, so a language change causes
    // no new read.
    rebuildRows();
}

void CustomersScreen::rebuildRows() {
    if (!rowsLayout_) return;
    // The old rows are detached now and destroyed later, as a change may be reported while a
    // handler of one of them is still running.
    if (rowsBox_) {
        rowsBox_->hide();
        rowsBox_->setParent(nullptr);
        rowsBox_->deleteLater();
    }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("customersRowsBox"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The state itself is not looked at: during a reload, or after a failed one, the controller
    // still has its former list and that is drawn.
    for (const ClientModel& customer : cubit_->customers()) {
        RowTableParams row;
        row.leading = QVariant::fromValue(customer.id);
        row.cells = {RowTableItem{customer.name}, RowTableItem{customerValueOrDash(customer.phone)},
                     RowTableItem{customerValueOrDash(customer.address)},
                     RowTableItem{customerTypeLabel(customer.type)}};
        row.actions = QList<ActionTable>{ActionTable::show, ActionTable::edit, ActionTable::delete_};
        // The customer is captured by value, because a reload replaces the controller's list. The
        // copy is also what names the stored row when it is updated or deleted.
        row.onAction = [this, customer](ActionTable action) {
            if (action == ActionTable::show)
                openDetails(customer);
            else if (action == ActionTable::edit)
                openEditor(customer);
            else if (action == ActionTable::delete_)
                confirmDelete(customer);
        };
        auto* rowWidget = new RowTable(row);
        rowWidget->setObjectName(QStringLiteral("customerRow"));
        col->addWidget(rowWidget);
    }
    // Index 0 puts the box above the stretch added in rebuild().
    rowsLayout_->insertWidget(0, box);
    rowsBox_ = box;
}

QList<RowTable*> CustomersScreen::rows() const {
    if (!rowsBox_) return {};
    // Searches the current box only, so rows that are waiting to be destroyed are not returned.
    return rowsBox_->findChildren<RowTable*>(QStringLiteral("customerRow"));
}

void CustomersScreen::openAdd() {
    // The dialog's callback holds the controller weakly and so does not prolong its life. If the
    // controller is gone when the user saves, nothing is called.
    std::weak_ptr<CustomersCubit> weak = cubit_;
    AddCustomerDialog::show(this, [weak](const ClientModel& customer) {
        if (auto cubit = weak.lock()) detach(cubit->addCustomer(customer), kCustomersScreenSource);
    });
}

void CustomersScreen::openDetails(const ClientModel& customer) {
    CustomerDetailsDialog::show(this, customer, cubit_);
}

void CustomersScreen::openEditor(const ClientModel& customer) {
    CustomerDataEditor::show(this, customer, cubit_);
}

void CustomersScreen::confirmDelete(const ClientModel& customer) {
    std::weak_ptr<CustomersCubit> weak = cubit_;
    ConfirmDialogParams params;
    params.color = AppColors::danger;
    params.iconPath = QStringLiteral("assets/svg/delete_icon.svg");
    params.title = t.main.delete_ + QLatin1Char(' ') + customer.name;
    // The Arabic question mark in both languages.
    params.description = t.areYouSureYouWantToDelete + QLatin1Char(' ') + customer.name + QStringLiteral("؟");
    params.cancelText = t.cancel;
    // Keeps its own copy of the customer, since the row that opened the dialog may have been
    // rebuilt by the time the user confirms.
    params.onConfirm = [weak, customer] {
        if (auto cubit = weak.lock()) detach(cubit->deleteCustomer(customer), kCustomersScreenSource);
    };
    ConfirmDialog::show(this, params);
}

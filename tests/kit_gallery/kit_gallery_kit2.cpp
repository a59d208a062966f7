/*
 * Supplies a second batch of gallery pages and the PDF shown by the preview dialog.
 * kit2GalleryPages() pairs names with builders, which the gallery runs again on each rebuild, so a
 * builder makes new widgets every time. Elements that ask for data get it from fixed in-memory
 * sources: a customer search, a price type list and a price mode. Some pages show an element in
 * place and also offer a button that opens it as a real dialog or sheet.
 */
#include "kit_gallery/kit_gallery_kit2.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/available_devices.h"
#include "app/presentation/customers/widgets/add_customer_bottom_sheets.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/date_fields/custom_date_picker_field.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/dialogs/print_paper_dialog.h"
#include "app/core/widgets/drop_lists/custom_multi_drop_list.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/presentation/common/widgets/invoice_price_type_selector.h"
#include "app/core/widgets/kit_style.h"
#include "app/repository/price_mode_source.h"
#include "app/services/local/price_type_source.h"
#include "helper/async.h"

namespace {


// A white card around an element, as it would sit on a screen.
QWidget* card(QWidget* inner, std::optional<int> width = std::nullopt) {
    // width is an upper limit for the whole card, so the card can still shrink in a narrow window.
    // The margins count towards it: a limit of 520 leaves the element at most 520 - 32 = 488
    // pixels. Without a width the card has no limit of its own.
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("galleryCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#galleryCard { background: white; border-radius: 16px; }"));
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(16, 16, 16, 16);
    l->addWidget(inner);
    if (width) frame->setMaximumWidth(*width);
    return frame;
}

struct Customer {
    int id;
    QString name;
    bool operator==(const Customer&) const = default;
};

// The pick lists choose their starting customers by position in this list, so reordering it
// changes what they show. The ids must stay distinct, because itemKey identifies a customer by id.
const std::vector<Customer> kCustomers{{1, "Ali Hassan"}, {2, "Sara Ahmed"}, {3, "Omar Saleh"}, {4, "Huda Nasser"}};

// q is taken by value so that the coroutine keeps its own copy. An empty q is contained in every
// name and returns all four customers. Case is ignored and the match can be anywhere: "sa" finds
// Ali Hassan, Sara Ahmed and Omar Saleh, in list order.
QCoro::Task<std::vector<Customer>> searchCustomers(QString q) {
    std::vector<Customer> out;
    for (const Customer& c : kCustomers)
        if (c.name.contains(q, Qt::CaseInsensitive)) out.push_back(c);
    co_return out;
}

// Both pick lists share these settings and differ in limit and starting choice. Keep initial no
// longer than max; the callers pass one customer for a limit of 1 and two for a limit of 2, so
// both lists start out full.
CustomMultiSelectDropListParams<Customer> customerParams(std::optional<int> max, std::vector<Customer> initial) {
    return {.label = t.main.select,
            .maxSelection = max,
            .initialSelectedItems = std::move(initial),
            .itemLabel = [](const Customer& c) { return c.name; },
            .onChanged = {},
            .onSearch = searchCustomers,
            .itemKey = [](const Customer& c) { return QVariant(c.id); }};
}

QWidget* pickListsPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("CustomMultiSelectDropList, single choice")));
        col->addWidget(card(new CustomMultiSelectDropList<Customer>(customerParams(1, {kCustomers[0]})), 520));
        col->addWidget(galleryCaption(QStringLiteral("CustomMultiSelectDropList, chips, limit 2")));
        col->addWidget(
            card(new CustomMultiSelectDropList<Customer>(customerParams(2, {kCustomers[1], kCustomers[2]})), 520));
        col->addWidget(galleryCaption(QStringLiteral("CustomMultiDropList")));
        const QList<DropItem> branches{{QStringLiteral("Riyadh"), 1}, {QStringLiteral("Jeddah"), 2},
                                       {QStringLiteral("Dammam"), 3}};
        // Picks the first and third branch, so the selection has a gap in it. The list after this
        // one has the same items and no selection, which leaves it with its hint.
        col->addWidget(card(new CustomMultiDropList({.label = t.branch,
                                                     .items = branches,
                                                     .selectedItems = {branches[0], branches[2]},
                                                     .hint = t.allBranches}),
                            520));
        col->addWidget(card(new CustomMultiDropList({.label = t.branch, .items = branches, .hint = t.allBranches}), 520));
    });
}

QWidget* datesPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("CustomDatePickerField")));
        col->addWidget(card(new CustomDatePickerField({.label = t.fromDate,
                                                       .onDateSelected = {},
                                                       .initialDate = QDate(2024, 3, 5).startOfDay()}),
                            520));
        col->addWidget(galleryCaption(QStringLiteral("InvoicesFilterDialog")));
        const QList<BranchModel> branches{BranchModel{.id = 1, .name = QStringLiteral("Riyadh")},
                                          BranchModel{.id = 2, .name = QStringLiteral("Jeddah")}};
        // A partly filled filter: branch 2, which is Jeddah, and a start date are set, while no
        // end date is given.
        col->addWidget(card(new InvoicesFilterDialog({.branches = branches,
                                                      .selectedBranchId = 2,
                                                      .fromDate = QDate(2024, 3, 1).startOfDay()}),
                            420));
        // branches is captured by value because the click comes after the builder has returned.
        // The dialog opened here gets the branches alone, without the selection and date of the
        // one shown in place.
        auto* open = new PrimaryButton({.text = t.filter, .width = 200, .onTap = [branches] {
                                            detach(InvoicesFilterDialog::show({.branches = branches}),
                                                   QStringLiteral("Gallery"));
                                        }});
        col->addWidget(open);
    });
}

// Answers at once with two fixed price types, named in both languages so that the element has a
// text for either locale. The default is the second entry, which keeps it distinct from simply
// being first in the list.
struct GalleryPriceTypes : PriceTypeSource {
    QCoro::Task<QList<PriceTypeModel>> getAll() override {
        co_return QList<PriceTypeModel>{
            {.id = 1, .nameAr = QStringLiteral("تجزئة"), .nameEn = QStringLiteral("Retail"), .key = "retail"},
            {.id = 2,
             .nameAr = QStringLiteral("جملة"),
             .nameEn = QStringLiteral("Wholesale"),
             .key = "wholesale",
             .isDefault = true}};
    }
};

struct GalleryMode : PriceModeSource {
    PriceMode priceMode() const override { return PriceMode::variable; }
};

QWidget* priceTypesPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("InvoicePriceTypeSelector, default_price")));
        // The key passed in matches neither "retail" nor "wholesale", so the selector starts with
        // a key that its source doesn't list. The sources are shared pointers made on the spot,
        // and the page keeps no handle to them.
        col->addWidget(card(new InvoicePriceTypeSelector({.priceTypeKey = QStringLiteral("default_price")},
                                                         std::make_shared<GalleryPriceTypes>(),
                                                         std::make_shared<GalleryMode>()),
                            520));
    });
}

QWidget* printDialogsPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("SelectInvoicePrintPaperDialog")));
        col->addWidget(card(new SelectInvoicePrintPaperDialog, 420));
        col->addWidget(galleryCaption(QStringLiteral("PdfPreviewDialog, print, download and share")));
        auto* preview = new PdfPreviewDialog({.bytes = galleryPdf(3),
                                              .name = QStringLiteral("invoice_CI-7-42"),
                                              .showPrintButton = true,
                                              .showShareButton = true});
        // The page's spare height goes to its closing stretch, so the preview is given a fixed
        // height to show its pages in.
        preview->setFixedHeight(640);
        col->addWidget(card(preview, 860));
        // The row has no parent until addLayout() below, which also hands its buttons to the page.
        // The second button makes its PDF at the click, so nothing has to be kept for it.
        auto* row = new QHBoxLayout;
        row->addWidget(new PrimaryButton({.text = t.print, .width = 200, .onTap = [] {
                                              detach(SelectInvoicePrintPaperDialog::show(), QStringLiteral("Gallery"));
                                          }}));
        row->addWidget(new PrimaryButton({.text = t.download, .width = 200, .onTap = [] {
                                              detach(PdfPreviewDialog::show(QStringLiteral("invoice_CI-7-42"),
                                                                            galleryPdf(3), true, true),
                                                     QStringLiteral("Gallery"));
                                          }}));
        row->addStretch(1);
        col->addLayout(row);
    });
}

QWidget* devicesPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        const QList<DeviceEntry> devices{{{"name", "Main cashier"}, {"ip", "127.0.0.2"}},
                                         {{"name", "Kitchen"}, {"ip", "127.0.0.3"}}};
        col->addWidget(galleryCaption(QStringLiteral("AvailableDevices")));
        // The three lists cover devices with one chosen, devices while scanning, and no devices at
        // all. The minimum heights keep room for each state, even when there is little or nothing
        // to list.
        auto* list = new AvailableDevices({.devices = devices});
        list->setMinimumHeight(300);
        list->choose(1);
        col->addWidget(list);
        col->addWidget(galleryCaption(QStringLiteral("AvailableDevices, scanning / empty")));
        auto* scanning = new AvailableDevices({.devices = devices, .isScanning = true});
        scanning->setMinimumHeight(160);
        col->addWidget(scanning);
        auto* empty = new AvailableDevices({});
        empty->setMinimumHeight(160);
        col->addWidget(empty);
    });
}

QWidget* bottomSheetPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("AddCustomerBottomSheets")));
        col->addWidget(card(new AddCustomerBottomSheets({}), 520));
        col->addWidget(new PrimaryButton({.text = t.addCustomer, .width = 200, .onTap = [] {
                                              AddCustomerBottomSheets::show({});
                                          }}));
    });
}

}  // namespace

// Draws a small PDF in memory with a border and a "page x of y" line on each page, so a viewer
// shows which page it is on. A count of 0 skips the loop and leaves one blank page.
QByteArray galleryPdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Makes one drawing unit one point, so the 515 by 760 border fits an A4 page of about 595 by
    // 842. Page size and resolution are set before the painter starts, as it begins the first page
    // with them.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Cairo"));
    font.setPixelSize(24);
    painter.setFont(font);
    for (int i = 0; i < pages; ++i) {
        // The painter has already opened page one, so a new page is started from the second round
        // on: three pages take two calls. Calling it every time would put a blank page in front.
        if (i > 0) writer.newPage();
        painter.drawRect(40, 40, 515, 760);
        painter.drawText(60, 90, QStringLiteral("invoice_CI-7-42 — page %1 of %2").arg(i + 1).arg(pages));
    }
    // Ending the painter writes the closing part of the PDF into the buffer. It has to happen
    // before bytes is returned, or the caller could get an unfinished document.
    painter.end();
    return bytes;
}

// KitGallery::pages() appends this list to its own, so the order here is the order of the tabs
// after the first batch.
QList<KitGallery::Page> kit2GalleryPages() {
    return {{QStringLiteral("pick_lists"), pickListsPage},   {QStringLiteral("dates"), datesPage},
            {QStringLiteral("price_types"), priceTypesPage}, {QStringLiteral("print_dialogs"), printDialogsPage},
            {QStringLiteral("devices"), devicesPage},        {QStringLiteral("bottom_sheet"), bottomSheetPage}};
}

/*
 * Checks the frames around a page: the scaffold with its app bar, drawer and floating button, the
 * headers with their back arrows, the search bar, and the action and support buttons. Most tests
 * set a window size or state, put the widget on the test window, tap it, and compare fonts,
 * geometry and single pixels with fixed values. Navigation is checked by what remains on the
 * navigator's or shell's stack after a tap. The support test swaps services in the global registry
 * for fakes, which must be in place before a button uses them and are cleared when the fakes go
 * out of scope.
 */
#include <QLabel>
#include <QUrlQuery>
#include <QLineEdit>

#include "app/core/theme/app_colors.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/error_support_actions.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/device_config_source.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "platform/url_opener.h"
#include "app/core/utils/provider.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/open_screen.h"
#include "app/navigation/ui/navigator.h"
#include "kit_test_support.h"

namespace {
using kit::KitTest;
using kit::labelColor;

// Keeps the URLs in order instead of opening them, and reports success so that the calling code
// carries on as if a link had opened.
class RecordingUrlOpener : public UrlOpener {
public:
    QCoro::Task<bool> open(QUrl url) override {
        opened.push_back(url);
        co_return true;
    }
    std::vector<QUrl> opened;
};

// Supplies an empty snapshot, so a support report can be built without reading a real device
// configuration.
class NoDeviceConfig : public DeviceConfigSource {
public:
    DeviceConfigSnapshot deviceConfig() const override { return {}; }
};

// A support phone set and the links opened into a recorder.
struct SupportChatFakes {
    // Starts from the default settings and changes only the support phone. The opener member is
    // initialised before this body runs, so it is ready to be registered here.
    SupportChatFakes() {
        AppSettings::Values values = AppSettings::defaults();
        values.supportPhone = QStringLiteral("966500000000");
        getIt().replaceInstance(std::make_shared<AppSettings>(values));
        getIt().replaceInstance<UrlOpener>(opener);
        getIt().replaceInstance<DeviceConfigSource>(std::make_shared<NoDeviceConfig>());
        setAppInfo(AppInfo{QStringLiteral("1.0.0"), QStringLiteral("1")});
    }
    // The registry and app info are global, so both are cleared here; otherwise later tests would
    // find these fakes still in place.
    ~SupportChatFakes() {
        getIt().reset();
        setAppInfo(std::nullopt);
    }
    // Shared with the registry, so the test can read the links recorded by the same object that
    // the support button calls.
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
};

QLabel* bodyLabel(const char* text) { return new PlainLabel(QString::fromUtf8(text)); }

// One row of the table below: the three flags say which bodies are supplied, shown is the text
// expected on screen, and mobileFrame says whether the bar, drawer and floating button are all
// expected.
struct ScaffoldCase {
    QSize window;
    bool desktop, mobile, body;
    QString shown;
    bool mobileFrame;
};
class ScaffoldBodies : public KitTest, public ::testing::WithParamInterface<ScaffoldCase> {};

TEST_P(ScaffoldBodies, PicksTheBodyForTheWindow) {
    const auto& c = GetParam();
    // The window is sized before the scaffold is built, so this covers the first choice of body;
    // changing size afterwards is tested separately.
    resizeWindow(c.window);
    auto* s = put(new CustomScaffold({.mobileBody = c.mobile ? bodyLabel("mobile") : nullptr,
                                      .desktopBody = c.desktop ? bodyLabel("desktop") : nullptr,
                                      .body = c.body ? bodyLabel("body") : nullptr,
                                      .appBar = new CustomAppBar(QStringLiteral("Title")),
                                      .drawer = bodyLabel("drawer"),
                                      .floatingButton = new PrimaryButton({.text = "+", .width = 56})}));
    // The messages for a missing layout are labels too, so the same cast serves both real bodies
    // and fallbacks.
    auto* shown = qobject_cast<QLabel*>(s->currentBody());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), c.shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(s->barShown(), c.mobileFrame);
    EXPECT_EQ(s->drawerPresent(), c.mobileFrame);
    EXPECT_EQ(s->floatingButtonShown(), c.mobileFrame);
}

// Body and frame switch at different widths: 1300 x 800 still shows the desktop body but already
// has the mobile frame, while 1280 x 800 has both mobile. A missing layout gives its message even
// when another layout's body was supplied, whereas a plain body is used in the 800 x 1280 window
// without one.
INSTANTIATE_TEST_SUITE_P(
    Windows, ScaffoldBodies,
    ::testing::Values(ScaffoldCase{{1920, 1080}, true, true, false, "desktop", false},
                      ScaffoldCase{{1300, 800}, true, true, false, "desktop", true},
                      ScaffoldCase{{1280, 800}, true, true, false, "mobile", true},
                      ScaffoldCase{{800, 1280}, true, true, false, "Tablet version not implemented yet", false},
                      ScaffoldCase{{800, 1280}, false, false, true, "body", false},
                      ScaffoldCase{{1920, 1080}, false, true, false, "Desktop version not implemented yet", false},
                      ScaffoldCase{{400, 800}, true, false, false, "Mobile version not implemented yet", true}));

TEST_F(KitTest, ScaffoldSwapsTheBackgroundInTheResizeThatShowsTheBar) {
    resizeWindow({1366, 768});
    auto* s = put(new CustomScaffold({.body = bodyLabel("body"), .appBar = new CustomAppBar(QStringLiteral("T"))}));
    EXPECT_EQ(s->backgroundPicture(), "assets/png/Bg-Desktop.png");
    EXPECT_FALSE(s->barShown());
    // The checks follow without a settle(), so picture and bar have to change together. The body
    // area then starts at 50, the height of the app bar.
    resizeWindow({1280, 768});
    EXPECT_EQ(s->backgroundPicture(), "assets/png/Bg-Mobile.png");
    EXPECT_TRUE(s->barShown());
    EXPECT_EQ(s->bodyArea().top(), 50);
    EXPECT_TRUE(QFile::exists(assetResource(s->backgroundPicture())));

    // A given colour replaces the picture altogether, so the path is empty and a pixel in the
    // bottom left corner has the plain colour.
    auto* coloured = put(new CustomScaffold({.body = bodyLabel("body"), .backgroundColor = AppColors::bg}));
    EXPECT_TRUE(coloured->backgroundPicture().isEmpty());
    EXPECT_EQ(rgb(coloured, {2, coloured->height() - 2}), AppColors::bg.rgb());
}

TEST_F(KitTest, DrawerOpensOverThePageAndClosesOnATapOutside) {
    resizeWindow({400, 800});
    auto* drawer = bodyLabel("drawer");
    auto* s = put(new CustomScaffold({.body = bodyLabel("body"), .drawer = drawer}));
    s->openDrawer();
    settle();
    EXPECT_TRUE(drawer->isVisible());
    // The tap lands 5 px from the right edge, on the part of the scrim that the open drawer leaves
    // uncovered.
    tap(s->findChild<QWidget*>(QStringLiteral("drawerScrim")), {s->width() - 5, 400});
    EXPECT_FALSE(s->drawerOpen());
    EXPECT_FALSE(drawer->isVisible());
}

TEST_F(KitTest, AppBarsAndTheBackArrow) {
    QWidget window;
    window.resize(400, 800);
    auto* nav = new Navigator([](const PageRoute& r) -> QWidget* {
        if (r.name == "B") return new CustomAppBar(QStringLiteral("Second"));
        return new PlainLabel(r.name);
    }, &window);
    // The pushes are detached so the test can go on without awaiting them. A goes first, to leave
    // a page underneath when B is popped.
    detach(nav->push(PageRoute{"A", nullptr, {}, {}}), "test");
    detach(nav->push(PageRoute{"B", nullptr, {}, {}}), "test");
    window.show();
    settle();
    // The cast gives null unless B is on top, so the ASSERT_TRUE also confirms the order of the
    // pushes.
    auto* bar = qobject_cast<CustomAppBar*>(nav->topPage());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->height(), 50);
    EXPECT_EQ(bar->title()->font().pixelSize(), 14);
    EXPECT_EQ(bar->title()->font().weight(), QFont::Bold);
    EXPECT_EQ(labelColor(bar->title()).rgba(), AppColors::primary.rgba());
    ASSERT_TRUE(bar->backArrow());
    EXPECT_EQ(bar->backArrow()->size(), QSize(24, 24));
    EXPECT_EQ(bar->grab().toImage().pixelColor(bar->width() - 3, 3).rgb(), rgb(0xFFFFFFFF));
    // The bar was given no callback, so its arrow has to find the navigator itself; popping B
    // leaves only A.
    tap(bar->backArrow());
    EXPECT_EQ(nav->pageCount(), 1);

    // With the second argument false no arrow is created at all, so backArrow() is null and must
    // be checked before use.
    CustomAppBar noBack(QStringLiteral("T"), false);
    EXPECT_EQ(noBack.backArrow(), nullptr);
    EXPECT_EQ(NoAppBar().height(), 0);
}

TEST_F(KitTest, HeaderBackPopsTheShellStackOnly) {
    auto shell = std::make_shared<MainDesktopCubit>();
    shell->setNewScreen(ScreenDesc::of(ScreenKind::products));
    // Two screens are set so that a single step back leaves exactly one; popping too much would
    // show up in the count.
    shell->setNewScreen(ScreenDesc::of(ScreenKind::salesInvoices));
    auto* page = new QWidget;
    provide<MainDesktopCubit>(page, shell);
    auto* col = new QVBoxLayout(page);
    // The header has no parent yet when it is wrapped, and comes under the page that provides the
    // shell only with addWidget below. The shell therefore has to be looked up later than this
    // call.
    auto* header = withShellBack(new MainScreenDesktopHeader({.title = QStringLiteral("Sales"), .showBack = true}));
    auto* noBack = new MainScreenDesktopHeader({.title = QStringLiteral("Sales"), .showBack = false});
    col->addWidget(header);
    col->addWidget(noBack);
    put(page);
    tap(header->backArrow());
    EXPECT_EQ(shell->screens().size(), 1);
    EXPECT_EQ(noBack->backArrow(), nullptr);
    EXPECT_EQ(labelColor(header->title()).rgba(), AppColors::primary.rgba());
    EXPECT_EQ(header->title()->font().pixelSize(), 24);
    // Without a shell above it, nothing happens.
    auto* alone = put(withShellBack(new MainScreenDesktopHeader({.title = QStringLiteral("x")})));
    tap(alone->backArrow());
}

TEST_F(KitTest, FilterButtonColoursFollowTheFilterState) {
    int filters = 0;
    TextController search;
    auto* bar = put(new SearchBarMainScreenDesktop(
        {.hint = QStringLiteral("Search"), .controller = &search, .showFilter = true, .onFilter = [&] { ++filters; },
         .isFilterActive = true}));
    PrimaryButton* b = bar->filterButton();
    EXPECT_EQ(b->size(), QSize(127, 48));
    EXPECT_EQ(b->label()->text(), "Filter");
    // The point 4 px in from the left at half the 48 px height lies on the button's fill, clear of
    // icon and text; the later point at y 0 lies on its border.
    EXPECT_EQ(rgb(b, {4, 24}), rgb(0xFF122E3E));
    EXPECT_EQ(labelColor(b->label()).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(b->leadingIconLabel()->tint()->rgba(), 0xFFFFFFFFu);
    // The same button is recoloured in place, so fill, border, text and icon tint must all change
    // together.
    bar->setFilterActive(false);
    settle();
    EXPECT_EQ(rgb(b, {4, 24}), rgb(0xFFFFFFFF));
    EXPECT_EQ(rgb(b, {b->width() / 2, 0}), rgb(0xFFC1C2C3));
    EXPECT_EQ(labelColor(b->label()).rgba(), 0xFF5A5D61u);
    EXPECT_EQ(b->leadingIconLabel()->tint()->rgba(), 0xFF5A5D61u);
    tap(b);
    EXPECT_EQ(filters, 1);
    // Neither a controller nor an onFilter is given here: the tap must do nothing harmful, and the
    // field must keep typed text by itself.
    auto* inert = put(new SearchBarMainScreenDesktop({.hint = QStringLiteral("Search"), .showFilter = true}));
    tap(inert->filterButton());
    kit::typeText(inert->field()->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(inert->field()->text(), "x");
}

TEST_F(KitTest, OverviewAndMobileActionButtons) {
    // A whole price is shown without decimals, while one with a fraction is filled up to two
    // places: 20 stays 20, but 20.5 becomes 20.50.
    auto* whole = put(new OverviewItem({.label = QStringLiteral("Total"), .value = QStringLiteral("20"),
                                        .iconPath = QStringLiteral("assets/svg/bill_icon.svg"), .isPrice = true}));
    EXPECT_EQ(qobject_cast<PriceWithMoneyLogo*>(whole->valueWidget())->amountLabel()->text(), "20");
    auto* part = put(new OverviewItem({.label = QStringLiteral("Total"), .value = QStringLiteral("20.5"),
                                       .iconPath = QStringLiteral("assets/svg/bill_icon.svg"), .isPrice = true}));
    EXPECT_EQ(qobject_cast<PriceWithMoneyLogo*>(part->valueWidget())->amountLabel()->text(), "20.50");

    auto* buttons = put(new MobileInvoiceActionButtons({.primaryText = QStringLiteral("Print"),
                                                        .primaryIcon = QStringLiteral("assets/svg/printer_icon.svg"),
                                                        .secondaryText = QStringLiteral("Share"),
                                                        .secondaryIcon = QStringLiteral("assets/svg/share_icon.svg")}));
    EXPECT_EQ(buttons->primary()->height(), 48);
    EXPECT_EQ(buttons->secondary()->height(), 48);
    // QRect::bottom() is the last row inside the rectangle, hence the extra - 1. With the first
    // button at 0 and 48 high, bottom is 47, and a second button at 60 gives 60 - 47 - 1 = 12.
    EXPECT_EQ(buttons->secondary()->y() - buttons->primary()->geometry().bottom() - 1, 12);
    EXPECT_EQ(rgb(buttons->primary(), {4, 24}), rgb(0xFF122E3E));
    EXPECT_EQ(rgb(buttons->secondary(), {4, 24}), rgb(0xFFFFFFFF));
    EXPECT_EQ(rgb(buttons->secondary(), {buttons->secondary()->width() / 2, 0}), rgb(0xFF122E3E));
}

TEST_F(KitTest, ErrorSupportActions) {
    int retries = 0;
    // Created before the widget, so the settings and the recording opener are registered by the
    // time the support button is tapped.
    SupportChatFakes fakes;
    auto* actions = put(new ErrorSupportActions({}, QStringLiteral("Loading data"), [&] { ++retries; }));
    PrimaryButton* retry = actions->retryButton();
    PrimaryButton* support = actions->supportButton();
    EXPECT_EQ(retry->height(), 48);
    EXPECT_EQ(support->height(), 48);
    EXPECT_EQ(retry->width(), actions->width());
    EXPECT_EQ(support->y() - retry->geometry().bottom() - 1, 12);
    EXPECT_EQ(retry->label()->text(), "Try again");
    EXPECT_EQ(support->label()->text(), "Send problem to support");
    tap(retry);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(labelColor(support->label()).rgba(), 0xFF10B981u);
    EXPECT_EQ(support->leadingIconLabel()->tint()->rgba(), 0xFF10B981u);
    EXPECT_EQ(support->leadingIconLabel()->iconPath(), "assets/svg/whatsapp.svg");
    // 8 % of the green over the white window.
    const QColor fill = pixel(support, {4, 24});
    // Red works out as 255 - 239 * 0.08 = 235.88 and green as 255 - 70 * 0.08 = 249.4; the
    // tolerance of 2 allows for rounding when the colours are blended.
    EXPECT_NEAR(fill.red(), 255 - (255 - 0x10) * 0.08, 2);
    EXPECT_NEAR(fill.green(), 255 - (255 - 0xB9) * 0.08, 2);
    tap(support);
    // The link is opened asynchronously after the tap, so the test waits for the recorder before
    // reading its first entry.
    ASSERT_TRUE(test::waitUntil([&] { return !fakes.opener->opened.empty(); }));
    // Full decoding turns the percent-encoded message back into plain text, so the Arabic headings
    // can be compared directly.
    const QString report = QUrlQuery(fakes.opener->opened[0]).queryItemValue(
        QStringLiteral("text"), QUrl::FullyDecoded);
    EXPECT_TRUE(report.contains(QStringLiteral("الشاشة: Loading data"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("تفاصيل المشكلة:")));  // empty error text

    auto* withError = put(new ErrorSupportActions(QStringLiteral("disk full"), QStringLiteral("Sync"), [] {}));
    tap(withError->supportButton());
    // The recorder still holds the first link, so the second report has arrived only when the size
    // is 2, and it sits at index 1.
    ASSERT_TRUE(test::waitUntil([&] { return fakes.opener->opened.size() == 2; }));
    const QString second = QUrlQuery(fakes.opener->opened[1]).queryItemValue(
        QStringLiteral("text"), QUrl::FullyDecoded);
    // Now that there is an error text, its heading appears with the text on the following line.
    EXPECT_TRUE(second.contains(QStringLiteral("تفاصيل المشكلة:\ndisk full"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("الشاشة: Sync")));
}

}  // namespace

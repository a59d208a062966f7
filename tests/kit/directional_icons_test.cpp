#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "kit_test_support.h"

namespace {
using kit::KitTest;

enum class Glyph { arrow, chevron };
enum class Points { left, right, unknown };
std::ostream& operator<<(std::ostream& out, Points p) {
    return out << (p == Points::left ? "left" : p == Points::right ? "right" : "unknown");
}

// Which way a drawn arrow or chevron points, read from the pixels. Away from
// the middle line there is only the head: an arrow's head sits at its tip's
// end, a chevron's arms open away from its tip.
Points pointing(const QImage& image, Glyph glyph) {
    const auto ink = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.alpha() > 128 && c.lightness() < 128;
    };
    int minX = image.width(), maxX = -1, minY = image.height(), maxY = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    if (maxX < 0) return Points::unknown;
    const double midX = (minX + maxX) / 2.0, midY = (minY + maxY) / 2.0;
    const double band = (maxY - minY) / 4.0;
    double sum = 0;
    int count = 0;
    for (int y = minY; y <= maxY; ++y) {
        if (std::abs(y - midY) <= band) continue;
        for (int x = minX; x <= maxX; ++x)
            if (ink(x, y)) sum += x, ++count;
    }
    if (count == 0) return Points::unknown;
    const bool headLeft = sum / count < midX;
    return (glyph == Glyph::arrow) == headLeft ? Points::left : Points::right;
}

Points pointing(QWidget* w, Glyph glyph) {
    return pointing(w->grab().toImage(), glyph);
}

class DirectionalIcons : public KitTest {
protected:
    void setLocale(AppLocale locale) {
        test::await(LocaleSettings::setLocale(locale));
        settle();
    }
};

// The back arrows point the way back in the reading direction: left in
// English, right in Arabic, also after the language changes under them.
TEST_F(DirectionalIcons, BackArrowsPointBackInTheReadingDirection) {
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* header = new MainScreenDesktopHeader({.title = QStringLiteral("Sales")});
    auto* bar = new CustomAppBar(QStringLiteral("Sales"));
    col->addWidget(header);
    col->addWidget(bar);
    put(page);
    const struct {
        AppLocale locale;
        Points expected;
    } cases[] = {{AppLocale::en, Points::left},
                 {AppLocale::ar, Points::right},
                 {AppLocale::en, Points::left}};
    for (const auto& c : cases) {
        setLocale(c.locale);
        SCOPED_TRACE(languageCode(c.locale).toStdString());
        ASSERT_EQ(page->layoutDirection(),
                  c.locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(pointing(header->backArrow(), Glyph::arrow), c.expected);
        EXPECT_EQ(pointing(bar->backArrow(), Glyph::arrow), c.expected);
        EXPECT_EQ(bar->backArrow()->mirrored(), c.locale == AppLocale::ar);
    }
}

// A back arrow made while the interface is already Arabic starts mirrored.
TEST_F(DirectionalIcons, ABackArrowBuiltInArabicPointsRight) {
    setLocale(AppLocale::ar);
    auto* bar = put(new CustomAppBar(QStringLiteral("Sales")));
    EXPECT_EQ(pointing(bar->backArrow(), Glyph::arrow), Points::right);
}

// The page bar is laid out right to left in both languages, so "previous"
// points right and "next" left; in a left-to-right row they swap.
TEST_F(DirectionalIcons, PaginationChevronsFollowTheRowsDirection) {
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        setLocale(locale);
        SCOPED_TRACE(languageCode(locale).toStdString());
        auto* p = put(new CustomPagination({.currentPage = 2, .totalPages = 3, .totalItems = 30}));
        EXPECT_EQ(pointing(p->previous(), Glyph::chevron), Points::right);
        EXPECT_EQ(pointing(p->next(), Glyph::chevron), Points::left);
        p->setLayoutDirection(Qt::LeftToRight);
        settle();
        EXPECT_EQ(pointing(p->previous(), Glyph::chevron), Points::left);
        EXPECT_EQ(pointing(p->next(), Glyph::chevron), Points::right);
        // The previous arrow stays at the far end of the page numbers.
        const auto at = [p](QWidget* w) { return w->mapTo(p, QPoint(0, 0)).x(); };
        EXPECT_LT(at(p->previous()), at(p->next()));
    }
}

}  // namespace

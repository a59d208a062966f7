/*
 * Turns SVG assets into pixmaps of a given size, colour and pixel ratio, and shows them in a
 * label. tintedSvg() does the drawing; the variants that keep light parts, mirror the picture or
 * wrap it in a QIcon start from its result. Two static caches, one for plain tinting and one for
 * light parts, last as long as the program and are never trimmed. SvgLabel holds the choices and
 * renders again after each change to them.
 */
#include "app/core/widgets/svg_icon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

QString assetResource(const QString& assetPath) {
    // Six characters are dropped, so the slash stays: "assets/svg/x.svg" becomes ":/svg/x.svg".
    // Other paths pass unchanged.
    if (assetPath.startsWith(QLatin1String("assets/"))) return QLatin1Char(':') + assetPath.mid(6);
    return assetPath;
}

QSize svgSizeForHeight(const QString& assetPath, int height) {
    // No icon: a square place, without asking the renderer to open nothing.
    if (assetPath.isEmpty()) return {height, height};
    QSvgRenderer renderer(assetResource(assetPath));
    const QSize natural = renderer.defaultSize();
    if (!natural.isValid() || natural.height() == 0) return {height, height};
    // A 40 x 20 asset asked for at height 15 gives 30 x 15. An asset without a usable size falls
    // back to a square above.
    return {qRound(double(natural.width()) * height / natural.height()), height};
}

namespace {
// One cache key per picture, size, tint and pixel ratio.
QString svgCacheKey(const QString& assetPath, QSize size, std::optional<QColor> tint, qreal pixelRatio) {
    return QStringLiteral("%1|%2x%3|%4|%5")
        .arg(assetPath)
        .arg(size.width())
        .arg(size.height())
        .arg(tint ? QString::number(tint->rgba(), 16) : QStringLiteral("-"))
        .arg(pixelRatio);
}
}  // namespace

QPixmap tintedSvg(const QString& assetPath, QSize size, std::optional<QColor> tint, qreal pixelRatio) {
    // Resolved before the key is built, so a call with the default 0 shares its entry with one
    // that names the same ratio.
    if (pixelRatio <= 0) pixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    static QHash<QString, QPixmap> cache;
    const QString key = svgCacheKey(assetPath, size, tint, pixelRatio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;

    // Drawn in device pixels: a 24 px icon at ratio 2 is a 48 px picture. The ratio is set only
    // after painting, or the painter would scale the drawing a second time.
    QPixmap pixmap(size * pixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        if (!assetPath.isEmpty()) {
            QSvgRenderer renderer(assetResource(assetPath));
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
        }
        if (tint) {
            // Source-in keeps the alpha already drawn and replaces the colour, so the tint must
            // come after the SVG.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(pixmap.rect(), *tint);
        }
    }
    pixmap.setDevicePixelRatio(pixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QPixmap tintedSvgKeepingLightParts(const QString& assetPath, QSize size, QColor tint,
                                   qreal pixelRatio) {
    if (pixelRatio <= 0) pixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    // A cache of its own: the keys have the same form as in tintedSvg(), and a shared one would
    // mix up the two kinds of picture.
    static QHash<QString, QPixmap> cache;
    const QString key = svgCacheKey(assetPath, size, tint, pixelRatio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;

    QImage image = tintedSvg(assetPath, size, std::nullopt, pixelRatio)
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32);
    // The darkest opaque ink is the tint; white stays white.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 128) darkest = std::min(darkest, qGray(line[x]));
    }
    // With a darkest grey of 55 the span is 200, and a pixel of grey 155 gets light 0.5, halfway
    // between tint and white. The lower bound of 1 avoids a division by zero when all ink is
    // white; such a picture takes the full tint.
    const double span = std::max(1, 255 - darkest);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) == 0) continue;
            // Clamping matters for faint pixels: they were left out of the search for the darkest
            // ink and may be darker than it.
            const double light = std::clamp((qGray(px) - darkest) / span, 0.0, 1.0);
            auto mix = [light](int ink) { return int(std::lround(ink + (255 - ink) * light)); };
            line[x] = qRgba(mix(tint.red()), mix(tint.green()), mix(tint.blue()), qAlpha(px));
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(pixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon tintedSvgIcon(const QString& assetPath, QSize size, std::optional<QColor> tint) {
    QIcon icon;
    const QPixmap pm = tintedSvg(assetPath, size, tint);
    icon.addPixmap(pm, QIcon::Normal);
    icon.addPixmap(pm, QIcon::Disabled);
    return icon;
}

QPixmap directionalSvg(const QString& assetPath, QSize size, std::optional<QColor> tint,
                       Qt::LayoutDirection direction, Qt::LayoutDirection drawnFor) {
    const QPixmap drawn = tintedSvg(assetPath, size, tint);
    if (direction == drawnFor) return drawn;
    // The mirrored copy is made anew on each call; only the unmirrored picture comes from the
    // cache. Its pixel ratio is set again to keep the logical size.
    QPixmap mirrored = QPixmap::fromImage(drawn.toImage().mirrored(true, false));
    mirrored.setDevicePixelRatio(drawn.devicePixelRatio());
    return mirrored;
}

SvgLabel::SvgLabel(const QString& assetPath, QSize size, std::optional<QColor> tint, QWidget* parent)
    : PlainLabel(parent), size_(size) {
    setFixedSize(size);
    // Mouse events pass through to the widget beneath, so an icon inside a tap area does not
    // swallow the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setIcon(assetPath, tint);
}

void SvgLabel::setIcon(const QString& assetPath, std::optional<QColor> tint) {
    path_ = assetPath;
    tint_ = tint;
    setProperty("iconPath", assetPath);
    // An invalid QVariant removes the dynamic property, so an untinted label has no "iconColor" at
    // all.
    setProperty("iconColor", tint ? QVariant(*tint) : QVariant());
    render();
}

void SvgLabel::setDirectional(Qt::LayoutDirection drawnFor) {
    drawnFor_ = drawnFor;
    render();
}

void SvgLabel::setKeepLightParts(bool keep) {
    keepLight_ = keep;
    render();
}

void SvgLabel::render() {
    // Keeping light parts needs a tint and gives way to a direction: once drawnFor_ is set, the
    // label takes the directional path and the whole shape is tinted.
    if (keepLight_ && tint_ && !drawnFor_) {
        setPixmap(tintedSvgKeepingLightParts(path_, size_, *tint_));
        return;
    }
    setPixmap(drawnFor_ ? directionalSvg(path_, size_, tint_, layoutDirection(), *drawnFor_)
                        : tintedSvg(path_, size_, tint_));
}

void SvgLabel::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LayoutDirectionChange && drawnFor_) render();
    QLabel::changeEvent(e);
}

#include "app/core/widgets/svg_icon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

QString assetResource(const QString& assetPath) {
    if (assetPath.startsWith(QLatin1String("assets/"))) return QLatin1Char(':') + assetPath.mid(6);
    return assetPath;
}

QSize svgSizeForHeight(const QString& assetPath, int height) {
    // No icon: a square place, without asking the renderer to open nothing.
    if (assetPath.isEmpty()) return {height, height};
    QSvgRenderer renderer(assetResource(assetPath));
    const QSize natural = renderer.defaultSize();
    if (!natural.isValid() || natural.height() == 0) return {height, height};
    return {qRound(double(natural.width()) * height / natural.height()), height};
}

QPixmap tintedSvg(const QString& assetPath, QSize size, std::optional<QColor> tint, qreal pixelRatio) {
    if (pixelRatio <= 0) pixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(assetPath)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(tint ? QString::number(tint->rgba(), 16) : QStringLiteral("-"))
                            .arg(pixelRatio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;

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
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(pixmap.rect(), *tint);
        }
    }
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
    QPixmap mirrored = QPixmap::fromImage(drawn.toImage().mirrored(true, false));
    mirrored.setDevicePixelRatio(drawn.devicePixelRatio());
    return mirrored;
}

SvgLabel::SvgLabel(const QString& assetPath, QSize size, std::optional<QColor> tint, QWidget* parent)
    : QLabel(parent), size_(size) {
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setIcon(assetPath, tint);
}

void SvgLabel::setIcon(const QString& assetPath, std::optional<QColor> tint) {
    path_ = assetPath;
    tint_ = tint;
    setProperty("iconPath", assetPath);
    setProperty("iconColor", tint ? QVariant(*tint) : QVariant());
    render();
}

void SvgLabel::setDirectional(Qt::LayoutDirection drawnFor) {
    drawnFor_ = drawnFor;
    render();
}

void SvgLabel::render() {
    setPixmap(drawnFor_ ? directionalSvg(path_, size_, tint_, layoutDirection(), *drawnFor_)
                        : tintedSvg(path_, size_, tint_));
}

void SvgLabel::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LayoutDirectionChange && drawnFor_) render();
    QLabel::changeEvent(e);
}

#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <optional>

#include "app/core/widgets/plain_text.h"

// The one way icons are drawn: the SVG asset ("assets/svg/x.svg") rendered at
// the size and pixel ratio, then filled with the tint over its own shape
// (source-in). Results are cached by path, size, colour and pixel ratio.
QPixmap tintedSvg(const QString& assetPath, QSize size, std::optional<QColor> tint = std::nullopt,
                  qreal pixelRatio = 0);
// As tintedSvg, but only the asset's ink takes the tint: its light parts
// (the hands drawn white inside a filled clock) stay light, each pixel
// shaded between the tint and white by its own lightness.
QPixmap tintedSvgKeepingLightParts(const QString& assetPath, QSize size, QColor tint,
                                   qreal pixelRatio = 0);
// The size of the asset scaled to the given height, aspect kept.
QSize svgSizeForHeight(const QString& assetPath, int height);
QIcon tintedSvgIcon(const QString& assetPath, QSize size, std::optional<QColor> tint = std::nullopt);
// An icon that points along the reading direction (a back arrow, a next or
// previous chevron): the asset is drawn for `drawnFor` and comes out
// mirrored for the other direction.
QPixmap directionalSvg(const QString& assetPath, QSize size, std::optional<QColor> tint,
                       Qt::LayoutDirection direction, Qt::LayoutDirection drawnFor);
// The resource path the asset is embedded under.
QString assetResource(const QString& assetPath);

// A label showing one tinted icon; it keeps the asset path in the property
// "iconPath" and the tint in "iconColor".
class SvgLabel : public PlainLabel {
    Q_OBJECT
public:
    SvgLabel(const QString& assetPath, QSize size, std::optional<QColor> tint = std::nullopt,
             QWidget* parent = nullptr);
    void setIcon(const QString& assetPath, std::optional<QColor> tint);
    void setTint(std::optional<QColor> tint) { setIcon(path_, tint); }
    // Makes the icon directional: drawn for `drawnFor`, mirrored whenever the
    // label's layout direction is the other one.
    void setDirectional(Qt::LayoutDirection drawnFor);
    // Tints the ink only and keeps the asset's light parts (filled icons
    // with details drawn in white).
    void setKeepLightParts(bool keep);
    QString iconPath() const { return path_; }
    std::optional<QColor> tint() const { return tint_; }
    bool mirrored() const { return drawnFor_ && layoutDirection() != *drawnFor_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void render();
    QString path_;
    QSize size_;
    std::optional<QColor> tint_;
    std::optional<Qt::LayoutDirection> drawnFor_;
    bool keepLight_ = false;
};

#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <optional>

// The one way icons are drawn: the SVG asset ("assets/svg/x.svg") rendered at
// the size and pixel ratio, then filled with the tint over its own shape
// (source-in). Results are cached by path, size, colour and pixel ratio.
QPixmap tintedSvg(const QString& assetPath, QSize size, std::optional<QColor> tint = std::nullopt,
                  qreal pixelRatio = 0);
// The size of the asset scaled to the given height, aspect kept.
QSize svgSizeForHeight(const QString& assetPath, int height);
QIcon tintedSvgIcon(const QString& assetPath, QSize size, std::optional<QColor> tint = std::nullopt);
// The resource path the asset is embedded under.
QString assetResource(const QString& assetPath);

// A label showing one tinted icon; it keeps the asset path in the property
// "iconPath" and the tint in "iconColor".
class SvgLabel : public QLabel {
    Q_OBJECT
public:
    SvgLabel(const QString& assetPath, QSize size, std::optional<QColor> tint = std::nullopt,
             QWidget* parent = nullptr);
    void setIcon(const QString& assetPath, std::optional<QColor> tint);
    void setTint(std::optional<QColor> tint) { setIcon(path_, tint); }
    QString iconPath() const { return path_; }
    std::optional<QColor> tint() const { return tint_; }

private:
    QString path_;
    QSize size_;
    std::optional<QColor> tint_;
};

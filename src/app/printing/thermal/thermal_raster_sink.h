#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include "app/printing/thermal/raster_style.h"
#include "app/printing/thermal/thermal_paper.h"

class EscPosTicket;

// The drawing surface of every thermal template. Drawing is synchronous, so
// the order of images is exactly the order of the calls.
class ThermalRasterSink {
public:
    virtual ~ThermalRasterSink() = default;

    virtual void imageRaster(const QImage& image, RasterAlign align) = 0;
    virtual void rowRaster(const QList<RasterColumn>& columns, int spacing) = 0;
    virtual void feed(int lines = 1) = 0;
    virtual void separator() = 0;
    virtual ThermalPaper paper() const = 0;
    int contentWidthPixels() const { return paper().contentWidthDots(); }

    // One block of text, every line centred on its own. Blank text draws
    // nothing.
    virtual void centeredText(const QString& text, const RasterTextStyle& style,
                              Qt::LayoutDirection direction);

protected:
    // A ticket centres over the whole paper; a capture within its margins.
    virtual bool centersOnWholePaper() const = 0;
};

// Appends to an ESC/POS ticket for one printer's paper.
class TicketRasterSink : public ThermalRasterSink {
public:
    explicit TicketRasterSink(EscPosTicket& ticket) : ticket_(ticket) {}

    void imageRaster(const QImage& image, RasterAlign align) override;
    void rowRaster(const QList<RasterColumn>& columns, int spacing) override;
    void feed(int lines = 1) override;
    void separator() override;
    ThermalPaper paper() const override;

protected:
    bool centersOnWholePaper() const override { return true; }

private:
    EscPosTicket& ticket_;
};

// Draws 80 mm images with 32-pixel margins, for PDFs and previews.
class CaptureRasterSink : public ThermalRasterSink {
public:
    explicit CaptureRasterSink(ThermalPaper paper = ThermalPaper::mm80) : paper_(paper) {}

    void imageRaster(const QImage& image, RasterAlign align) override;
    void rowRaster(const QList<RasterColumn>& columns, int spacing) override;
    void feed(int lines = 1) override;
    void separator() override;
    ThermalPaper paper() const override { return paper_; }

    const QList<QImage>& images() const { return images_; }
    // The captured images stacked, with a 32-pixel white band above and below.
    QImage compose() const;

protected:
    bool centersOnWholePaper() const override { return false; }

private:
    ThermalPaper paper_;
    QList<QImage> images_;
};

// Where each column of a row goes: x and width, in order.
struct RasterColumnBox {
    int x = 0;
    int width = 0;
    bool operator==(const RasterColumnBox&) const = default;
};
QList<RasterColumnBox> rasterColumnBoxes(const QList<RasterColumn>& columns, int spacing, int width,
                                         int margin);

// One row of columns laid out across width with margin on both sides; a null
// image when every column is empty.
QImage layoutRasterRow(const QList<RasterColumn>& columns, int spacing, int width, int margin);
// The text of the lines each column of such a row prints, in order.
QList<QStringList> rasterRowLines(const QList<RasterColumn>& columns, int spacing, int width, int margin);

// A white image, RGB, of the given size.
QImage whiteImage(int width, int height);

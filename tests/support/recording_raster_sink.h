#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/printing/thermal/thermal_raster_sink.h"

namespace test {

// Records what a template draws, in order, without rendering anything.
class RecordingRasterSink : public ThermalRasterSink {
public:
    struct Event {
        enum Kind { row, centred, image, feed, separator } kind = row;
        QList<RasterColumn> columns;                      // row
        int spacing = 0;                                  // row
        QString text;                                     // centred
        RasterTextStyle style;                            // centred
        Qt::LayoutDirection direction = Qt::RightToLeft;  // centred
        RasterAlign align = RasterAlign::left;            // image
        int lines = 0;                                    // feed
    };

    explicit RecordingRasterSink(ThermalPaper paper = ThermalPaper::mm80) : paper_(paper) {}

    void imageRaster(const QImage& image, RasterAlign align) override;
    void rowRaster(const QList<RasterColumn>& columns, int spacing) override;
    void feed(int lines = 1) override;
    void separator() override;
    ThermalPaper paper() const override { return paper_; }
    void centeredText(const QString& text, const RasterTextStyle& style,
                      Qt::LayoutDirection direction) override;

    const QList<Event>& events() const { return events_; }
    // One line per event: "centred: text", "row: a | b | c", "feed 1", "separator".
    QStringList script() const;
    // The first row whose rightmost column (the label) has this text.
    const Event* rowLabelled(const QString& label) const;
    int count(Event::Kind kind) const;

protected:
    bool centersOnWholePaper() const override { return true; }

private:
    ThermalPaper paper_;
    QList<Event> events_;
};

}  // namespace test

#pragma once

#include <QByteArray>
#include <QImage>

#include "app/printing/thermal/thermal_paper.h"

// Our ESC/POS command builder: one ticket for one paper, as growing bytes.
// Only images reach the printer as content; the separator's hyphens are the
// one printer text.
class EscPosTicket {
public:
    explicit EscPosTicket(ThermalPaper paper) : paper_(paper) {}

    ThermalPaper paper() const { return paper_; }
    const QByteArray& bytes() const { return bytes_; }

    // ESC @
    void reset();
    // ESC d n, only for 1 ≤ n ≤ 255.
    void feed(int lines);
    // GS V 0
    void cut();
    // ESC a, GS v 0 with the image's dots, LF. The image must be exactly the
    // paper's width; a dot is a pixel whose luminance is below 128.
    void image(const QImage& image, RasterAlign align);
    // A printer-text rule of hyphens after resetting every text style.
    void separator();

    // The GS v 0 data of an image: rows of (width + 7) / 8 bytes, leftmost
    // pixel in the most significant bit.
    static QByteArray rasterData(const QImage& image);

private:
    ThermalPaper paper_;
    QByteArray bytes_;
};

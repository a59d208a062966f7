/*
 * Builds a print job by appending command bytes to bytes_, so the order of the calls is the order
 * in which the printer gets them. Images are reduced to one bit per dot and go out as raster
 * blocks of the paper's full width. No method initialises the printer on its own: that takes a
 * call to reset. The alignment an image sets stays in force for what follows until another command
 * changes it, as separator does.
 */
#include "app/printing/escpos/esc_pos_ticket.h"

#include <QPainter>
#include <stdexcept>

namespace {
// yL yH hold the height: a taller image goes out as several blocks.
constexpr int kMaxBlockRows = 0xFFFF;

void appendBytes(QByteArray& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.append(static_cast<char>(b));
}
}  // namespace

void EscPosTicket::reset() {
    appendBytes(bytes_, {0x1B, 0x40});
}

void EscPosTicket::feed(int lines) {
    // The count travels in one byte; outside 1 to 255 nothing is appended.
    if (lines < 1 || lines > 255) return;
    appendBytes(bytes_, {0x1B, 0x64, lines});
}

void EscPosTicket::cut() {
    appendBytes(bytes_, {0x1D, 0x56, 0x30});
}

QByteArray EscPosTicket::rasterData(const QImage& source) {
    QImage image = source;
    if (image.hasAlphaChannel()) {
        // Transparent pixels are paper, not ink.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    // Rounds up to whole bytes: 10 dots take 2 bytes, and the 6 spare bits stay 0, which is white.
    // The dot at x = 9 is bit 0x40 of byte 1.
    const int rowBytes = (image.width() + 7) / 8;
    QByteArray data(qsizetype(rowBytes) * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        char* out = data.data() + qsizetype(y) * rowBytes;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 128)
                out[x / 8] = static_cast<char>(out[x / 8] | (0x80 >> (x % 8)));
    }
    return data;
}

void EscPosTicket::image(const QImage& image, RasterAlign align) {
    // Checked before anything is appended, so a throw leaves bytes_ as it was.
    if (image.width() != paper_.widthDots())
        throw std::invalid_argument("raster image must be as wide as the paper");
    const int alignDigit = align == RasterAlign::left     ? '0'
                           : align == RasterAlign::center ? '1'
                                                          : '2';
    const int rowBytes = (image.width() + 7) / 8;
    // A height of 70000 gives blocks of 65535 and 4465 rows; a height of 0 appends nothing.
    for (int top = 0; top < image.height(); top += kMaxBlockRows) {
        const int rows = std::min(kMaxBlockRows, image.height() - top);
        appendBytes(bytes_, {0x1B, 0x61, alignDigit, 0x1D, 0x76, 0x30, 0x00, rowBytes & 0xFF,
                             rowBytes >> 8, rows & 0xFF, rows >> 8});
        bytes_.append(
            rasterData(rows == image.height() ? image : image.copy(0, top, image.width(), rows)));
        // Sits directly behind the block's data, where stripEscPosTrailingLfAfterGsV0Raster looks
        // for it.
        appendBytes(bytes_, {0x0A});
    }
}

void EscPosTicket::separator() {
    // Left, font A, normal size, Kanji off, no bold, no rotation, no reverse,
    // no underline: whatever a printer was left in, the rule looks the same.
    appendBytes(bytes_, {0x1B, 0x61, 0x30, 0x1B, 0x4D, 0x00, 0x1D, 0x21, 0x00, 0x1C, 0x2E, 0x1B,
                         0x45, 0x00, 0x1B, 0x56, 0x00, 0x1D, 0x42, 0x00, 0x1B, 0x2D, 0x00});
    bytes_.append(QByteArray(paper_.separatorChars(), '-'));
    appendBytes(bytes_, {0x0A});
}

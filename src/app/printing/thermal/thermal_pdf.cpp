/*
 * Turns rendered ticket images into a PDF held in memory, one page per image, with each page sized
 * from its own image. An empty list takes a separate path that writes a blank A4 page.
 */
#include "app/printing/thermal/thermal_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

#include "app/printing/pdf/pdf_formats.h"

namespace {

QPageLayout pageLayout(const QSizeF& points, double margin) {
    // Portrait takes the size as given, also for a page wider than it is tall; Landscape would
    // swap the sides.
    return QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait,
                       QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

}  // namespace

QByteArray _emptyPdf() {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pageLayout(QSizeF(595.28, 841.89), 56.69));
        QPainter painter(&writer);  // a page is written only once painted on
    }
    return pdf;
}

QByteArray thermalImagesToPdf(const QList<QImage>& images, ThermalPaper paper) {
    if (images.isEmpty()) return _emptyPdf();
    const double pageWidth = paper.widthMm() * kPointsPerMm;
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        // Scales the height by the same factor as the width: an image of 576 × 288 gets a page
        // half as tall as it is wide. An image without width gets a height of 1 point, which
        // avoids a division by zero.
        const auto heightOf = [&](const QImage& image) {
            return image.width() > 0 ? image.height() * pageWidth / image.width() : 1.0;
        };
        // Set before painter.begin, which opens the first page with the layout in force at that
        // moment. For later pages the layout is likewise set before newPage.
        writer.setPageLayout(pageLayout(QSizeF(pageWidth, heightOf(images.first())), 0));
        QPainter painter;
        for (qsizetype i = 0; i < images.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(pageLayout(QSizeF(pageWidth, heightOf(images[i])), 0));
                writer.newPage();
            } else if (!painter.begin(&writer)) {
                throw std::runtime_error("PDF writer not ready");
            }
            // Qt embeds images as JPEG unless told to keep them lossless.
            painter.setRenderHint(QPainter::LosslessImageRendering);
            // The writer keeps whole points: fill the page it actually wrote.
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(painter.viewport().size())), images[i]);
        }
        // Ended while the writer still exists; the writer then completes the file as the block
        // closes.
        painter.end();
    }
    return pdf;
}

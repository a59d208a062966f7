#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include "app/printing/thermal/thermal_paper.h"

// One page per image, as wide as the paper and as tall as the image at that
// width, the image stored losslessly. No images: one blank A4 page.
QByteArray thermalImagesToPdf(const QList<QImage>& images, ThermalPaper paper = ThermalPaper::mm80);

QByteArray _emptyPdf();

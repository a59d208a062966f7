#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "app/models/dto/purchase_item_dto.h"
#include "app/models/purchase_barcode_labels.h"

// The label pages of a purchase invoice's lines; counts are keyed by the
// lines' `id`.
PurchaseBarcodeLabelsResult buildPurchaseBarcodeLabels(const QList<PurchaseItemDto>& lines,
                                                       const QHash<QString, qint64>& counts,
                                                       const QString& currency,
                                                       const LocalSettingModel& settings);

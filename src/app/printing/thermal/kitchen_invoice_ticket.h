#pragma once

#include <QByteArray>
#include <QList>

#include "app/models/cashier_invoice_model.h"
#include "app/printing/thermal/thermal_raster_sink.h"

inline constexpr RasterTextStyle kitchenTitleStyle{28, 700, 1.05};
inline constexpr RasterTextStyle kitchenOrderStyle{26, 700, 1.05};
inline constexpr RasterTextStyle kitchenHeaderStyle{22, 700, 1.0};
inline constexpr RasterTextStyle kitchenItemStyle{24, 600, 1.08};

// The preparation ticket of an order for one kitchen, category or product
// printer: the given lines, no prices. titleWord names the kind of printer.
QByteArray buildKitchenInvoiceTicketBytes(const CashierInvoiceModel& order,
                                          const QList<CashierCartItem>& lines, PrintSize size,
                                          const QString& titleWord);

void buildKitchenInvoiceContent(const CashierInvoiceModel& order,
                                const QList<CashierCartItem>& lines, ThermalPaper paper,
                                ThermalRasterSink& sink, const QString& titleWord);

namespace thermal {
// Count at the left, name at the right.
void _kitchenItemRow(ThermalRasterSink& sink, const QString& name,
                     Qt::LayoutDirection nameDirection, const QString& count,
                     const RasterTextStyle& countStyle, const RasterTextStyle& nameStyle);
}  // namespace thermal

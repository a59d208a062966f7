#include "app/presentation/samples/ui/sample_screens.h"

#include "helper/logging.h"

void openAddServiceSheet(QWidget*) {
    qCWarning(logFor(QStringLiteral("Samples"))) << "the add-service sheet is not available yet";
}

void openAdditions(QWidget*) {
    qCWarning(logFor(QStringLiteral("Samples"))) << "the additions view is not available yet";
}

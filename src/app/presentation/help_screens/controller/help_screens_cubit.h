#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <variant>

#include "app/core/utils/cubit.h"

struct HelpScreensInitial {};
using HelpScreensCubitState = std::variant<HelpScreensInitial>;

// The display screens a device of the local network can show.
enum class HelpScreenType { trackOrder = 0, kitchen = 1 };

// Carries the chosen display type and device from the help screens list to
// the screen that opens the display. One instance for the whole run, so the
// choice survives leaving the help screens; it never emits another state.
class HelpScreensCubit : public StateCubit<HelpScreensCubitState> {
    Q_OBJECT
public:
    struct TypeOption {
        QString label;
        HelpScreenType value;
    };

    HelpScreensCubit() = default;

    // "name" and "ip"; empty until Connect, and again after Disconnect.
    QMap<QString, QString> selectedDevice;
    // Kept as its value and shown by its label, so a language switch between
    // choosing and opening still opens the chosen display.
    HelpScreenType selectedScreenType = HelpScreenType::trackOrder;

    bool isTrackOrder() const { return selectedScreenType == HelpScreenType::trackOrder; }
    // The chosen type's label in the current language.
    QString selectedScreenTypeLabel() const;
    // The types offered, labelled in the current language.
    static QList<TypeOption> screenTypes();
};

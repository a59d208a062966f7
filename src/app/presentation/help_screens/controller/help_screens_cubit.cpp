/*
 * Builds the type options from the current translations on each call and finds the selected label
 * by enum value, so it follows a language switch.
 */
#include "app/presentation/help_screens/controller/help_screens_cubit.h"

#include "app/core/i18n/locale_settings.h"
#include "i18n/translations.h"

QList<HelpScreensCubit::TypeOption> HelpScreensCubit::screenTypes() {
    return {{t.trackOrder, HelpScreenType::trackOrder}, {t.kitchen, HelpScreenType::kitchen}};
}

QString HelpScreensCubit::selectedScreenTypeLabel() const {
    for (const TypeOption& option : screenTypes())
        if (option.value == selectedScreenType) return option.label;
    return {};
}

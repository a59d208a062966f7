/*
 * Maps a page index to its texts and picture, reading the texts from t on each call instead of
 * keeping them.
 */
#include "app/presentation/onboarding/controller/onboarding_item.h"

#include "app/core/i18n/locale_settings.h"

OnboardingItem getOnboardingItem(int index) {
    switch (index) {
        case 0:
            return {0, t.onboarding.title1, t.onboarding.description1,
                    QStringLiteral("assets/svg/Onboarding1.svg")};
        case 1:
            return {1, t.onboarding.title2, t.onboarding.description2,
                    QStringLiteral("assets/svg/Onboarding2.svg")};
        // Index 7, for example, gets the third page's content but keeps 7 as its index.
        default:
            return {index, t.onboarding.title3, t.onboarding.description3,
                    QStringLiteral("assets/svg/Onboarding3.svg")};
    }
}

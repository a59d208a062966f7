#pragma once

#include <QString>

// One page of the product introduction.
struct OnboardingItem {
    int index = 0;
    QString title;
    QString description;
    QString picture;
};

// Page 0, 1, and the last page for any other index.
OnboardingItem getOnboardingItem(int index);

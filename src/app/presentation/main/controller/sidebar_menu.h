#pragma once

#include <QList>
#include <QString>

#include "app/presentation/main/controller/screen_desc.h"

struct Translations;
class MainDesktopCubit;

// One feature of the shell's menu, with both languages' labels so that the
// search finds it whatever the interface language.
struct SidebarMenuDef {
    QString groupKey;
    QString labelAr;
    QString labelEn;
    QString groupAr;
    QString groupEn;
    QString icon;
    ScreenKind kind;
    // Marked soon whatever screens exist.
    bool alwaysSoon = false;
};

// The menu in its fixed order, labels read from the two string tables.
QList<SidebarMenuDef> sidebarMenu(const Translations& ar, const Translations& en);

// The search text trimmed and lower-cased; an empty query passes everything.
bool sidebarEntryMatches(const SidebarMenuDef& entry, const QString& searchText);

// Whether the entry is highlighted for the stack's current screen and list.
bool sidebarEntrySelected(const SidebarMenuDef& entry, const MainDesktopCubit& stack);

// The first line of the app bar: the greeting of the hour, then "، " and the
// employee's trimmed name when it is not blank.
QString greetingLine(int hour, const QString* employeeName, const Translations& tr);


/*
 * Forwards the application's state signal; without a QGuiApplication at construction it stays
 * silent.
 */
#include "platform/app_lifecycle.h"

#include <QGuiApplication>

GuiAppLifecycle::GuiAppLifecycle(QObject* parent) : AppLifecycle(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::stateChanged);
}

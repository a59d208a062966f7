#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

// Toasts are how controllers report an outcome. Controllers have no widgets,
// so they call these; the window's toast layer installs the sink that shows
// them (tests install their own).
enum class ToastKind { success, warning, error };

void setSuccessMassage(const QString& text);
void setWarningMassage(const QString& text);
void setErrorMassage(const QString& text);

using ToastSink = std::function<void(ToastKind, const QString&)>;
void setToastSink(ToastSink sink);

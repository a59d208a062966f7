#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>

class WindowFrame;

// One awaited step of the start-up sequence.
struct BootstrapStep {
    QString name;
    std::function<QCoro::Task<void>()> run;
};

// The start-up sequence in its order. A step whose service has not landed yet
// is a named step that does nothing.
QList<BootstrapStep> startupSteps(std::function<WindowFrame*()> frame);

#pragma once

#include <functional>

class QMainWindow;

// What a caller of the program's start may watch, so that the start-up
// benchmark runs the very path the installed program runs.
struct ProgramHooks {
    // The main window, before it is first shown.
    std::function<void(QMainWindow&)> beforeShow;
};

// The whole program: application, window, start-up steps and event loop;
// gives the exit code.
int runCashierProgram(int& argc, char** argv, const ProgramHooks& hooks = {});

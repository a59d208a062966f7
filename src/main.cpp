/*
 * Passes the command line to runCashierProgram and returns its exit code.
 */
#include "app/ui/cashier_program.h"

int main(int argc, char* argv[]) {
    return runCashierProgram(argc, argv);
}

/*
 * Runs the whole program and hands its exit code to the system.
 */
#include "app/program.h"

int main() {
    return runApplication();
}

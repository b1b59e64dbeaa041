// The program entry: creates the windows in their order and runs the message loop.
#pragma once

// Creates the eighteen windows, the main window first and the language loader last.
void createProgramWindows();

// The whole program: initialise, create the windows, run until the main window closes.
// An exception that escapes is shown; returns 0.
int runApplication();

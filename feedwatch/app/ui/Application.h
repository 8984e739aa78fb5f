#pragma once

// The program's start: the application object, the "hid" argument, the title, the main window.
int runFeedwatch(int argc, char* argv[]);

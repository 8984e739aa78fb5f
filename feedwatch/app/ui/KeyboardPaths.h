#pragma once

class BaseFolder;
class LeftPanel;
class QWidget;
class ReadingPane;
struct MainActions;

// What the mouse does by clicks, the keyboard does where the focus is: Enter goes on from a
// channel to its rows and from a row to its page, Space turns a row's read mark over, F2 renames,
// Ctrl+plus, Ctrl+minus and Ctrl+0 zoom the pages, F6 and Shift+F6 go round the panes.
void installKeyboardPaths(QWidget* window, const LeftPanel& left, ReadingPane& pane, const MainActions& actions,
                          const BaseFolder& folders);

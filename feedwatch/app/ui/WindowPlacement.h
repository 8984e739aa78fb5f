#pragma once

class QMainWindow;
class QSplitter;
class QWidget;

// The main window's placement store: geometry, show state and the two splitter positions,
// kept per user under "Vellora/RSS feedlark 1.0", group fmMainFrm.
namespace placement {

void restore(QMainWindow& window, QSplitter& leftSplitter, QSplitter& rightSplitter);
// Once the window is on screen with its frame: a frame that passes the available area of its
// screen is brought inside it.
void fitToScreen(QWidget& window);
void store(const QMainWindow& window, const QSplitter& leftSplitter, const QSplitter& rightSplitter);

} // namespace placement

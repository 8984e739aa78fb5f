#pragma once

class QMainWindow;
class QSplitter;

// The main window's placement store: geometry, show state and the two splitter positions,
// kept per user under "Vellora/RSS feedlark 1.0", group fmMainFrm.
namespace placement {

void restore(QMainWindow& window, QSplitter& leftSplitter, QSplitter& rightSplitter);
void store(const QMainWindow& window, const QSplitter& leftSplitter, const QSplitter& rightSplitter);

} // namespace placement

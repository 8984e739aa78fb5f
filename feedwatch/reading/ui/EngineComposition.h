#pragma once

#include <QByteArray>

// How the window holding the browser engine's view is composed. With the view in it, Qt composes
// every frame of the window through OpenGL; on a machine without a GPU (a virtual machine, a remote
// desktop, Xvfb) OpenGL is Mesa's llvmpipe or another rasteriser on the CPU, and composing a
// status bar's change cost more than the change. There the window and the pages are drawn in
// software, which is what the CPU did anyway, without the OpenGL round.
namespace enginecomposition {

// True for the OpenGL renderers (GL_RENDERER) that draw on the CPU.
bool rendersOnCpu(const QByteArray& renderer);

// Chooses once per process, before the engine's first view is made: software composition when
// OpenGL draws on the CPU, unless QT_QUICK_BACKEND names a choice of the user's; machines with a
// GPU, and those without OpenGL, are left as they are. Returns whether software was chosen.
bool chooseBeforeFirstView();

} // namespace enginecomposition

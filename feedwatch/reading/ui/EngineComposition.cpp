/*
 * Makes a throwaway OpenGL context, matches its renderer name against known CPU rasterisers and,
 * on a match, switches Qt Quick to software drawing, once per process.
 */
#include "EngineComposition.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace enginecomposition {

bool rendersOnCpu(const QByteArray& renderer)
{
    // Mesa's rasterisers, Google's, Windows' and macOS's.
    static const char* const onCpu[] = {"llvmpipe", "softpipe", "software rasterizer", "swiftshader",
                                        "gdi generic", "apple software renderer"};
    const QByteArray name = renderer.toLower();
    for (const char* known : onCpu) {
        if (name.contains(known))
            return true;
    }
    return false;
}

namespace {

QByteArray openGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // Without a usable context the name stays empty, matches no entry, and the graphics API is
    // left alone.
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name(renderer ? renderer : "");
    context.doneCurrent();
    return name;
}

bool choose()
{
    // The variable is tested first, so when it is set no context is created.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !rendersOnCpu(openGlRenderer()))
        return false;
    // The engine draws its pages in software too when the window is composed so.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

} // namespace

bool chooseBeforeFirstView()
{
    // A function-local static runs choose() on the first call only; later calls return that first
    // answer.
    static const bool software = choose();
    return software;
}

} // namespace enginecomposition

/*
 * Checks which OpenGL renderer names count as drawing on the CPU, one table row per name. The
 * function under test gets the name as plain bytes, so the test itself sets up no OpenGL context.
 */
#include "EngineComposition.h"

#include <QTest>

// Software composition is chosen for the renderers that draw on the CPU only: a GPU's driver
// built on LLVM, or a virtual machine's GPU passed from its host, keeps OpenGL.
class TstEngineComposition : public QObject
{
    Q_OBJECT

private slots:
    void rendererOnCpu_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("onCpu");
        // The explicit QByteArray matters: QtTest stores a bare string literal as a QString, which
        // would not match the column's type.
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("old-swrast") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("swiftshader") << QByteArray("Google SwiftShader") << true;
        QTest::newRow("windows-generic") << QByteArray("GDI Generic") << true;
        QTest::newRow("upper-case") << QByteArray("LLVMPIPE") << true;
        // LLVM in the name must not decide by itself: it stands here and in the llvmpipe row, with
        // opposite results.
        QTest::newRow("radeon-on-llvm") << QByteArray("AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.42)") << false;
        QTest::newRow("intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("nvidia") << QByteArray("NVIDIA GeForce GTX 1060/PCIe/SSE2") << false;
        QTest::newRow("virtual-machine-gpu") << QByteArray("virgl (Mesa Intel(R) UHD Graphics 620)") << false;
        QTest::newRow("vmware") << QByteArray("SVGA3D; build: RELEASE; LLVM;") << false;
        // An empty name is not taken for a CPU renderer.
        QTest::newRow("no-opengl") << QByteArray() << false;
    }

    void rendererOnCpu()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, onCpu);
        QCOMPARE(enginecomposition::rendersOnCpu(renderer), onCpu);
    }
};

QTEST_GUILESS_MAIN(TstEngineComposition)
#include "tst_enginecomposition.moc"

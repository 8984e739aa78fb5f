/*
 * Opens item pages in a real Qt WebEngine view and the program's forms as widgets, and checks
 * their colours, text size and width against a light or dark application palette. One environment
 * variable picks the palette: main reads it to set the palette before any page exists, and the
 * tests read it again to know what to expect. A process therefore covers one palette, and covering
 * both takes two runs. Facts about a page come back from scripts run inside it and are compared
 * with values worked out here.
 */
#include "ContentPage.h"
#include "ContentView.h"
#include "ContentZoom.h"
#include "DesignColours.h"
#include "MainWindowFixture.h"
#include "PageColourScheme.h"
#include "PasswordVault.h"
#include "SyncReport.h"
#include "TfmAboutFrm.h"
#include "TfmConfigFrm.h"
#include "TfmEditChannelFrm.h"
#include "TfmMainFrm.h"
#include "TfmUpdateProgressFrm.h"

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

// An item page as the real engine draws it for the desktop's palette, light or dark (the run's
// FEEDWATCH_TEST_PALETTE), and at double zoom: readable text, nothing cut off at the side.
class TestPageColours : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, and runs the test once
    // for each row that slot adds.
    void textIsReadableAndNothingIsCutOff_data();
    void textIsReadableAndNothingIsCutOff();
    void darkPaletteAsksForDarkPages();
    void engineFlags_data();
    void engineFlags();
    void formsGiveWayToADarkPalette_data();
    void formsGiveWayToADarkPalette();
};

namespace {

// Any value other than exactly "dark", or no value, means a light run.
bool darkRun()
{
    return qgetenv("FEEDWATCH_TEST_PALETTE") == "dark";
}

// A script in the program's own world: the page's own scripts stay off.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    // The optional tells "no answer yet" from an answer that is itself an invalid QVariant, as a
    // script may give.
    std::optional<QVariant> result;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) { result = value; });
    // The answer arrives through the event loop, which qWaitFor keeps running; a plain blocking
    // wait would never see it. After 20 seconds the caller gets an invalid QVariant, which reads
    // as false or as an empty string.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
        return {};
    return *result;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white.
double luminance(const QColor& colour)
{
    // Turns an sRGB channel of 0 to 255 into linear light. The curve is straight near black: 10 /
    // 255 = 0.0392 still takes the division, 11 / 255 = 0.0431 already the power.
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// The order of the arguments does not matter. Equal colours give 1, and black with white gives
// 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// "rgb(32, 34, 38)" is stripped to "32, 34, 38" and cut at the commas. Text with fewer than three
// parts, an empty one included, gives an invalid colour, which the caller can test.
QColor cssColour(const QString& text)
{
    // "rgb(r, g, b)" as getComputedStyle gives it.
    const QStringList parts = QString(text).remove(QStringLiteral("rgb(")).remove(u')').split(u',');
    return parts.size() >= 3 ? QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt())
                             : QColor();
}

} // namespace

void TestPageColours::textIsReadableAndNothingIsCutOff_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("100%") << 100;
    QTest::newRow("200%") << 200;
}

void TestPageColours::textIsReadableAndNothingIsCutOff()
{
    QFETCH(int, zoom);
    MainWindowFixture fixture;
    QVERIFY(fixture.saveOneChannelWithStore());
    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    // The smallest window leaves the page the least width, which is the hardest case for the check
    // of the sides below.
    form.resize(form.minimumSize());
    form.show();
    auto* content = form.findChild<ContentView*>(QStringLiteral("pnContent"));
    QVERIFY(content);
    content->setZoomPercent(zoom);
    QTRY_VERIFY_WITH_TIMEOUT(content->engineStarted() && !content->lastCompletedUrl().isEmpty(), 20000);
    QWebEnginePage* page = content->page();
    // A finished load alone does not prove that the heading is there, and the colour script below
    // would throw without it. The double negation makes a boolean of the element, and a script
    // that times out counts as false, so the polling goes on.
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, QStringLiteral("!!document.querySelector('h1')")).toBool(), 20000);

    // One script fetches all four colours, joined by semicolons because the colours contain
    // commas. Index 0 is the body text, 1 the item's background, 2 the heading and 3 the meta
    // line, which falls back to the body when the page has none.
    const QStringList colours =
        evaluate(page, QStringLiteral("[getComputedStyle(document.body).color,"
                                      " getComputedStyle(document.querySelector('.item')).backgroundColor,"
                                      " getComputedStyle(document.querySelector('h1')).color,"
                                      " getComputedStyle(document.querySelector('.meta') || document.body).color].join(';')"))
            .toString()
            .split(u';');
    // A failed script gives an empty string, which splits into one part, so the test stops here
    // before indexing.
    QCOMPARE(colours.size(), 4);
    const QColor background = cssColour(colours[1]);
    QVERIFY2(background.isValid(), qPrintable(colours.join(u' ')));
    // Lightness runs from 0 to 255. The comparison works both ways: a light background fails a
    // dark run, and a dark one fails a light run.
    QCOMPARE(background.lightness() < 128, darkRun());
    // Index 1 is left out because it is the background itself. 4.5 is the WCAG minimum for text of
    // normal size.
    for (const int text : {0, 2, 3}) {
        const double ratio = contrast(cssColour(colours[text]), background);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(colours[text], colours[1]).arg(ratio)));
    }

    // The text's size follows the desktop's font (before zoom, which scales the whole page).
    const int pixels = zoom::pageFontPixels(content->font().pointSizeF());
    QCOMPARE(evaluate(page, QStringLiteral("getComputedStyle(document.body).fontSize")).toString(),
             QStringLiteral("%1px").arg(pixels));

    // Nothing runs off the side, at the window's smallest and at double zoom.
    const QStringList widths =
        evaluate(page, QStringLiteral("document.documentElement.scrollWidth + ';' + document.documentElement.clientWidth"))
            .toString()
            .split(u';');
    QCOMPARE(widths.size(), 2);
    // At 200% the same window holds half as many CSS pixels, so content that fits at 100% can
    // still overflow. The scroll width exceeds the client width only when something does.
    QVERIFY2(widths[0].toInt() <= widths[1].toInt(), qPrintable(widths.join(u' ')));
    QCOMPARE(content->browser()->zoomFactor(), zoom / 100.0);
}

// Checks what main has set up: the palette is judged dark, and the engine's flags in the
// environment ask for dark pages. In a light run the flag must be absent.
void TestPageColours::darkPaletteAsksForDarkPages()
{
    QCOMPARE(designcolours::isDark(QApplication::palette()), darkRun());
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("preferredColorScheme=0"), darkRun());
}

void TestPageColours::engineFlags_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("light keeps the flags") << false << QByteArray("--no-sandbox") << QByteArray("--no-sandbox");
    // The new flag goes after the old ones with one space between; the next row shows that no
    // space leads when there were none.
    QTest::newRow("dark adds the scheme") << true << QByteArray("--no-sandbox")
                                          << QByteArray("--no-sandbox --blink-settings=preferredColorScheme=0");
    QTest::newRow("dark without flags") << true << QByteArray() << QByteArray("--blink-settings=preferredColorScheme=0");
    QTest::newRow("a scheme set by hand stays")
        << true << QByteArray("--blink-settings=preferredColorScheme=1") << QByteArray("--blink-settings=preferredColorScheme=1");
}

// Builds its own palette, so its rows give the same result in light and dark runs.
void TestPageColours::engineFlags()
{
    QFETCH(bool, dark);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, expected);
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
    QCOMPARE(pagecolours::engineFlags(flags, palette), expected);
}

using FormMaker = std::function<std::unique_ptr<QWidget>(TestFolders&)>;

// The rows hold functions, not widgets, because the table is filled before the test runs. Each
// form is then made inside the test, with that row's folders.
void TestPageColours::formsGiveWayToADarkPalette_data()
{
    QTest::addColumn<FormMaker>("make");
    QTest::addColumn<QColor>("designed");
    const QColor dialogs(242, 243, 245);
    QTest::newRow("settings") << FormMaker([](TestFolders& folders) -> std::unique_ptr<QWidget> {
        // Static, so that the vault still exists after the lambda has returned the form made with
        // it. The report and the fixture below are static for the same reason.
        static PasswordVault vault(folders.configFolder() + QStringLiteral("password.key"));
        return std::make_unique<TfmConfigFrm>(folders.root() + QStringLiteral("config.ini"), vault);
    }) << dialogs;
    QTest::newRow("properties") << FormMaker([](TestFolders&) -> std::unique_ptr<QWidget> {
        return std::make_unique<TfmEditChannelFrm>(nullptr, QLocale::c());
    }) << dialogs;
    QTest::newRow("about") << FormMaker([](TestFolders&) -> std::unique_ptr<QWidget> {
        return std::make_unique<TfmAboutFrm>(QStringLiteral("Firma"));
    }) << dialogs;
    QTest::newRow("progress") << FormMaker([](TestFolders& folders) -> std::unique_ptr<QWidget> {
        static SyncReport report;
        return std::make_unique<TfmUpdateProgressFrm>(&report, folders.root() + QStringLiteral("config.ini"));
    }) << dialogs;
    QTest::newRow("main window") << FormMaker([](TestFolders&) -> std::unique_ptr<QWidget> {
        static MainWindowFixture fixture;
        return std::make_unique<TfmMainFrm>(fixture.options());
    }) << QColor(223, 226, 231);
}

void TestPageColours::formsGiveWayToADarkPalette()
{
    QFETCH(FormMaker, make);
    QFETCH(QColor, designed);
    // Declared before the form, so the form is destroyed first, while its folders still exist.
    TestFolders folders;
    const std::unique_ptr<QWidget> form = make(folders);
    // A dark run expects the application's own window colour in place of the designed one, for the
    // main window as for the dialogs.
    const QColor expected = darkRun() ? QApplication::palette().color(QPalette::Window) : designed;
    QCOMPARE(form->palette().color(QPalette::Window), expected);
}

// Written by hand because the palette must be set between creating the application and running the
// tests.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // A light run keeps the palette the platform gives, so darkPaletteAsksForDarkPages passes
    // there only if that palette is light.
    if (darkRun()) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(32, 34, 38));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(24, 26, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        QApplication::setPalette(dark);
    }
    // As the program does: after the application, before the first page.
    pagecolours::followApplicationPalette();
    TestPageColours test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagecolours.moc"

/*
 * Checks how StatusBarProgress fits a status text into a narrow label: the test hands
 * setStatusText() a short or a long text and reads back the label's text and tooltip. The shown
 * text must fit the room the label has, while the tooltip keeps the whole of it.
 */
#include "StatusBarProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTextDocument>

namespace {

// A tip's text as the user reads it: Qt shows a tip as rich text.
QString shownTip(const QString& tip)
{
    // The round trip through QTextDocument undoes the markup and escaping of a rich-text tip, so
    // the result compares with the plain text handed in.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

// The status line of a download on a narrow panel, as the wizard has it.
class TstStatusBarProgress : public QObject
{
    Q_OBJECT

private slots:
    void statusTextFitsItsPanel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("starts"); // empty: the text as it is
        QTest::addColumn<QString>("ends");
        const QString download =
            QStringLiteral("Pobieranie dokumentu http://127.0.0.1:40000/kanaly/wiadomosci/krajowe/feed.xml");
        QTest::newRow("short-text-as-it-is") << QStringLiteral("Gotowe") << 150 << QString() << QString();
        QTest::newRow("wide-panel-keeps-the-activity-and-the-address-end")
            << download << 330 << QStringLiteral("Pobieranie dokumentu …") << QStringLiteral("krajowe/feed.xml");
        // Start and end are the same words here, so an ellipsis or a piece of the address left
        // behind them fails the row.
        QTest::newRow("narrow-panel-shows-the-activity-alone")
            << download << 150 << QStringLiteral("Pobieranie dokumentu") << QStringLiteral("Pobieranie dokumentu");
    }

    void statusTextFitsItsPanel()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, starts);
        QFETCH(QString, ends);
        QLabel panel;
        // The margins take 8 pixels: at a width of 150 the text has 142, which is what
        // contentsRect() reports below.
        panel.setContentsMargins(4, 0, 4, 0);
        panel.setFixedWidth(width);
        QProgressBar gauge;
        StatusBarProgress progress(&panel, &gauge);

        progress.setStatusText(text);

        QVERIFY(panel.fontMetrics().horizontalAdvance(panel.text()) <= panel.contentsRect().width());
        QCOMPARE(shownTip(panel.toolTip()), text);
        if (starts.isEmpty()) {
            QCOMPARE(panel.text(), text);
            return;
        }
        QVERIFY2(panel.text().startsWith(starts), qPrintable(panel.text()));
        QVERIFY2(panel.text().endsWith(ends), qPrintable(panel.text()));
    }
};

QTEST_MAIN(TstStatusBarProgress)
#include "tst_statusbarprogress.moc"

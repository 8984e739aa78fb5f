#include "StatusBarProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

// The status line of a download on a narrow panel, as the wizard has it.
class TstStatusBarProgress : public QObject
{
    Q_OBJECT

private slots:
    void statusTextFitsItsPanel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short-text-as-it-is") << QStringLiteral("Gotowe") << false;
        QTest::newRow("long-address-cut-in-the-middle")
            << QStringLiteral("Pobieranie dokumentu http://127.0.0.1:40000/kanaly/wiadomosci/krajowe/feed.xml") << true;
    }

    void statusTextFitsItsPanel()
    {
        QFETCH(QString, text);
        QFETCH(bool, shortened);
        QLabel panel;
        panel.setContentsMargins(4, 0, 4, 0);
        panel.setFixedWidth(150);
        QProgressBar gauge;
        StatusBarProgress progress(&panel, &gauge);

        progress.setStatusText(text);

        QVERIFY(panel.fontMetrics().horizontalAdvance(panel.text()) <= panel.contentsRect().width());
        QCOMPARE(panel.toolTip(), text);
        if (!shortened) {
            QCOMPARE(panel.text(), text);
            return;
        }
        QVERIFY(panel.text() != text);
        QVERIFY2(panel.text().startsWith(QStringLiteral("Pobieranie")), qPrintable(panel.text()));
        QVERIFY2(panel.text().endsWith(QStringLiteral("feed.xml")), qPrintable(panel.text()));
    }
};

QTEST_MAIN(TstStatusBarProgress)
#include "tst_statusbarprogress.moc"

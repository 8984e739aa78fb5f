#pragma once

#include <QString>
#include <QTest>
#include <QWebEnginePage>

// The page's text (or its HTML) as the engine gives it, waiting at most ten seconds.
inline QString pageText(QWebEnginePage* page, bool html = false)
{
    QString text;
    bool done = false;
    auto take = [&](const QString& result) {
        text = result;
        done = true;
    };
    if (html)
        page->toHtml(take);
    else
        page->toPlainText(take);
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return text;
}

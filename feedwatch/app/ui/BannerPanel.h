#pragma once

#include <QUrl>
#include <QWidget>

// pnBanner: the 81-pixel banner with the program's picture at the left, the maker's at the right
// and, centred on the filler between them, the link strip pnTopMenu with two clickable areas.
class BannerPanel : public QWidget
{
    Q_OBJECT
public:
    explicit BannerPanel(QWidget* parent = nullptr);

    static QUrl firstLinkUrl();
    static QUrl secondLinkUrl();
    static QUrl homePageUrl();

    QRect firstLinkArea() const;
    QRect secondLinkArea() const;

signals:
    void linkActivated(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The designed sizes at the default font; a larger font makes them grow with its text.
    QFont titleFont() const;
    int leftWidth() const;
    int bannerHeight() const;
    QSize linkSize(const QString& text, QSize designed) const;
    QRect stripRect() const;
};

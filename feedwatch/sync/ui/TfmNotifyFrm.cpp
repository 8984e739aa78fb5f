#include "TfmNotifyFrm.h"

#include "ImageList.h"
#include "PlainText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextLayout>

#include <functional>
#include <utility>

namespace {

constexpr qreal kOpacity = 245.0 / 255.0;
constexpr qreal kCornerRadius = 5.0;
// 2 pixels per step, a step every 10 ms: the appear animation moves one edge (5 ms a pixel), the
// disappear animation moves both (2.5 ms a pixel of height).
constexpr int kMsPerPixelAppear = 5;

// Window masks and opacity reach the screen on X11 and Windows; other platforms (Wayland, the
// offscreen test platform) warn on every call, so there the pop-up just shows and hides.
bool platformShapesWindows()
{
    static const bool shapes = QGuiApplication::platformName() == QLatin1String("xcb") ||
                               QGuiApplication::platformName() == QLatin1String("windows");
    return shapes;
}

const QColor kTitleColour(252, 102, 4);
const QColor kCounterColour(28, 78, 148);
const QColor kFrameColour(163, 176, 198);
const QColor kIdleArrowColour(196, 201, 210);
const QColor kHoverColour(224, 233, 246);
const QColor kCloseColour(128, 136, 150);

// One of the pop-up's pictures. Each takes its own mouse clicks, so a click on a picture never
// counts as a click on the notice; only the arrows and the close picture act on one.
class NoticePicture : public QWidget
{
public:
    using Painter = std::function<void(QPainter&, const QRectF&, bool hovered, bool active)>;

    NoticePicture(const char* name, const QRect& geometry, Painter paint, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setObjectName(QLatin1String(name));
        setGeometry(geometry);
    }

    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }
    // An arrow that would do nothing is drawn faded; it still takes its clicks.
    void setActive(bool active)
    {
        if (m_active != active) {
            m_active = active;
            update();
        }
    }
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()), m_hovered && m_onClick && m_active, m_active);
    }
    void enterEvent(QEnterEvent*) override
    {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hovered = false;
        update();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        m_pressed = event->button() == Qt::LeftButton;
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        const bool click =
            m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (click && m_onClick)
            m_onClick();
    }

private:
    Painter m_paint;
    std::function<void()> m_onClick;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_active = true;
};

void paintIcon(QPainter& p, const QRectF& r, bool, bool)
{
    p.drawPixmap(r.topLeft(), images::icon(images::Channel).pixmap(16, 16));
}

void paintSeparator(QPainter& p, const QRectF& r, bool, bool)
{
    QLinearGradient line(r.topLeft(), r.topRight());
    line.setColorAt(0.0, kTitleColour);
    line.setColorAt(0.45, QColor(252, 160, 100));
    line.setColorAt(1.0, QColor(252, 102, 4, 0));
    p.fillRect(QRectF(r.left(), r.center().y() - 1, r.width(), 2), line);
}

// A large, faint channel emblem behind the message.
void paintEmblem(QPainter& p, const QRectF& r, bool, bool)
{
    QColor ink = kCounterColour;
    ink.setAlpha(16);
    const QPointF dot(r.left() + 24, r.bottom() - 22);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(dot, 11, 11);
    QPen arc(ink, 14);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    p.setBrush(Qt::NoBrush);
    for (const qreal radius : {46.0, 84.0})
        p.drawArc(QRectF(dot.x() - radius, dot.y() - radius, 2 * radius, 2 * radius), 0, 90 * 16);
}

void paintStrip(QPainter& p, const QRectF& r, bool, bool)
{
    QLinearGradient line(r.topLeft(), r.topRight());
    line.setColorAt(0.0, QColor(28, 78, 148, 90));
    line.setColorAt(1.0, QColor(28, 78, 148, 0));
    p.fillRect(QRectF(r.left(), r.center().y(), r.width(), 1), line);
}

void paintArrow(QPainter& p, const QRectF& r, bool hovered, bool active, bool forward)
{
    if (hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(kHoverColour);
        p.drawRoundedRect(r, 3, 3);
    }
    const qreal cx = r.center().x();
    const qreal cy = r.center().y();
    const qreal dx = forward ? 2.5 : -2.5;
    QPainterPath triangle;
    triangle.moveTo(cx + dx, cy);
    triangle.lineTo(cx - dx, cy - 4);
    triangle.lineTo(cx - dx, cy + 4);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(active ? kCounterColour : kIdleArrowColour);
    p.drawPath(triangle);
}

void paintClose(QPainter& p, const QRectF& r, bool hovered, bool)
{
    if (hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTitleColour);
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    QPen cross(hovered ? Qt::white : kCloseColour, 1.6);
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    const QRectF x = r.adjusted(5, 5, -5, -5);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

QLabel* textLabel(const char* name, const QRect& geometry, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = plainLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    // A feed's text is never markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The text as it fits the box: wrapped at word boundaries (anywhere in a word too long for a
// line), and the last line that fits ending in an ellipsis when more would follow.
QString fitText(const QString& text, const QFont& font, const QSize& box)
{
    const QString flat = text.simplified();
    const QFontMetrics metrics(font);
    const int maxLines = qMax(1, box.height() / metrics.lineSpacing());
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, box.width());
            break;
        }
        QString part = flat.mid(line.textStart(), line.textLength());
        while (part.endsWith(u' '))
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines.join(u'\n');
}

// Screen readers read a window of the notification role aloud when it appears and when its name
// changes, so each notice is told without taking the focus.
QAccessibleInterface* noticeAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TfmNotifyFrm") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

TfmNotifyFrm::TfmNotifyFrm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("fmNotifyFrm"));
    setWindowTitle(QStringLiteral("Newsling"));
    static const bool accessibleAsNotice = [] {
        QAccessible::installFactory(noticeAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsNotice);
    // It never takes the keyboard focus from the user's work, and hiding it never ends the program.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(clientSize());
    setCursor(Qt::PointingHandCursor);
    if (platformShapesWindows())
        setWindowOpacity(kOpacity);

    QFont base = QApplication::font();
#ifdef _WIN32
    base.setFamily(QStringLiteral("MS Shell Dlg 2"));
#endif
    base.setPixelSize(11);
    setFont(base);

    buildControls();

    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &TfmNotifyFrm::tmCloseTimer);
    m_shownArea = rect();
}

TfmNotifyFrm::~TfmNotifyFrm() = default;

void TfmNotifyFrm::buildControls()
{
    // In stacking order: the emblem lies below the labels, so a click on the message over it opens
    // the notice.
    new NoticePicture("imPicture", QRect(130, 23, 129, 119), paintEmblem, this);
    new NoticePicture("imIcon", QRect(4, 2, 16, 16), paintIcon, this);
    new NoticePicture("imSeparator", QRect(4, 19, 250, 9), paintSeparator, this);
    new NoticePicture("imStrip", QRect(6, 132, 145, 11), paintStrip, this);

    QFont titleFont = font();
    titleFont.setBold(true);
    lbTitle = textLabel("lbTitle", QRect(20, 4, 223, 14), titleFont, kTitleColour, this);

    QFont messageFont = font();
    messageFont.setPixelSize(12);
    lbMessage = textLabel("lbMessage", QRect(18, 29, 223, 106), messageFont, QColor(32, 36, 44), this);

    lbCounter = textLabel("lbCounter", QRect(39, 142, 80, 14), titleFont, kCounterColour, this);
    // The counter does not open the notice: it swallows its clicks like the pictures.
    lbCounter->installEventFilter(this);

    auto* back = new NoticePicture(
        "imBack", QRect(3, 141, 15, 14),
        [](QPainter& p, const QRectF& r, bool hovered, bool active) { paintArrow(p, r, hovered, active, false); },
        this);
    back->setOnClick([this] { previous(); });
    imBack = back;

    auto* forward = new NoticePicture(
        "imForward", QRect(21, 141, 15, 14),
        [](QPainter& p, const QRectF& r, bool hovered, bool active) { paintArrow(p, r, hovered, active, true); }, this);
    forward->setOnClick([this] { next(); });
    imForward = forward;

    auto* closePicture = new NoticePicture("imClose", QRect(243, 5, 16, 16), paintClose, this);
    closePicture->setOnClick([this] { closeNotices(); });
}

void TfmNotifyFrm::start(const QStringList& titles, const QStringList& channelNames)
{
    m_titles = titles;
    m_channelNames = channelNames;
    m_position = 0;
    showNextNotice();
}

int TfmNotifyFrm::currentIndex() const
{
    return isShowingNotice() ? m_position - 1 : -1;
}

void TfmNotifyFrm::next()
{
    if (!isShowingNotice() || m_position < 0 || m_position >= count())
        return;
    showEntry(m_position);
    hold();
}

void TfmNotifyFrm::previous()
{
    if (!isShowingNotice() || m_position < 2)
        return;
    showEntry(m_position - 2);
    hold();
}

// An arrow that changed the notice keeps it on screen until it is closed or clicked.
void TfmNotifyFrm::hold()
{
    m_timed = false;
    m_closeTimer.stop();
}

void TfmNotifyFrm::closeNotices()
{
    hold();
    if (m_phase == Phase::Hidden)
        return;
    playDisappear(AfterDisappear::End);
}

// Opens the pop-up for the next notice that has a title. An entry without a title is passed over
// (the sequence would otherwise stop there, since only a shown notice's timer moves it on).
bool TfmNotifyFrm::showNextNotice()
{
    while (m_position >= 0 && m_position < count()) {
        const int index = m_position;
        if (m_titles.at(index).isEmpty()) {
            ++m_position;
            continue;
        }
        showEntry(index);
        openPopup();
        return true;
    }
    return false;
}

// Puts entry index on screen; the notification position becomes one past it.
void TfmNotifyFrm::showEntry(int index)
{
    lbCounter->setText(QStringLiteral("%1/%2").arg(index + 1).arg(count()));
    const QString channel = m_channelNames.value(index).simplified();
    lbTitle->setText(lbTitle->fontMetrics().elidedText(channel, Qt::ElideRight, lbTitle->width()));
    lbMessage->setText(fitText(m_titles.value(index), lbMessage->font(), lbMessage->size()));
    // Read whole, not as the labels cut it.
    setAccessibleName(channel + QStringLiteral(": ") + m_titles.value(index).simplified());
    setAccessibleDescription(QStringLiteral("Nowa wiadomość %1 z %2").arg(index + 1).arg(count()));
    m_position = index + 1;
    updateArrows();
    emit noticeShown(index);
}

void TfmNotifyFrm::updateArrows()
{
    static_cast<NoticePicture*>(imBack)->setActive(m_position >= 2);
    static_cast<NoticePicture*>(imForward)->setActive(m_position < count());
}

// The close timer counts from the moment the notice is fully in view.
void TfmNotifyFrm::openPopup()
{
    m_timed = true;
    if (isShowingNotice()) {
        // Already on screen: the notice changed in place.
        if (m_phase == Phase::Shown)
            m_closeTimer.start(m_noticeInterval);
        return;
    }
    m_closeTimer.stop();
    placeOnScreen();
    playAppear();
}

// The bottom-right corner of the primary screen's work area, so no panel or taskbar covers it.
void TfmNotifyFrm::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.right() - width() + 1, area.bottom() - height() + 1);
}

void TfmNotifyFrm::setShownArea(const QRect& area)
{
    m_shownArea = area;
    if (!platformShapesWindows())
        return;
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    QRegion region = QRegion(panel.toFillPolygon().toPolygon()) & area;
    // An empty mask would mean no mask at all, that is the whole window.
    if (region.isEmpty())
        region = QRegion(qBound(0, area.x(), width() - 1), qBound(0, area.y(), height() - 1), 1, 1);
    setMask(region);
    // Painting is clipped to the mask, and the window system only exposes what the growing mask
    // uncovers: without a repaint there, it would show the previous notice's pixels.
    update();
}

void TfmNotifyFrm::playAppear()
{
    stopAnimation();
    m_phase = Phase::Appearing;
    const QRect from(0, height(), width(), 0);
    setShownArea(from);
    if (platformShapesWindows())
        setWindowOpacity(0.0);
    show();
    if (!m_animated) {
        onAppeared();
        return;
    }

    auto* group = new QParallelAnimationGroup(this);
    auto* reveal = new QPropertyAnimation(this, "shownArea", group);
    reveal->setDuration(height() * kMsPerPixelAppear);
    reveal->setStartValue(from);
    reveal->setEndValue(rect());
    if (platformShapesWindows()) {
        auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
        fade->setDuration(height() * kMsPerPixelAppear / 2);
        fade->setStartValue(0.0);
        fade->setEndValue(kOpacity);
        fade->setEasingCurve(QEasingCurve::OutQuad);
    }
    connect(group, &QAbstractAnimation::finished, this, &TfmNotifyFrm::onAppeared);
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void TfmNotifyFrm::onAppeared()
{
    m_animation = nullptr;
    m_phase = Phase::Shown;
    setShownArea(rect());
    if (platformShapesWindows())
        setWindowOpacity(kOpacity);
    if (m_timed)
        m_closeTimer.start(m_noticeInterval);
}

void TfmNotifyFrm::playDisappear(AfterDisappear then)
{
    m_timed = false;
    m_closeTimer.stop();
    m_afterDisappear = then;
    if (m_phase == Phase::Disappearing || m_phase == Phase::Hidden)
        return;
    stopAnimation();
    m_phase = Phase::Disappearing;
    if (!m_animated) {
        onDisappeared();
        return;
    }
    const QRect from = m_shownArea;
    const QRect to(0, from.center().y(), width(), 0);

    auto* group = new QParallelAnimationGroup(this);
    auto* collapse = new QPropertyAnimation(this, "shownArea", group);
    collapse->setDuration(qMax(1, from.height() * kMsPerPixelAppear / 2));
    collapse->setStartValue(from);
    collapse->setEndValue(to);
    if (platformShapesWindows()) {
        auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
        fade->setDuration(collapse->duration());
        fade->setStartValue(windowOpacity());
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::InQuad);
    }
    connect(group, &QAbstractAnimation::finished, this, &TfmNotifyFrm::onDisappeared);
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void TfmNotifyFrm::onDisappeared()
{
    m_animation = nullptr;
    m_phase = Phase::Hidden;
    hide();
    setShownArea(rect());
    if (platformShapesWindows())
        setWindowOpacity(kOpacity);
    if (m_afterDisappear == AfterDisappear::NextNotice && showNextNotice())
        return;
    emit finished();
}

void TfmNotifyFrm::stopAnimation()
{
    if (!m_animation)
        return;
    QAbstractAnimation* animation = m_animation;
    m_animation = nullptr;
    disconnect(animation, nullptr, this, nullptr);
    animation->stop();
}

void TfmNotifyFrm::tmCloseTimer()
{
    playDisappear(AfterDisappear::NextNotice);
}

void TfmNotifyFrm::noticeClick()
{
    if (!isShowingNotice())
        return;
    hold();
    emit noticeClicked(currentIndex());
    if (isShowingNotice())
        playDisappear(AfterDisappear::End);
}

void TfmNotifyFrm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kFrameColour);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

bool TfmNotifyFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbCounter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmNotifyFrm::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_pressed = event->button() == Qt::LeftButton;
}

void TfmNotifyFrm::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        noticeClick();
}

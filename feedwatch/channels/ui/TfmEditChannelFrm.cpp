/*
 * Runs a fixed-size modal dialog that edits the record of one channel. The constructor builds the
 * controls once; edit() then copies a node into them with load(), runs the dialog and copies them
 * back with applyTo() only after OK. The link and the description are also kept as members in
 * their loaded form, because the label may show a shortened link and the text control may change
 * line ends. applyTo() writes these members back, so it needs a load() before it. Key presses in
 * the child controls pass through one event filter first, which lets Enter and Escape end the
 * dialog whatever has the focus.
 */
#include "TfmEditChannelFrm.h"

#include "ChannelTree.h"
#include "DateTimeText.h"
#include "DesignColours.h"
#include "DesktopLinks.h"
#include "DialogKeys.h"
#include "FeedAddress.h"
#include "ImageList.h"
#include "PlainText.h"
#include "RecordLimits.h"
#include "RetentionBox.h"
#include "UpdateIntervalBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <limits>

namespace {

// A lower bound, not the final size: it is expanded to the layout's minimum, so a size hint of 350
// x 430 gives a dialog of 350 x 442.
const QSize kClientSize(322, 442);
const QSize kButtonSize(80, 40);
const QColor kBackground(242, 243, 245);
const QColor kLinkColour(0, 0, 128);

QFrame* separator()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A QLineEdit stops at 32767 characters unless told otherwise. Callers with a record limit lower
// the maximum again after this call; lbCopyRight keeps the raised one.
QLineEdit* lineEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    // Names, addresses and descriptions from feeds can be long; nothing may be cut on the way back.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

// With a buddy the ampersand in the text becomes a mnemonic that moves the focus to that control:
// Alt+U on "Adres &URL:" reaches edURL. Without one a QLabel would show the ampersand itself.
QLabel* caption(const QString& text, QWidget* buddy = nullptr)
{
    auto* label = plainLabel(text);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// The button is returned without a parent; the layout it is added to gives it one.
QPushButton* button(const char* name, const QString& text, QStyle::StandardPixmap picture, QStyle* style)
{
    auto* result = new QPushButton(style->standardIcon(picture), text);
    result->setObjectName(QLatin1String(name));
    result->setFlat(true);
    // The designed size, or what a larger font needs for the caption.
    result->setMinimumSize(kButtonSize);
    result->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Speed buttons: reached by the mouse, their mnemonics, Enter and Escape, not by Tab.
    result->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a QDialog are auto-default by themselves. With that off, only the
    // setDefault() call in buildControls() decides which button is the default.
    result->setAutoDefault(false);
    return result;
}

} // namespace

// The default opener and renamer let the dialog work without further setup; setUrlOpener() and
// setRenamer() replace them. The order below matters: the font comes before the measuring of the
// minimum size, and the event filter is installed last because findChildren() returns only the
// children that exist by then.
TfmEditChannelFrm::TfmEditChannelFrm(QWidget* parent, const QLocale& locale)
    : QDialog(parent)
    , m_locale(locale)
    , m_openUrl([](const QUrl& url) { return openOnDesktop(url); })
    , m_rename([](ChannelNode& node, const QString& name) { node.name = name; })
{
    setObjectName(QStringLiteral("fmEditChannelFrm"));
    setWindowTitle(QStringLiteral("Właściwości kanału:"));
    setModal(true);
#ifdef _WIN32
    QFont dialogFont = font();
    dialogFont.setFamily(QStringLiteral("MS Shell Dlg 2"));
    setFont(dialogFont);
#endif
    QPalette background = palette();
    background.setColor(QPalette::Window, designcolours::background(kBackground, QPalette::Window));
    setPalette(background);
    setAutoFillBackground(true);

    buildControls();

    // A fixed border: the designed client area, or more where the platform's font needs it.
    setFixedSize(kClientSize.expandedTo(minimumSizeHint()));
    layout()->activate();

    // The window sees every key first, whichever control has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Makes the controls first, then nests them from the inside out: rows and grids go into inner, the
// frame and the buttons into outer, which belongs to the dialog. The controls start without a
// parent and get one through their layout, so a control left out of the layouts would be neither
// shown nor deleted with the dialog.
void TfmEditChannelFrm::buildControls()
{
    edName = lineEdit("edName");
    edName->setMaxLength(recordlimits::MaxTypedName);
    edURL = lineEdit("edURL");
    edURL->setMaxLength(recordlimits::MaxAddress);
    cbEnabled = new QCheckBox(QStringLiteral("&Aktualizuj automatycznie"));
    cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
    cbBalloonAlerts = new QCheckBox(QStringLiteral("Po synchronizacji informuj o nowych wiadomościach"));
    cbBalloonAlerts->setObjectName(QStringLiteral("cbBalloonAlerts"));
    gbUpdateInterval = new UpdateIntervalBox;
    gbRetention = new RetentionBox(RetentionBox::Kind::Channel);

    mmDescription = new QPlainTextEdit;
    mmDescription->setObjectName(QStringLiteral("mmDescription"));
    mmDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of being typed; otherwise the keyboard could not
    // follow the tab order past the description.
    mmDescription->setTabChangesFocus(true);

    edUserName = lineEdit("edUserName");
    edUserName->setMaxLength(recordlimits::MaxUserName);
    edPassword = lineEdit("edPassword");
    edPassword->setMaxLength(recordlimits::MaxPassword);
    edPassword->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, drawn in place of each typed character.
    edPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    lbLink = plainLabel();
    lbLink->setObjectName(QStringLiteral("lbLink"));
    lbLink->setTextFormat(Qt::PlainText); // a feed's link is never markup
    lbLink->setCursor(Qt::PointingHandCursor);
    // A long address gets no say in the dialog's width: the grid decides how wide the label is,
    // and load() and eventFilter() shorten the text to fit.
    lbLink->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont linkFont = lbLink->font();
    linkFont.setUnderline(true);
    lbLink->setFont(linkFont);
    QPalette linkPalette = lbLink->palette();
    linkPalette.setColor(QPalette::WindowText, designcolours::foreground(kLinkColour, QPalette::Link));
    lbLink->setPalette(linkPalette);

    // A read-only edit rather than a label, so that the text can be selected, copied and scrolled
    // when it is longer than the space fitCopyRight() grants.
    lbCopyRight = lineEdit("lbCopyRight");
    lbCopyRight->setReadOnly(true);
    lbCopyRight->setFrame(false);
    QPalette copyRightPalette = lbCopyRight->palette();
    copyRightPalette.setColor(QPalette::Base, designcolours::background(kBackground)); // blends with the dialog
    lbCopyRight->setPalette(copyRightPalette);

    lbLastUpdate = plainLabel();
    lbLastUpdate->setObjectName(QStringLiteral("lbLastUpdate"));
    lbLastUpdate->setTextFormat(Qt::PlainText);
    lbLastUpdate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbLastBuild = plainLabel();
    lbLastBuild->setObjectName(QStringLiteral("lbLastBuild"));
    lbLastBuild->setTextFormat(Qt::PlainText);
    auto* lastBuildCaption = caption(QStringLiteral("Data ostatniej aktualizacji:"));
    // load() still fills lbLastBuild, but this row stays hidden, and hidden widgets take no room
    // in the grid.
    lastBuildCaption->hide();
    lbLastBuild->hide();

    btCancel = button("btCancel", QStringLiteral("&Anuluj"), QStyle::SP_DialogCancelButton, style());
    btOK = button("btOK", QStringLiteral("&OK"), QStyle::SP_DialogOkButton, style());
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* picture = plainLabel();
    picture->setPixmap(images::icon(images::Channel).pixmap(16, 16));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(caption(QStringLiteral("&Nazwa:"), edName));
    names->addWidget(edName);
    names->addSpacing(4);
    names->addWidget(caption(QStringLiteral("Adres &URL:"), edURL));
    names->addWidget(edURL);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(names, 1);

    auto* gbAuthorization = new QGroupBox(QStringLiteral("Uwierzytelnianie: "));
    gbAuthorization->setObjectName(QStringLiteral("gbAuthorization"));
    auto* credentials = new QGridLayout(gbAuthorization);
    credentials->setContentsMargins(8, 4, 8, 6);
    credentials->setVerticalSpacing(4);
    credentials->addWidget(caption(QStringLiteral("&Nazwa użytkownika:"), edUserName), 0, 0);
    credentials->addWidget(edUserName, 0, 1);
    credentials->addWidget(caption(QStringLiteral("Hasło:"), edPassword), 1, 0);
    credentials->addWidget(edPassword, 1, 1);

    auto* about = new QGridLayout;
    about->setVerticalSpacing(2);
    about->addWidget(caption(QStringLiteral("Link:")), 0, 0);
    about->addWidget(lbLink, 0, 1);
    about->addWidget(caption(QStringLiteral("Prawa autorskie:"), lbCopyRight), 1, 0);
    about->addWidget(lbCopyRight, 1, 1);
    about->setColumnStretch(1, 1);

    auto* dates = new QGridLayout;
    dates->addWidget(caption(QStringLiteral("Data ostatniej synchronizacji:")), 0, 0);
    dates->addWidget(lbLastUpdate, 0, 1);
    dates->addWidget(lastBuildCaption, 1, 0);
    dates->addWidget(lbLastBuild, 1, 1);
    dates->setColumnStretch(1, 1);

    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->setSpacing(4);
    inner->addLayout(top);
    inner->addWidget(cbEnabled);
    inner->addWidget(cbBalloonAlerts);
    inner->addWidget(gbUpdateInterval);
    inner->addWidget(gbRetention);
    inner->addWidget(separator());
    inner->addWidget(caption(QStringLiteral("&Opis:"), mmDescription));
    // The only item here with a stretch factor, so the description takes the height left over by
    // the others.
    inner->addWidget(mmDescription, 1);
    inner->addWidget(gbAuthorization);
    inner->addWidget(separator());
    inner->addLayout(about);
    inner->addWidget(separator());
    inner->addLayout(dates);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    buttons->addWidget(btCancel);
    buttons->addWidget(btOK);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    outer->addWidget(frame, 1);
    outer->addLayout(buttons);

    // setTabOrder() needs both widgets in the same window, so it runs after the layouts have given
    // the controls their parents. The two boxes hold controls of their own: the chain enters each
    // at its first and leaves from its last.
    setTabOrder(edName, edURL);
    setTabOrder(edURL, cbEnabled);
    setTabOrder(cbEnabled, cbBalloonAlerts);
    setTabOrder(cbBalloonAlerts, gbUpdateInterval->firstControl());
    setTabOrder(gbUpdateInterval->lastControl(), gbRetention->firstControl());
    setTabOrder(gbRetention->lastControl(), mmDescription);
    setTabOrder(mmDescription, edUserName);
    setTabOrder(edUserName, edPassword);
    setTabOrder(edPassword, lbCopyRight);
}

QString TfmEditChannelFrm::noDateText()
{
    return QStringLiteral("b.d.");
}

// QUrl keeps the scheme in lower case, so one written in capitals passes too. An http address
// without a host fails on the last test.
bool TfmEditChannelFrm::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// A longer copyright widens the dialog instead of being cut, up to half the screen; beyond that
// the edit scrolls and its tooltip holds the whole text.
void TfmEditChannelFrm::fitCopyRight()
{
    const QString text = lbCopyRight->text();
    const QFontMetrics metrics = lbCopyRight->fontMetrics();
    // Two average characters are added as room around the text. With 600 pixels of text and 7 per
    // character 614 are needed; on a screen 1920 wide the limit is 960, so the edit gets 614 and
    // no tooltip. A text needing 1100 gets 960 and the tooltip.
    const int needed = metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth();
    const QScreen* shown = screen();
    const int limit = shown ? shown->availableGeometry().width() / 2 : 640;
    lbCopyRight->setToolTip(needed > limit ? plainToolTip(text) : QString());
    lbCopyRight->setMinimumWidth(qMin(needed, limit));
    // Every layout between the edit and the dialog keeps its sizes until told.
    for (QWidget* widget = lbCopyRight; widget && widget != this; widget = widget->parentWidget())
        widget->updateGeometry();
    // Without this minimumSizeHint() below could still answer from sizes cached before the new
    // minimum width.
    for (QLayout* nested : findChildren<QLayout*>())
        nested->invalidate();
    layout()->activate();
    setFixedSize(kClientSize.expandedTo(minimumSizeHint()));
}

// Sets each control anew, since the dialog is reused and still holds the previous channel. A node
// without a record is shown with the values of a default TtvChannel.
void TfmEditChannelFrm::load(const ChannelNode& node)
{
    static const TtvChannel none;
    const TtvChannel& record = node.record() ? *node.record() : none;

    edName->setText(node.name);
    edURL->setText(record.url);
    edURL->setCursorPosition(0); // the start of an address says more than its end
    m_description = record.description;
    mmDescription->setPlainText(record.description);
    // applyTo() reads this flag to tell an edited description from an untouched one, so it must be
    // false once the text is filled in. An untouched text with "\r\n" line ends then goes back
    // with them, while the document would return "\n".
    mmDescription->document()->setModified(false);
    cbEnabled->setChecked(record.enabled);
    cbBalloonAlerts->setChecked(record.alerts);
    gbUpdateInterval->setMinutes(record.updateInterval);
    gbRetention->setKeepDays(record.keepDays);
    gbRetention->setKeepCap(record.keepCap);
    edUserName->setText(record.username);
    edPassword->setText(record.password);
    lbCopyRight->setText(record.copyright);
    lbCopyRight->setCursorPosition(0);
    // Needs the text set above, and comes before the link is shortened because it may change the
    // width of the dialog.
    fitCopyRight();
    m_link = record.link;
    lbLink->setToolTip(plainToolTip(m_link));
    // The label may not have its final width before the dialog is shown; the Resize branch of
    // eventFilter() shortens m_link again when the width changes.
    lbLink->setText(lbLink->fontMetrics().elidedText(m_link, Qt::ElideRight, lbLink->width()));

    const QString lastUpdate = DateTimeText(m_locale).toText(record.lastupdate);
    lbLastUpdate->setText(lastUpdate.isEmpty() ? noDateText() : lastUpdate);
    lbLastBuild->setText(record.lastbuild.isEmpty() ? noDateText() : record.lastbuild);

    // A reused dialog would otherwise open with the focus where it was last left. With the name
    // selected, typing replaces it.
    edName->setFocus();
    edName->selectAll();
}

// Changes the node alone and leaves the dialog as it is. A node without a record is left
// untouched, its name included.
void TfmEditChannelFrm::applyTo(ChannelNode& node) const
{
    TtvChannel* record = node.record();
    if (!record)
        return;
    // The renamer must keep the node and its record alive: the record pointer fetched above is
    // used after this call.
    m_rename(node, edName->text());
    // A password written into the address moves into the fields below, out of the tree file.
    const feedaddress::Credentials written = feedaddress::takeCredentials(edURL->text());
    record->url = written.address;
    if (mmDescription->document()->isModified()) {
        // Raw text keeps non-breaking spaces; paragraph breaks become plain new lines.
        record->description =
            recordlimits::cut(mmDescription->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'),
                              recordlimits::MaxDescription);
    } else {
        record->description = m_description;
    }
    record->enabled = cbEnabled->isChecked();
    // Credentials found in the address win as a pair, whatever the two fields show. They are cut
    // here because they did not pass through the length limits of those fields.
    record->username =
        written.found ? recordlimits::cut(written.userName, recordlimits::MaxUserName) : edUserName->text();
    record->password =
        written.found ? recordlimits::cut(written.password, recordlimits::MaxPassword) : edPassword->text();
    record->link = m_link;
    record->alerts = cbBalloonAlerts->isChecked();
    record->updateInterval = gbUpdateInterval->minutes();
    record->keepDays = gbRetention->keepDays();
    record->keepCap = gbRetention->keepCap();
}

// The node is written to after exec() returns, so it must outlive the whole time the dialog is
// open. Cancel leaves it unchanged, because until then only the controls were edited.
bool TfmEditChannelFrm::edit(ChannelNode& node)
{
    if (!node.isChannel() || !node.record())
        return false;
    load(node);
    if (exec() != QDialog::Accepted)
        return false;
    applyTo(node);
    return true;
}

void TfmEditChannelFrm::lbLinkClick()
{
    // Blanks around the link are dropped for opening only; m_link keeps them and goes back into
    // the record as loaded.
    const QUrl url(m_link.trimmed());
    // A feed decides this address: only web pages go to the desktop, never files or scripts.
    if (isWebAddress(url) && m_openUrl)
        m_openUrl(url);
}

// Serves two purposes: resizing and clicks of lbLink, and key presses of the other child controls.
// Returning true keeps the event from the control, so an edit never handles Enter or Escape by
// itself.
bool TfmEditChannelFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbLink) {
        if (event->type() == QEvent::Resize) {
            // The label's Ignored size policy keeps the new text from changing the width it was
            // just fitted to.
            lbLink->setText(lbLink->fontMetrics().elidedText(m_link, Qt::ElideRight, lbLink->width()));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Acts on release within the label, so a press can be called off by dragging away
            // before letting go.
            if (mouse->button() == Qt::LeftButton && lbLink->rect().contains(mouse->position().toPoint()))
                lbLinkClick();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (!isEnterKey(key->key()))
        return false;
    // Holds for the description only; Ctrl+Enter or Shift+Enter in another control closes the
    // dialog with OK like plain Enter.
    if (watched == mmDescription && (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        mmDescription->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    accept();
    return true;
}

// Covers keys that reach the dialog itself, which its own event filter on the children does not
// see. Escape goes on to QDialog, which rejects.
void TfmEditChannelFrm::keyPressEvent(QKeyEvent* event)
{
    if (isEnterKey(event->key())) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmEditChannelFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* where = screen()) {
        // The frame includes the title bar, so the whole window is centred, and within the area
        // that the desktop's bars leave free.
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
}

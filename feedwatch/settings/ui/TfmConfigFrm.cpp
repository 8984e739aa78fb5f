#include "TfmConfigFrm.h"

#include "AppInfo.h"
#include "DesignColours.h"
#include "DialogKeys.h"
#include "IniFile.h"
#include "IntervalSpinBox.h"
#include "MessageBox.h"
#include "PlainText.h"
#include "RetentionBox.h"
#include "SettingsKeys.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <array>

namespace {

const QSize kClientSize(317, 276);
const QSize kButtonSize(80, 40);
const QColor kBackground(242, 243, 245);
constexpr int kIntervalWidth = 55;
constexpr int kPortWidth = 63;

// The order in which creation fills the controls.
constexpr std::array<const settings::Key*, 11> readOrder{
    &settings::key::seInterval,    &settings::key::cbUpdates,       &settings::key::cbBalloon,
    &settings::key::cbEnableProxy, &settings::key::edProxyServer,   &settings::key::edProxyPort,
    &settings::key::edProxyUser,   &settings::key::edProxyPassword, &settings::key::cbCloseAction,
    &settings::key::cbAutorun,     &settings::key::cbSyncAtStart,
};

// Controls carry the names of the keys they hold.
QCheckBox* checkBox(const settings::Key& key, const QString& text)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(key.keyName());
    return box;
}

QLineEdit* lineEdit(const settings::Key& key)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(key.keyName());
    return edit;
}

QLabel* caption(const char* name, const QString& text, QWidget* buddy)
{
    auto* label = plainLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

QPushButton* button(const char* name, const QString& text)
{
    auto* result = new QPushButton(text);
    result->setObjectName(QLatin1String(name));
    result->setFixedSize(kButtonSize);
    // Enter is handled by the window itself, wherever the focus is.
    result->setAutoDefault(false);
    return result;
}

} // namespace

TfmConfigFrm::TfmConfigFrm(const QString& settingsPath, const PasswordVault& vault, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_settingsPath(settingsPath)
    , m_vault(vault)
    , m_errorHandler([this](const QString& message) {
        MessageBox::error(this, appinfo::captionInformation(), internalErrorText(message));
    })
{
    setObjectName(QStringLiteral("fmConfigFrm"));
    setWindowTitle(QStringLiteral("Ustawienia programu:"));
    setModal(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, designcolours::background(kBackground, QPalette::Window));
    setPalette(background);
    setAutoFillBackground(true);

    buildControls();

    // A fixed border: the designed client area, or more where the platform's font needs it.
    setFixedSize(kClientSize.expandedTo(minimumSizeHint()));

    // Nested widgets are included, such as the line edit inside the spin box. A control added
    // after this loop would keep its own handling of Enter and Escape.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // Needs the controls in place. Nobody can be connected to the signals yet, so a stored autorun
    // tick is only shown here; reactToStoredAutorun can report it later.
    readSettings();
    m_shown = current();
}

void TfmConfigFrm::buildControls()
{
    seInterval = new IntervalSpinBox;
    seInterval->setObjectName(settings::key::seInterval.keyName());
    // Read alone, the box would take the group's title for its name.
    seInterval->setAccessibleName(QStringLiteral("Uaktualniaj kanały co (minut)"));
    seInterval->setValue(settings::key::seInterval.defaultInt());
    seInterval->setFixedWidth(qMax(kIntervalWidth, seInterval->minimumSizeHint().width()));
    cbUpdates = checkBox(settings::key::cbUpdates, QStringLiteral("&Uaktualniaj kanały co:"));
    cbBalloon = checkBox(settings::key::cbBalloon, QStringLiteral("Pokazuj powiadomienia o nowych wiadomościach"));
    cbSyncAtStart = checkBox(settings::key::cbSyncAtStart, QStringLiteral("Synchronizuj przy starcie"));

    cbEnableProxy = checkBox(settings::key::cbEnableProxy, QStringLiteral("&Używaj Proxy"));
    edProxyServer = lineEdit(settings::key::edProxyServer);
    edProxyPort = lineEdit(settings::key::edProxyPort);
    edProxyPort->setFixedWidth(kPortWidth);
    edProxyUser = lineEdit(settings::key::edProxyUser);
    edProxyPassword = lineEdit(settings::key::edProxyPassword);
    edProxyPassword->setEchoMode(QLineEdit::Password);
    edProxyPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    cbAutorun = checkBox(settings::key::cbAutorun, QStringLiteral("&Uruchamiaj program przy starcie systemu"));
    cbCloseAction =
        checkBox(settings::key::cbCloseAction, QStringLiteral("Po zamknięciu okna głównego ukryj program w tray'u"));

    gbRetention = new RetentionBox(RetentionBox::Kind::Settings);

    btCancel = button("btCancel", QStringLiteral("&Anuluj"));
    btOK = button("btOK", QStringLiteral("&OK"));
    connect(btOK, &QPushButton::clicked, this, &TfmConfigFrm::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TfmConfigFrm::btCancelClick);
    // clicked comes from the user only (mouse, space, mnemonic), never from setChecked.
    connect(cbAutorun, &QCheckBox::clicked, this, [this] { emit autorunClicked(cbAutorun->isChecked()); });

    auto* gbSync = new QGroupBox(QStringLiteral(" Synchronizacja: "));
    gbSync->setObjectName(QStringLiteral("gbSync"));
    auto* sync = new QGridLayout(gbSync);
    sync->setContentsMargins(4, 2, 4, 4);
    sync->setVerticalSpacing(2);
    sync->setHorizontalSpacing(4);
    auto* minutes = plainLabel(QStringLiteral("minut."));
    minutes->setObjectName(QStringLiteral("lbMinutes"));
    sync->addWidget(cbUpdates, 0, 0);
    sync->addWidget(seInterval, 0, 1);
    sync->addWidget(minutes, 0, 2);
    sync->addWidget(cbBalloon, 1, 0, 1, 4);
    sync->addWidget(cbSyncAtStart, 2, 0, 1, 4);
    sync->setColumnStretch(3, 1);

    auto* gbProxy = new QGroupBox(QStringLiteral(" Ustawienia Proxy "));
    gbProxy->setObjectName(QStringLiteral("gbProxy"));
    auto* proxy = new QGridLayout(gbProxy);
    proxy->setContentsMargins(6, 2, 8, 6);
    proxy->setVerticalSpacing(3);
    proxy->setHorizontalSpacing(4);
    proxy->addWidget(cbEnableProxy, 0, 2, 1, 2, Qt::AlignLeft);
    proxy->addWidget(caption("lbProxyServer", QStringLiteral("&Serwer proxy:"), edProxyServer), 1, 0);
    proxy->addWidget(edProxyServer, 1, 1);
    proxy->addWidget(caption("lbProxyPort", QStringLiteral("&Port:"), edProxyPort), 1, 2, Qt::AlignRight);
    proxy->addWidget(edProxyPort, 1, 3);
    proxy->addWidget(caption("lbProxyUser", QStringLiteral("&Użytkownik:"), edProxyUser), 2, 0);
    proxy->addWidget(edProxyUser, 2, 1, 1, 3);
    proxy->addWidget(caption("lbProxyPassword", QStringLiteral("&Hasło:"), edProxyPassword), 3, 0);
    proxy->addWidget(edProxyPassword, 3, 1, 1, 3);
    proxy->setColumnStretch(1, 1);

    // The frame line around the two groups.
    auto* bvGroups = new QFrame;
    bvGroups->setObjectName(QStringLiteral("bvGroups"));
    bvGroups->setFrameShape(QFrame::Box);
    bvGroups->setFrameShadow(QFrame::Sunken);
    auto* groups = new QVBoxLayout(bvGroups);
    groups->setContentsMargins(2, 2, 2, 2);
    groups->setSpacing(4);
    groups->addWidget(gbSync);
    groups->addWidget(gbProxy);
    groups->addWidget(gbRetention);

    auto* imIcon = plainLabel();
    imIcon->setObjectName(QStringLiteral("imIcon"));
    imIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(24, 24));
    imIcon->setFixedSize(24, 24);

    auto* options = new QVBoxLayout;
    options->setContentsMargins(2, 0, 0, 0);
    options->setSpacing(0);
    options->addWidget(cbAutorun);
    options->addWidget(cbCloseAction);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(bvGroups);
    right->addLayout(options);
    right->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(imIcon, 0, Qt::AlignTop);
    top->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addStretch(1);
    buttons->addWidget(btCancel);
    buttons->addWidget(btOK);

    auto* outer = new QVBoxLayout(this);
    // Room between the controls and the border, as the other dialogs leave.
    outer->setContentsMargins(4, 6, 8, 8);
    outer->setSpacing(2);
    outer->addLayout(top, 1);
    outer->addLayout(buttons);

    setTabOrder(seInterval, cbUpdates);
    setTabOrder(cbUpdates, cbBalloon);
    setTabOrder(cbBalloon, cbSyncAtStart);
    setTabOrder(cbSyncAtStart, edProxyServer);
    setTabOrder(edProxyServer, edProxyUser);
    setTabOrder(edProxyUser, edProxyPassword);
    setTabOrder(edProxyPassword, cbEnableProxy);
    setTabOrder(cbEnableProxy, edProxyPort);
    setTabOrder(edProxyPort, gbRetention->firstControl());
    setTabOrder(gbRetention->lastControl(), cbAutorun);
    setTabOrder(cbAutorun, cbCloseAction);
    setTabOrder(cbCloseAction, btCancel);
    setTabOrder(btCancel, btOK);
}

void TfmConfigFrm::readSettings()
{
    const IniFile ini(m_settingsPath);
    gbRetention->setSettings(settings::readInt(ini, settings::key::cbKeepItems),
                             settings::readInt(ini, settings::key::seKeepDays),
                             settings::readInt(ini, settings::key::seKeepCap));
    for (const settings::Key* key : readOrder) {
        QWidget* control = findChild<QWidget*>(key->keyName());
        if (key == &settings::key::edProxyPassword) {
            edProxyPassword->setText(settings::readPassword(ini, *key, m_vault, &m_unreadableProxyPassword));
        } else if (key->type == settings::KeyType::Integer) {
            // Brings a hand-edited value into range, as typing would.
            seInterval->setValue(settings::readInt(ini, *key));
        } else if (key->type == settings::KeyType::Flag) {
            qobject_cast<QCheckBox*>(control)->setChecked(settings::readFlag(ini, *key));
        } else {
            qobject_cast<QLineEdit*>(control)->setText(settings::readText(ini, *key));
        }
    }
}

bool TfmConfigFrm::writeSettings(QString* error)
{
    IniFile ini(m_settingsPath);
    for (const settings::Key* key : settings::dialogOkOrder) {
        if (key == &settings::key::edProxyPassword) {
            // A stored password this user's key cannot open stays until a new one is typed.
            if (edProxyPassword->text().isEmpty() && !m_unreadableProxyPassword.isEmpty()) {
                if (!settings::writeText(ini, *key, m_unreadableProxyPassword)) {
                    *error = ini.lastError();
                    return false;
                }
                continue;
            }
            // Stored protected only; writePassword names its own reason (protection or file).
            if (!settings::writePassword(ini, *key, edProxyPassword->text(), m_vault, error))
                return false;
            m_unreadableProxyPassword.clear();
            continue;
        }
        const QWidget* control = findChild<QWidget*>(key->keyName());
        bool written = false;
        if (key->type == settings::KeyType::Integer) {
            written = settings::writeInt(ini, *key, integerValue(*key));
        } else if (key->type == settings::KeyType::Flag) {
            written = settings::writeFlag(ini, *key, qobject_cast<const QCheckBox*>(control)->isChecked());
        } else {
            written = settings::writeText(ini, *key, qobject_cast<const QLineEdit*>(control)->text());
        }
        if (!written) {
            *error = ini.lastError();
            return false;
        }
    }
    // Written once it is used: a file that never had the key keeps its bytes while it stays off.
    const settings::Key& atStart = settings::key::cbSyncAtStart;
    const bool stored = ini.readString(atStart.sectionName(), atStart.keyName(), QStringLiteral("\n")) != u"\n";
    if ((stored || cbSyncAtStart->isChecked()) && !settings::writeFlag(ini, atStart, cbSyncAtStart->isChecked())) {
        *error = ini.lastError();
        return false;
    }
    return true;
}

int TfmConfigFrm::integerValue(const settings::Key& key) const
{
    if (&key == &settings::key::cbKeepItems)
        return gbRetention->choice();
    if (&key == &settings::key::seKeepDays)
        return gbRetention->daysValue();
    if (&key == &settings::key::seKeepCap)
        return gbRetention->capValue();
    return seInterval->value();
}

int TfmConfigFrm::keepDays() const
{
    return gbRetention->keepDays().value_or(gbRetention->daysValue());
}

int TfmConfigFrm::keepCap() const
{
    return gbRetention->capValue();
}

// Like the getters after it, this reads the control and not the file, so while the dialog is open
// it gives unsaved changes.
int TfmConfigFrm::interval() const
{
    return seInterval->value();
}

bool TfmConfigFrm::updatesOn() const
{
    return cbUpdates->isChecked();
}

bool TfmConfigFrm::syncAtStartOn() const
{
    return cbSyncAtStart->isChecked();
}

bool TfmConfigFrm::balloonOn() const
{
    return cbBalloon->isChecked();
}

bool TfmConfigFrm::autorunOn() const
{
    return cbAutorun->isChecked();
}

bool TfmConfigFrm::closeActionHides() const
{
    return cbCloseAction->isChecked();
}

ProxyValues TfmConfigFrm::proxy() const
{
    ProxyValues values;
    values.enabled = cbEnableProxy->isChecked();
    values.server = edProxyServer->text();
    // Passed on as text. btOKClick checks it only while the proxy is on, so with enabled false it
    // may be no number.
    values.port = edProxyPort->text();
    values.user = edProxyUser->text();
    values.password = edProxyPassword->text();
    return values;
}

// Reports a tick that came from the stored setting as if the user had just clicked it; the
// receiver must be connected before the call. A clear box is not reported, so it causes no
// removal.
void TfmConfigFrm::reactToStoredAutorun()
{
    if (cbAutorun->isChecked())
        emit autorunClicked(true);
}

QString TfmConfigFrm::portErrorText()
{
    return QStringLiteral("Podaj poprawną liczbę całkowitą jako numer portu Proxy");
}

QString TfmConfigFrm::internalErrorText(const QString& message)
{
    return QStringLiteral("Wystąpił błąd wewnętrzny (") + message + QStringLiteral("). Przepraszamy za utrudnienie.");
}

// Checks the port, bounds the interval, saves and only then closes. The interval must be set
// before writeSettings, which stores seInterval->value(): a typed 12 is read by textValue as 12,
// bounded to 30, and 30 is written.
void TfmConfigFrm::btOKClick()
{
    int port = 0;
    // The port matters only with the proxy on. The check stands before any write, so a bad port
    // leaves the dialog open and the file untouched.
    if (cbEnableProxy->isChecked() && !IniFile::parseInteger(edProxyPort->text(), &port)) {
        MessageBox::error(this, appinfo::captionError(), portErrorText());
        edProxyPort->setFocus();
        return;
    }
    // The field shows, and the file gets, the interval in range (a typed 5000 becomes 2000).
    seInterval->setValue(
        qBound(IntervalSpinBox::minimumMinutes, seInterval->textValue(), IntervalSpinBox::maximumMinutes));

    QString error;
    // After a failure the dialog stays open with the user's entries, and m_shown still holds the
    // earlier values for Cancel.
    if (!writeSettings(&error)) {
        if (m_errorHandler)
            m_errorHandler(error);
        return;
    }
    m_shown = current();
    emit settingsApplied();
    accept();
}

void TfmConfigFrm::btCancelClick()
{
    reject();
}

// btCancel, Escape and the window's close button all end here, the last because QDialog calls
// reject on closing. The controls are put back since the same dialog may be opened again.
void TfmConfigFrm::reject()
{
    restore(m_shown);
    QDialog::reject();
}

TfmConfigFrm::Shown TfmConfigFrm::current() const
{
    Shown values;
    values.interval = seInterval->value();
    values.updates = cbUpdates->isChecked();
    values.balloon = cbBalloon->isChecked();
    values.syncAtStart = cbSyncAtStart->isChecked();
    values.closeAction = cbCloseAction->isChecked();
    values.proxy = proxy();
    values.keepChoice = gbRetention->choice();
    values.keepDays = gbRetention->daysValue();
    values.keepCap = gbRetention->capValue();
    return values;
}

void TfmConfigFrm::restore(const Shown& values)
{
    seInterval->setValue(values.interval);
    cbUpdates->setChecked(values.updates);
    cbBalloon->setChecked(values.balloon);
    cbSyncAtStart->setChecked(values.syncAtStart);
    cbCloseAction->setChecked(values.closeAction);
    cbEnableProxy->setChecked(values.proxy.enabled);
    edProxyServer->setText(values.proxy.server);
    edProxyPort->setText(values.proxy.port);
    edProxyUser->setText(values.proxy.user);
    edProxyPassword->setText(values.proxy.password);
    gbRetention->setSettings(values.keepChoice, values.keepDays, values.keepCap);
}

// Sees a key before the child it was meant for, and true keeps it from that child. Enter therefore
// saves even with the focus on btCancel, while Space still presses the focused button.
bool TfmConfigFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        btCancelClick();
        return true;
    }
    if (isEnterKey(key->key())) {
        btOKClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmConfigFrm::keyPressEvent(QKeyEvent* event)
{
    // Reached when no control has the focus.
    if (isEnterKey(event->key())) {
        btOKClick();
        return;
    }
    // Escape needs no case here, because QDialog answers it with reject, which is overridden
    // above.
    QDialog::keyPressEvent(event);
}

void TfmConfigFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show sent by the window system, as after minimising, must not renew m_shown: edits in
    // progress would then survive Cancel.
    if (event->spontaneous())
        return;
    m_shown = current();
    if (const QScreen* where = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    seInterval->setFocus();
}

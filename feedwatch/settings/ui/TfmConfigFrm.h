#pragma once

#include "PasswordVault.h"

#include <QDialog>
#include <QString>

#include <functional>

class IntervalSpinBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class RetentionBox;

namespace settings {
struct Key;
}

// The proxy as the settings dialog holds it; the download reads it at every call.
struct ProxyValues
{
    bool enabled = false;
    QString server;
    QString port = QStringLiteral("0"); // as typed; a whole number whenever OK let it through
    QString user;                       // when not empty, the proxy gets Basic authentication
    QString password;                   // plain
};

// "Ustawienia programu:": the periodic synchronisation, notifications, proxy, autorun and close
// action. Created once at start-up and kept for the run: its controls are the program's live
// settings, which other windows read through the getters. The constructor reads its keys from
// the settings file; OK writes them back (the proxy password protected) and reports
// settingsApplied(); Cancel puts the controls back as they were when the dialog was shown.
// The window sees every key first: Enter anywhere is OK, Escape is Cancel.
class TfmConfigFrm : public QDialog
{
    Q_OBJECT
public:
    // Receives the error text of a failed write; the default shows the internal-error message.
    using ErrorHandler = std::function<void(const QString& message)>;

    // Reads its keys at once. The vault is copied (it is no more than where its key lives).
    TfmConfigFrm(const QString& settingsPath, const PasswordVault& vault, QWidget* parent = nullptr);

    int interval() const; // minutes, always within 30..2000
    bool updatesOn() const;
    bool balloonOn() const;
    // "Synchronizuj przy starcie" (cbSyncAtStart).
    bool syncAtStartOn() const;
    bool autorunOn() const;
    bool closeActionHides() const;
    ProxyValues proxy() const;
    // Items that left the feed, for channels without a retention of their own: days as a
    // channel record holds them (a number, always or not at all) and the cap.
    int keepDays() const;
    int keepCap() const;

    const QString& settingsPath() const { return m_settingsPath; }

    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

    // A stored autorun of true registers the entry again at every start (with the current
    // program path): call once after connecting autorunClicked.
    void reactToStoredAutorun();

    // Cancel (also Escape and the close button): nothing is written; the controls get back what
    // they held when the dialog was shown.
    void reject() override;

    static QString portErrorText();
    static QString internalErrorText(const QString& message);

signals:
    // Every key was written: the owner applies the interval to its timer.
    void settingsApplied();
    // The autorun box was clicked (ticked afterwards or not); it acts at once, whatever OK or
    // Cancel follows.
    void autorunClicked(bool ticked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What Cancel restores. The autorun box is left out: its click has already acted.
    struct Shown
    {
        int interval = 60;
        bool updates = false;
        bool balloon = true;
        bool syncAtStart = false;
        bool closeAction = true;
        ProxyValues proxy;
        int keepChoice = 0;
        int keepDays = 30;
        int keepCap = 1000;
    };

    // OK: checks the port, writes the ten keys in order (and cbSyncAtStart once it has been used), reports
    // settingsApplied() and closes. A failed write goes to the error handler and leaves the dialog open.
    void btOKClick();
    void btCancelClick();

    void buildControls();
    void readSettings();
    bool writeSettings(QString* error);
    Shown current() const;
    int integerValue(const settings::Key& key) const;
    void restore(const Shown& values);

    IntervalSpinBox* seInterval;
    QCheckBox* cbUpdates;
    QCheckBox* cbBalloon;
    QCheckBox* cbSyncAtStart;
    QCheckBox* cbEnableProxy;
    QLineEdit* edProxyServer;
    QLineEdit* edProxyPort;
    QLineEdit* edProxyUser;
    QLineEdit* edProxyPassword;
    QCheckBox* cbAutorun;
    QCheckBox* cbCloseAction;
    RetentionBox* gbRetention;
    QPushButton* btCancel;
    QPushButton* btOK;

    QString m_settingsPath;
    PasswordVault m_vault;
    QString m_unreadableProxyPassword; // stored text the key could not open, kept until replaced
    ErrorHandler m_errorHandler;
    Shown m_shown;
};

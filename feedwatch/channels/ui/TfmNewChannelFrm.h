#pragma once

#include "ChannelSink.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <memory>

class Downloader;
class DownloadProgress;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Dodaj nowy kanał RSS:": adds channels by a typed feed address (page tsEnterName) or by ticking
// them in the published channel list (page tsList, shown first). Every new channel is probed: its
// feed is downloaded once into temp/channel_info.xml and its own description makes the record.
// Created once and reused; the list is downloaded again (to temp/lvChannels.xml) whenever the list
// page is shown. Enter acts as "&Subskrybuj", Escape as "&Anuluj", whichever control has the focus.
class TfmNewChannelFrm : public QDialog
{
    Q_OBJECT
public:
    enum Page { tsEnterName = 0, tsList = 1 };
    // Columns of lvChannels; only the first two are shown.
    enum Column { colName = 0, colAuthentication, colUrl, colUser, colPassword, colCheck, columnCount };
    // Row icons of lvChannels.
    enum RowIcon { channelRow = 0, headingRow = 1 };

    // dataFolder resolves a ChannelsListURL without a scheme; tempFolder holds the two work files.
    TfmNewChannelFrm(Downloader& http, ChannelSink sink, const QString& dataFolder, const QString& tempFolder,
                     QWidget* parent = nullptr);
    ~TfmNewChannelFrm() override;

    // The setting ChannelsListURL as read at start-up: an http(s) or file: address as it stands, a
    // value without a scheme a file in the data folder, empty no list (ResolveChannelsListUrl).
    void setChannelsListUrl(const QString& setting);
    QUrl channelsListUrl() const { return m_listUrl; }

    // Fills lvChannels from the list at url, leaving out channels already in the tree; false, after
    // its message, when no list could be had.
    bool LoadChannelList(const QUrl& url);
    // Downloads one feed, reads its channel and adds it under the selected group (the selected
    // channel's parent, or the root). Each failure shows its message; true when a channel was added.
    bool ProbeChannel(const QString& url, const QString& userName, const QString& password, bool alerts);

    QString channelListFile() const; // temp/lvChannels.xml
    QString channelInfoFile() const; // temp/channel_info.xml

    // The texts that appear in this dialog's message boxes.
    static QString listFailedText();
    static QString probeFailedText();
    static QString badFormatText();
    static QString nothingCheckedText();
    // The question asked before a feed already in the tree is added again.
    static QString alreadySubscribedText(const QString& url, const QString& name);
    static QString treeTooLargeText();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    QWidget* buildUrlPage();
    QWidget* buildListPage();
    void buildStatusBar();

    void FormShow();
    void reloadList();
    bool fetchChannelList(const QUrl& url);
    void pgMainChange(int index);
    void edURLChange();
    void lvChannelsChange();
    void lvChannelsClick(QTreeWidgetItem* item);
    void lvChannelsItemChanged(QTreeWidgetItem* item, int column);
    void cbBalloonAlertsClick();
    void edUserNameChange();
    void edPasswordChange();
    void btNextClick();
    void btCancelClick();
    void clearCredentials();
    void subscribeFromList();
    void placeProgressPanel();

    // One address probed; a web page instead of a feed is searched for the feeds it announces
    // when mayDiscover (once: a feed address found there is not searched again).
    bool probeAddress(const QString& url, const QString& userName, const QString& password, bool alerts,
                      bool mayDiscover);
    enum class Discovery { None, Found, Cancelled };
    Discovery discoverFeed(const QString& fileName, const QString& pageUrl, QUrl& feed);

    static bool isHeading(const QTreeWidgetItem* item);
    static QString rowPassword(const QTreeWidgetItem* row);
    static constexpr int PasswordRole = Qt::UserRole + 1;
    QTreeWidgetItem* selectedRow() const;

    Downloader& m_http;
    ChannelSink m_sink;
    QString m_dataFolder;
    QString m_tempFolder;
    QUrl m_listUrl;

    QTabWidget* pgMain = nullptr;
    QWidget* tsEnterNamePage = nullptr;
    QWidget* tsListPage = nullptr;
    QLineEdit* edURL = nullptr;
    QTreeWidget* lvChannels = nullptr;
    QLineEdit* edUserName = nullptr;
    QLineEdit* edPassword = nullptr;
    QCheckBox* cbBalloonAlerts = nullptr;
    QPushButton* btNext = nullptr;
    QPushButton* btCancel = nullptr;
    QFrame* pnProgress = nullptr;
    QStatusBar* sbStatus = nullptr;
    QLabel* sbStatusPanel0 = nullptr;
    QLabel* sbStatusPanel1 = nullptr;
    QProgressBar* pbDownloadProgress = nullptr;
    std::unique_ptr<DownloadProgress> m_progress;

    bool m_busy = false;       // a subscription is running: no second one from Enter or the button
    bool m_loginRefused = false; // the last probe's server answered 401
    quint64 m_cancels = 0;     // Cancels while a subscription ran; a probe that sees it change adds nothing
    bool m_showingRow = false; // lvChannelsChange is filling the edits from the selected row
};

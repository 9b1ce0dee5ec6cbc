// FormUrlBrowser: the URL picker behind every "Pick with Browser..." button. The user browses to
// a page inside the dialog (an address field, the page shown with clickable links) and picks it
// with OK; the caller then reads Result (1 picked, 2 cancelled), CurUrl (the address of the last
// page shown, without user name and password, "" before any) and CurTitle (its <title>).
//
// The picker judges no address for its caller; callers check the scheme they accept. It only
// browses: http and https pages are fetched, nothing else (no FTP, no local files). A page is
// shown as text with its links: no image, style sheet, script or any other resource is loaded
// from the network or the disk. A fetch gives up after a time-out or past a size cap, and a page
// that is not HTML or not UTF-8 is reported in the dialog's status line. Everything from the
// network (address, title, page text) is shown as plain text.
//
// Calling order: construct, Init (start address, may be empty), ShowModal (owned by the caller's
// window), ShowForms, read the three results, destroy (which saves the window position under
// "Pos_UrlBrowser").
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <string>
#include <string_view>

#include "analyser/widgets/modal_form.h"

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

// The page view: a text browser that loads no resource of any kind (images, style sheets) and
// opens no link by itself.
class UrlBrowserPageView : public QTextBrowser {
    Q_OBJECT

public:
    explicit UrlBrowserPageView(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

class FormUrlBrowser : public ModalForm {
    Q_OBJECT

public:
    // Pages larger than this are not shown.
    static constexpr std::int64_t kMaxPageBytes = 2 * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 20000;

    explicit FormUrlBrowser(QWidget* parent = nullptr);
    ~FormUrlBrowser() override;

    // Places the dialog (the saved position, else the lower left-hand corner of the screen) and
    // starts at the address; an empty address shows an empty page.
    void Init(std::string_view start_address);
    // Nothing: no other window is hidden while the picker is open on this platform. Kept for the
    // callers' calling order.
    void ShowForms() {}

    [[nodiscard]] const std::string& CurUrl() const { return cur_url_; }
    [[nodiscard]] const std::string& CurTitle() const { return cur_title_; }

    // Fetches an address typed by the user (a text without a scheme is taken as http).
    void Navigate(std::string_view address);
    // Follows a link of the shown page (relative links resolve against the page's address).
    void FollowLink(const QUrl& link);
    // Time-out of one fetch, in milliseconds (tests shorten it).
    void SetTimeoutMs(int ms) { timeout_ms_ = ms; }
    // True while a page is being fetched.
    [[nodiscard]] bool Loading() const { return !reply_.isNull(); }

    [[nodiscard]] QLineEdit* EditAddress() const { return edit_address_; }
    [[nodiscard]] QPushButton* ButGo() const { return but_go_; }
    [[nodiscard]] UrlBrowserPageView* PageView() const { return page_view_; }
    [[nodiscard]] QLabel* LabCurUrl() const { return lab_cur_url_; }
    [[nodiscard]] QLabel* LabCurTitle() const { return lab_cur_title_; }
    [[nodiscard]] QLabel* LabStatus() const { return lab_status_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

    // The text of the first <title> of an HTML page, character references decoded, blanks
    // collapsed; "" without one.
    [[nodiscard]] static QString PageTitle(const QString& html);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A fetch ended: shown (a page now current) or not (the status line says why).
    void fetchFinished(bool shown);

private:
    void Fetch(const QUrl& url);
    void OnMetaData();
    void OnReadyRead();
    void OnFinished();
    void OnTimeout();
    void ShowPage(const QUrl& url, const QByteArray& body, const QString& content_type);
    void SetCurrent(const QUrl& url, const QString& title);
    void SetStatus(const QString& text);
    void EndFetch(bool shown);

    QLabel* label1_;
    QLineEdit* edit_address_;
    QPushButton* but_go_;
    UrlBrowserPageView* page_view_;
    QLabel* lab_status_;
    QLabel* lab_cur_url_;
    QLabel* lab_cur_title_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;

    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QTimer timeout_;
    int timeout_ms_ = kDefaultTimeoutMs;
    bool too_large_ = false;
    bool timed_out_ = false;
    QUrl page_url_;
    std::string cur_url_;
    std::string cur_title_;
};

/*
 * Fetches one page at a time over http or https, shows it in a view that loads nothing by itself,
 * and keeps its address and title as the current page. Typed addresses pass through Navigate and
 * clicked links through FollowLink; both check scheme and host before calling Fetch. The reply's
 * signals then lead to OnFinished, which also receives fetches aborted for size or time and tells
 * them apart by too_large_ and timed_out_. A failed fetch does not reach SetCurrent, so the page
 * before it stays current.
 */
#include "analyser/widgets/form_url_browser.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/widgets/utils_widgets.h"

namespace {

// The key under which the destructor saves the window's position and Init looks it up; both must
// use the same one.
constexpr std::string_view kPositionValue = "Pos_UrlBrowser";

bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

// Parameters are cut off first, so "text/html; charset=utf-8" counts as "text/html". A reply
// without a type is treated as HTML.
bool IsHtmlType(const QString& content_type) {
    const QString type = content_type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type.isEmpty() || type == QStringLiteral("text/html") ||
           type == QStringLiteral("application/xhtml+xml");
}

// The address as shown and returned: no user name or password.
QString PublicAddress(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

// Plain text matters here: the labels show addresses, titles and error texts that come from the
// network and must not be read as markup.
QLabel* PlainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// With link opening off, a click merely raises anchorClicked, and FollowLink decides what happens.
UrlBrowserPageView::UrlBrowserPageView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// Answers every image or style sheet a page refers to with nothing. QTextBrowser would otherwise
// look for them among local files.
QVariant UrlBrowserPageView::loadResource(int /*type*/, const QUrl& /*name*/) {
    return {};
}

FormUrlBrowser::FormUrlBrowser(QWidget* parent)
    : ModalForm(parent),
      label1_(new QLabel(this)),
      edit_address_(new QLineEdit(this)),
      but_go_(new QPushButton(tr("&Go"), this)),
      page_view_(new UrlBrowserPageView(this)),
      lab_status_(PlainLabel(this, "LabStatus")),
      lab_cur_url_(PlainLabel(this, "LabCurUrl")),
      lab_cur_title_(PlainLabel(this, "LabCurTitle")),
      but_ok_(new QPushButton(tr("OK"), this)),
      but_cancel_(new QPushButton(tr("Cancel"), this)),
      but_help_(new QPushButton(tr("&Help"), this)),
      network_(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("FormUrlBrowser"));
    setWindowTitle(tr("Logvane URL Browser"));
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    label1_->setText(
        tr("Type the address of a page and click Go, then follow the links of the page to the "
           "desired page. When you have reached it, click the OK button below."));
    edit_address_->setObjectName(QStringLiteral("EditAddress"));
    edit_address_->installEventFilter(this);
    but_go_->setObjectName(QStringLiteral("ButGo"));
    but_go_->setAutoDefault(false);
    page_view_->setObjectName(QStringLiteral("PageView"));
    page_view_->setMinimumHeight(260);
    but_ok_->setObjectName(QStringLiteral("ButOK"));
    but_cancel_->setObjectName(QStringLiteral("ButCancel"));
    but_help_->setObjectName(QStringLiteral("Command1"));
    // Redirects are followed, except from https down to http.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    timeout_.setSingleShot(true);

    auto* frame1 = new QGroupBox(tr("Instructions"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* frame1_layout = new QVBoxLayout(frame1);
    frame1_layout->addWidget(label1_);

    auto* address_label = new QLabel(tr("&Address:"), this);
    address_label->setBuddy(edit_address_);
    auto* address_row = new QHBoxLayout;
    address_row->addWidget(address_label);
    address_row->addWidget(edit_address_, 1);
    address_row->addWidget(but_go_);

    auto* frame2 = new QGroupBox(tr("Current page"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* frame2_layout = new QVBoxLayout(frame2);
    frame2_layout->addWidget(lab_cur_url_);
    frame2_layout->addWidget(lab_cur_title_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame1);
    layout->addLayout(address_row);
    layout->addWidget(page_view_, 1);
    layout->addWidget(lab_status_);
    layout->addWidget(frame2);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(720, 560);

    connect(but_go_, &QPushButton::clicked, this,
            [this] { Navigate(edit_address_->text().toStdString()); });
    connect(page_view_, &QTextBrowser::anchorClicked, this, &FormUrlBrowser::FollowLink);
    connect(&timeout_, &QTimer::timeout, this, &FormUrlBrowser::OnTimeout);
    connect(but_ok_, &QPushButton::clicked, this, [this] { Finish(kOk); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// The fetch is aborted while the widgets still exist, because abort() emits finished and so runs
// OnFinished, which sets the status label.
FormUrlBrowser::~FormUrlBrowser() {
    if (reply_) reply_->abort();
    Utils::SaveFormPosition(this, kPositionValue);
}

bool FormUrlBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the address field fetches the address instead of picking the page.
    if (watched == edit_address_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Navigate(edit_address_->text().toStdString());
            return true;
        }
    }
    return ModalForm::eventFilter(watched, event);
}

// Without a saved position the window goes to the lower left of the work area, 25 pixels above its
// bottom: with a bottom of 1039 and a height of 560, its top is at 454. An empty start address
// leaves a hint in the status line and fetches nothing.
void FormUrlBrowser::Init(std::string_view start_address) {
    if (!Utils::RestoreFormPosition(this, kPositionValue)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect work = screen->availableGeometry();
            move(work.left(), work.bottom() - height() - 25);
        }
    }
    const std::string_view start = TextCodec::TrimBlanks(start_address);
    edit_address_->setText(QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size())));
    if (start.empty()) {
        SetStatus(tr("Type the address of a page and click Go."));
        return;
    }
    Navigate(start);
}

void FormUrlBrowser::Navigate(std::string_view address) {
    const std::string_view trimmed = TextCodec::TrimBlanks(address);
    if (trimmed.empty()) return;
    const QUrl url = QUrl::fromUserInput(
        QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size())));
    if (url.scheme().compare(QStringLiteral("ftp"), Qt::CaseInsensitive) == 0) {
        SetStatus(tr("FTP folders cannot be browsed here; only http and https pages can."));
        return;
    }
    if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty()) {
        SetStatus(
            tr("Only http and https addresses can be browsed: %1")
                .arg(QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()))));
        return;
    }
    Fetch(url);
}

void FormUrlBrowser::FollowLink(const QUrl& link) {
    // A link such as "#top" points into the page already shown, so it scrolls and fetches nothing.
    if (link.isRelative() && link.path().isEmpty() && link.query().isEmpty() &&
        link.hasFragment()) {
        page_view_->scrollToAnchor(link.fragment());
        return;
    }
    const QUrl target = page_url_.isEmpty() ? link : page_url_.resolved(link);
    if (!IsWebScheme(target) || target.host().isEmpty()) {
        SetStatus(tr("Only links to http and https pages are followed: %1")
                      .arg(link.toString(QUrl::RemoveUserInfo)));
        return;
    }
    Fetch(target);
}

// Starts a fetch and replaces one still running. Callers have to check scheme and host first.
void FormUrlBrowser::Fetch(const QUrl& url) {
    if (reply_) {
        // Disconnecting must come before abort(), which emits finished at once: OnFinished would
        // otherwise report the old fetch as failed. A replaced fetch therefore raises no
        // fetchFinished.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    body_.clear();
    too_large_ = false;
    timed_out_ = false;
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(10);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,*/*;q=0.1");
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &FormUrlBrowser::OnMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &FormUrlBrowser::OnReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &FormUrlBrowser::OnFinished);
    // Starting the timer again drops what was left of the previous fetch's time. The limit covers
    // the whole fetch; arriving data does not extend it.
    timeout_.start(timeout_ms_);
    SetStatus(tr("Loading %1 ...").arg(PublicAddress(url)));
}

void FormUrlBrowser::OnMetaData() {
    if (!reply_) return;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // An announced length over the limit ends the fetch before the body is read. A reply that
    // announces none is caught by the count in OnReadyRead.
    if (length.isValid() && length.toLongLong() > kMaxPageBytes) {
        too_large_ = true;
        reply_->abort();
    }
}

void FormUrlBrowser::OnReadyRead() {
    if (!reply_) return;
    // Reads at most one byte past the limit, which is enough to tell: with 10 bytes left to the
    // limit, up to 11 are taken. A page of exactly the limit is still accepted.
    body_ += reply_->read(kMaxPageBytes + 1 - body_.size());
    if (body_.size() > kMaxPageBytes) {
        // The flag must be set before abort(), because OnFinished runs inside that call and reads
        // it. Afterwards reply_ is null, so nothing here may use it.
        too_large_ = true;
        reply_->abort();
    }
}

void FormUrlBrowser::OnTimeout() {
    if (!reply_) return;
    timed_out_ = true;
    reply_->abort();
}

// Takes the reply out of reply_ first, so that a slot of fetchFinished can start a new fetch
// without aborting this one. The flags are tested before error(), since an aborted reply also
// reports an error and would look like a failed load.
void FormUrlBrowser::OnFinished() {
    timeout_.stop();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply == nullptr) return;
    reply->deleteLater();
    // After redirects this is the address that finally answered, not the one asked for; relative
    // links have to be resolved against it.
    const QUrl url = reply->url();
    const QString address = PublicAddress(url);
    // Is 0 when no HTTP answer came, as with a refused connection.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timed_out_) {
        SetStatus(tr("The server did not answer within %1 seconds: %2")
                      .arg(timeout_ms_ / 1000.0)
                      .arg(address));
        EndFetch(false);
        return;
    }
    // Counts as shown although the view is empty, since OK can still pick the address.
    if (too_large_) {
        page_view_->clear();
        SetCurrent(url, QString());
        SetStatus(tr("The page %1 is larger than %2 MB and is not shown; OK picks its address.")
                      .arg(address)
                      .arg(kMaxPageBytes / (1024 * 1024)));
        EndFetch(true);
        return;
    }
    // A 404 sets error() as well; the status test leaves it to the next branch, which can name the
    // server's code and reason. A failure with status 0 is reported here.
    if (reply->error() != QNetworkReply::NoError && status < 400) {
        SetStatus(tr("The page %1 could not be loaded: %2").arg(address, reply->errorString()));
        EndFetch(false);
        return;
    }
    if (status >= 400) {
        SetStatus(tr("The server answered %1 %2 for %3")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                           address));
        EndFetch(false);
        return;
    }
    // Fetches what is still buffered after the last readyRead.
    body_ += reply->read(kMaxPageBytes + 1 - body_.size());
    ShowPage(url, body_, reply->header(QNetworkRequest::ContentTypeHeader).toString());
}

// Every path through here makes the address current and ends the fetch as shown, even for content
// that is not displayed, such as an image.
void FormUrlBrowser::ShowPage(const QUrl& url, const QByteArray& body,
                              const QString& content_type) {
    const QString address = PublicAddress(url);
    if (!IsHtmlType(content_type)) {
        page_view_->clear();
        SetCurrent(url, QString());
        SetStatus(tr("%1 is not a web page (%2) and is not shown; OK picks its address.")
                      .arg(address, content_type));
        EndFetch(true);
        return;
    }
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    const std::string text = TextCodec::BytesToText(bytes);
    const QString html = QString::fromStdString(text);
    page_view_->setHtml(html);
    SetCurrent(url, PageTitle(html));
    // An empty status hides the status line, so a page in valid UTF-8 leaves no message.
    SetStatus(TextCodec::IsValidUtf8(bytes)
                  ? QString()
                  : tr("The page is not UTF-8 text; it is shown as Latin-1, so some characters "
                       "may look wrong."));
    EndFetch(true);
}

// page_url_ keeps the full address for resolving links, while the labels, the address field and
// cur_url_ get it without user name and password.
void FormUrlBrowser::SetCurrent(const QUrl& url, const QString& title) {
    page_url_ = url;
    const QString address = PublicAddress(url);
    cur_url_ = address.toStdString();
    cur_title_ = title.toStdString();
    edit_address_->setText(address);
    lab_cur_url_->setText(address);
    lab_cur_title_->setText(title);
}

void FormUrlBrowser::SetStatus(const QString& text) {
    lab_status_->setText(text);
    lab_status_->setVisible(!text.isEmpty());
}

// Has to be the last step of a fetch, so that slots find the page, labels and status already up to
// date.
void FormUrlBrowser::EndFetch(bool shown) {
    emit fetchFinished(shown);
}

// Takes the first title element, in any letter case and across line breaks; the pattern skips a
// tag like "<titlebar>". For "<TITLE>A &amp; B <C></TITLE>" the captured "A &amp; B <C>" becomes
// "A &amp; B &lt;C>" and decodes to "A & B <C>". Without a title the result is empty.
QString FormUrlBrowser::PageTitle(const QString& html) {
    static const QRegularExpression title(
        QStringLiteral("<title(?:\\s[^>]*)?>(.*?)</title\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = title.match(html);
    if (!match.hasMatch()) return {};
    // A title holds text only: a "<" in it is a character, not markup. Only its character
    // references are decoded.
    QString raw = match.captured(1);
    raw.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    const QString decoded = QTextDocumentFragment::fromHtml(raw).toPlainText();
    return decoded.simplified();
}

/*
 * Loads data sources and requests on a second thread while the user-interface thread paints a
 * splash, and asks which interrupted requests to resume. showEvent starts Load(), which hands each
 * phase back through Post() so that OnPhase() runs on the dialog's thread; progress takes a
 * separate way, through StartupInformer() and DrainInformer(). The threads share the atomics
 * cancel_ and closing_, and answer_ under answer_lock_. Closing is the last step Load() posts, so
 * a cancel alone does not end the dialog. CDlgReqAsk works on the facade's request list and
 * cancels what is left unticked.
 */
#include "transfer/client/shell/ui/dlg_startup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <system_error>

#include "core/kt_msg.h"
#include "facade/kt_tvx.h"
#include "facade/kt_tvx_events.h"
#include "platform/registry.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/start/app_settings.h"

namespace tarvex {
namespace dlg_startup {

constexpr std::string_view kReqResume = "ReqResume";

// Indexed by phase 0 to 3 in paintEvent. kClose (4) needs no text because OnPhase returns before
// storing it in phase_.
const char* const kPhaseTexts[] = {"Loading data sources...", "Loading requests...",
                                   "Initializing requests...", "Ready."};

// Decides both whether the question is asked (AnyResumable) and which rows it lists; the two must
// agree, or the user could face an empty list.
bool Offered(const KT_ReqAdded& req) {
    return req.resumable && !req.hidden && !req.processed;
}

}  // namespace dlg_startup

// ---- the splash ----

CDlgStartup::CDlgStartup(KT_Tvx& facade, bool restore, QWidget* parent)
    : CKTDialog(parent, Default::kNone),
      facade_(facade),
      restore_(restore),
      final_pause_(ClientServices::Current().startup_final_pause) {
    set_ends_by_itself();
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tarvex"));
    // paintEvent draws at fixed pixel positions, so the size must not change.
    setFixedSize(kSize);
}

// The order matters. closing_ and the notification release a loader that waits for the answer or
// in the last pause, and the join must come before the members it uses are destroyed. The informer
// is detached and emptied only then, when the loader can add no more messages.
CDlgStartup::~CDlgStartup() {
    closing_ = true;
    answer_cv_.notify_all();
    if (loader_.joinable()) loader_.join();
    StartupInformer().set_target(nullptr);
    while (KT_Msg* msg = StartupInformer().pop()) KT_Informer::destroy(msg);
    // Called after the join, so the loader is no longer inside load_req or init_req.
    if (cancel_.load()) (void)facade_.load_req_stopped();
}

// One informer serves every start-up dialog of the process. The static is created on first use,
// which C++ makes thread-safe, so Load() may call this from its own thread.
KT_Informer& CDlgStartup::StartupInformer() {
    // Announces its messages itself, to the dialog once it is shown.
    static KT_Informer informer(true);
    return informer;
}

void CDlgStartup::showEvent(QShowEvent* event) {
    CKTDialog::showEvent(event);
    // A dialog can be shown more than once, but loading runs once; assigning a new thread to a
    // joinable loader_ would also terminate the program.
    if (started_) return;
    started_ = true;
    phases_seen_.clear();
    ListenToInformer(StartupInformer(), this);
    try {
        loader_ = std::thread([this] { Load(); });
    } catch (const std::system_error&) {
        // Without its thread nothing is loaded: the start-up fails at once.
        QMetaObject::invokeMethod(
            this, [this] { done(0); }, Qt::QueuedConnection);
    }
}

// Callable from the loading thread: the queued call runs OnPhase in the dialog's thread, in the
// order of posting. Calls still queued when the dialog is destroyed are discarded by Qt.
void CDlgStartup::Post(int phase, bool success) {
    QMetaObject::invokeMethod(
        this, [this, phase, success] { OnPhase(phase, success); }, Qt::QueuedConnection);
}

// Runs on the loading thread and must not touch widgets. Each step runs only if the one before
// succeeded. load_ds is not given cancel_, so a cancel during it reaches the library only with
// load_req or init_req. Without restore_, phase 1 is skipped and init_req follows directly.
void CDlgStartup::Load() {
    Post(kLoadingDs);
    KT_Informer* informer = &StartupInformer();
    bool ok = facade_.load_ds(informer);
    if (ok) {
        bool reqs = true;
        if (restore_) {
            Post(kLoadingReqs);
            reqs = facade_.load_req(cancel_, informer);
        }
        if (reqs) {
            Post(kInitReqs);
            reqs = facade_.init_req(cancel_, informer);
        }
        if (reqs) {
            // The defaults apply whenever the question brought no confirmed choice. When nothing
            // can be offered, neither the question nor CancelByDefaults runs.
            if (CDlgReqAsk::AnyResumable(facade_) && !AskResumption()) CancelByDefaults();
        } else {
            ReportError(QStringLiteral("Loading requests failed."));
        }
        ok = reqs;
    }
    Post(kDone, ok);
    // The last picture stays a moment, unless the dialog is going away.
    std::unique_lock guard(answer_lock_);
    // The predicate lets the destructor cut the pause short instead of waiting it out in the join.
    answer_cv_.wait_for(guard, final_pause_, [this] { return closing_.load(); });
    guard.unlock();
    Post(kClose, ok);
}

// Blocks the loading thread while the question runs in a nested event loop on the user-interface
// thread, because dialogs may only be used there. The result travels back in answer_.
bool CDlgStartup::AskResumption() {
    if (UiNumber("ReqResume", 1) == 0) return false;
    {
        // Reset before posting, so that the wait below cannot take an older answer for the new
        // one.
        std::lock_guard guard(answer_lock_);
        answer_ = -1;
    }
    QPointer<CDlgStartup> self(this);
    const bool posted = QMetaObject::invokeMethod(
        this,
        [this] {
            CDlgReqAsk question(facade_, this);
            const int result = question.exec();
            {
                std::lock_guard guard(answer_lock_);
                answer_ = result;
            }
            answer_cv_.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return false;
    std::unique_lock guard(answer_lock_);
    // A dialog result is 0 or 1, so -1 can stand for no answer yet. If closing_ ends the wait
    // first, answer_ is still -1 and the result is false.
    answer_cv_.wait(guard, [this] { return answer_ != -1 || closing_.load(); });
    return answer_ == QDialog::Accepted;
}

// Goes through all added requests, not just those the question would list: a request survives only
// if it is resumable and its resume default is set.
void CDlgStartup::CancelByDefaults() {
    for (const KT_ReqAdded& req : facade_.list_req_add())
        if (!req.resumable || !req.resume_default)
            (void)facade_.cancel_req(req.id, true, false);
}

void CDlgStartup::OnPhase(int phase, bool success) {
    if (phase == kClose) {
        // Listening ends first, then what has already arrived is drained, and only then does
        // exec() return 1 or 0.
        KT_TvxEvents::unlisten(StartupInformer(), static_cast<QObject*>(this));
        DrainInformer();
        QDialog::done(success ? 1 : 0);
        return;
    }
    if (phase == kDone) {
        success_ = success;
        // On failure the picture of the last phase stays and "Ready." is never shown; the kClose
        // that follows ends the dialog.
        if (!success) return;
    }
    phase_ = phase;
    phases_seen_.append(phase);
    emit phaseShown(phase);
    update();
}

void CDlgStartup::DrainInformer() {
    // Progress moves the bar; every other message is dropped.
    class Events : public KT_TvxEvents {
    public:
        explicit Events(CDlgStartup& dialog) : dialog_(dialog) {}

    protected:
        void on_progress(KT_MsgProgNtf& msg) override {
            // Limited before the cast, so a value of 250 gives 100 and the bar cannot run past its
            // frame.
            dialog_.percent_ = static_cast<int>(std::min<std::uint32_t>(msg.p(), 100));
            dialog_.update(kBar);
        }
        void on_other(KT_Msg& /*msg*/) override {}

    private:
        CDlgStartup& dialog_;
    };
    Events events(*this);
    (void)events.drain(StartupInformer());
}

bool CDlgStartup::event(QEvent* event) {
    if (event->type() == InformerEventType()) {
        DrainInformer();
        return true;
    }
    return CKTDialog::event(event);
}

// Leaves out the base call on purpose: closing here would end exec() while the loader still works.
// The flag is read by load_req and init_req.
void CDlgStartup::reject() {
    cancel_ = true;
}

// Return and Enter are swallowed so that they cannot end the splash; other keys, Escape among
// them, go to the base class.
void CDlgStartup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    CKTDialog::keyPressEvent(event);
}

void CDlgStartup::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The phase's picture: a light panel with the product name and what is being done.
    painter.fillRect(rect(), QColor(255, 255, 255));
    painter.fillRect(QRect(0, 0, width(), 150), QColor(227, 243, 253));
    QFont title = font();
    title.setPixelSize(36);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(29, 101, 167));
    painter.drawText(QRect(0, 40, width(), 70), Qt::AlignCenter, QStringLiteral("Tarvex"));
    QFont line = font();
    line.setPixelSize(13);
    painter.setFont(line);
    painter.setPen(QColor(60, 60, 60));
    const int shown = std::clamp(phase_, 0, 3);
    painter.drawText(QRect(kBar.left(), kBar.top() - 40, kBar.width(), 30),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromLatin1(dlg_startup::kPhaseTexts[shown]));
    // The bar: 11-pixel blocks with 1-pixel gaps, one pixel inside the frame.
    painter.fillRect(kBar, QColor(227, 243, 253));
    // The bar is 205 pixels wide (13 to 217), so 50 percent gives 205 * 50 / 100 = 102 filled
    // pixels, ending before x = 115.
    const int filled = (kBar.right() + 1 - kBar.left()) * percent_ / 100;
    // Block k starts at 14 + 12k. At 50 percent, block 0 covers 14 to 24, block 8 starts at 110
    // and is cut to 110 to 114, and block 9 would start at 122, past the end, so the loop stops.
    // At 0 percent no block is drawn.
    for (int k = 0;; ++k) {
        const int from = kBar.left() + 12 * k + 1;
        const int to = std::min(kBar.left() + 12 * (k + 1), kBar.left() + filled);
        if (from >= to) break;
        painter.fillRect(QRect(QPoint(from, kBar.top() + 1), QPoint(to - 1, kBar.bottom() - 1)),
                         QColor(129, 201, 247));
    }
    painter.setPen(QColor(129, 201, 247));
    painter.drawRect(kBar.adjusted(0, 0, -1, -1));
}

// ---- the resumption question ----

CDlgReqAsk::CDlgReqAsk(KT_Tvx& facade, QWidget* parent)
    : CKTDialog(parent, Default::kAccept),
      facade_(facade),
      list_(new QTreeWidget(this)),
      select_all_(new QPushButton(QStringLiteral("&Select All"), this)),
      deselect_all_(new QPushButton(QStringLiteral("&Deselect All"), this)),
      dont_show_(new QCheckBox(QStringLiteral("Don't show this dialog again."), this)) {
    setWindowTitle(QStringLiteral("Request Resumption"));
    auto* intro = new QLabel(
        QStringLiteral("Incomplete request(s) have been found and can be resumed. Please mark "
                       "all requests you want to resume and then press the <OK> button."),
        this);
    intro->setWordWrap(true);
    list_->setObjectName(QStringLiteral("requests"));
    list_->setRootIsDecorated(false);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Request"), QStringLiteral("Start time")});
    list_->header()->resizeSection(0, 400);
    list_->header()->resizeSection(1, 120);
    for (const KT_ReqAdded& req : facade_.list_req_add()) {
        if (!dlg_startup::Offered(req)) continue;
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0,
                      QStringLiteral("%1: %2").arg(ToQString(req.op_word), ToQString(req.descr)));
        // Without a transfer or a valid time the column stays blank.
        if (req.trans && req.tm_started.valid())
            item->setText(1, ToQString(req.tm_started.as_short_str()));
        // The id is the row's only link back to its request; accept() reads it from the same role.
        item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(req.id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, req.resume_default ? Qt::Checked : Qt::Unchecked);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    select_all_->setObjectName(QStringLiteral("selectAll"));
    deselect_all_->setObjectName(QStringLiteral("deselectAll"));
    dont_show_->setObjectName(QStringLiteral("dontShow"));
    ok->setObjectName(QStringLiteral("ok"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(select_all_, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(deselect_all_, &QPushButton::clicked, this, [this] { SetAll(false); });
    // Connected after the list is filled, so the filling does not trigger it; the call at the end
    // of the constructor sets the first state.
    connect(list_, &QTreeWidget::itemChanged, this, [this] { UpdateButtons(); });
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(select_all_);
    buttons->addWidget(deselect_all_);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(list_);
    layout->addWidget(dont_show_);
    layout->addLayout(buttons);
    resize(560, 320);
    UpdateButtons();
}

bool CDlgReqAsk::AnyResumable(KT_Tvx& facade) {
    for (const KT_ReqAdded& req : facade.list_req_add())
        if (dlg_startup::Offered(req)) return true;
    return false;
}

void CDlgReqAsk::SetAll(bool checked) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        list_->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    UpdateButtons();
}

// A button is enabled only if it would change something: a mixed list enables both, a fully ticked
// one only Deselect All, an empty one neither.
void CDlgReqAsk::UpdateButtons() {
    bool any_checked = false;
    bool any_unchecked = false;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const bool checked = list_->topLevelItem(i)->checkState(0) == Qt::Checked;
        any_checked = any_checked || checked;
        any_unchecked = any_unchecked || !checked;
    }
    select_all_->setEnabled(any_unchecked);
    deselect_all_->setEnabled(any_checked);
}

// Ticked requests are left alone, as are those the list does not show. Rejecting the question
// comes past none of this: nothing is cancelled or stored here, and AskResumption returns false.
void CDlgReqAsk::accept() {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) continue;
        const auto id = item->data(0, Qt::UserRole).value<quint32>();
        (void)facade_.cancel_req(id, true, false);
    }
    // Without a user the choice stays the user's.
    if (KT_Informer::interactive())
        (void)platform::Registry::write(
            platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, dlg_startup::kReqResume,
            platform::RegValue::dword(dont_show_->isChecked() ? 0u : 1u));
    CKTDialog::accept();
}

}  // namespace tarvex

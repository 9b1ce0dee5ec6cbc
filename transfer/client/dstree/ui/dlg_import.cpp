/*
 * Runs an import on the user-interface thread inside a dialog. The first paint posts an event to
 * the dialog, and handling it calls RunImport. While the tree loads, it calls back into the error
 * handler and the informer, which write to the log and the bar through a reference to the dialog.
 * RunImport may also be called directly; started_ and finished_ keep the two ways from running a
 * completed import again.
 */
#include "transfer/client/dstree/ui/dlg_import.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/kt_err_handler.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "facade/kt_tvx_events.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {
namespace dlg_import {

// The event the dialog posts to itself to start the import after its first paint.
QEvent::Type StartEventType() {
    // The static registers the number once, so the event posted by paintEvent and the comparison
    // in event() use the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace dlg_import

// Every text the import reports becomes a line of the log, whatever its code.
class CDlgImport::CErrHandler : public KT_ErrHandler {
public:
    explicit CErrHandler(CDlgImport& dialog) : dialog_(dialog) {}

protected:
    void process_err(unsigned char, const KT_String& text) override {
        dialog_.AppendLine(ToQString(text));
    }

private:
    CDlgImport& dialog_;
};

// Handles each message at once on the calling (user-interface) thread: progress moves the bar;
// every message is disposed of.
class CDlgImport::CInformer : public KT_Informer, private KT_TvxEvents {
public:
    explicit CInformer(CDlgImport& dialog) : KT_Informer(false), dialog_(dialog) {}
    void send(KT_Msg* msg) override {
        if (!msg) return;
        deliver(*msg);
        // The message is gone after this, so a handler must not keep a reference to it.
        KT_Informer::destroy(msg);
    }

private:
    void on_progress(KT_MsgProgNtf& progress) override {
        // Clamped while still unsigned: a value of 250 shows as 100.
        dialog_.progress_->setValue(static_cast<int>(std::min<std::uint32_t>(progress.p(), 100)));
    }
    void on_other(KT_Msg& /*msg*/) override {}

    CDlgImport& dialog_;
};

// The two helpers receive a dialog still under construction; they only store the reference and use
// it once load runs.
CDlgImport::CDlgImport(KT_DsTree& tree, const KT_String& path, KT_IMPORT_TYPE kind, QWidget* parent)
    : CKTDialog(parent, Default::kNone),
      tree_(tree),
      path_(path),
      kind_(kind),
      log_(new QPlainTextEdit(this)),
      progress_(new QProgressBar(this)),
      close_(new QPushButton(QStringLiteral("Close"), this)),
      err_(std::make_unique<CErrHandler>(*this)),
      informer_(std::make_unique<CInformer>(*this)) {
    setObjectName(QStringLiteral("dlgImport"));
    setWindowTitle(QStringLiteral("Importing data sources ..."));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    set_ends_by_itself();
    log_->setReadOnly(true);
    log_->setMinimumSize(420, 200);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    close_->hide();
    report_error = [this](const QString& text) { ReportError(text, this); };
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addWidget(log_, 1);
    column->addWidget(progress_);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(close_);
    column->addLayout(row);
}

// Defined here because the unique_ptr members need the complete CErrHandler and CInformer to
// destroy them.
CDlgImport::~CDlgImport() = default;

QString CDlgImport::log_text() const {
    return log_->toPlainText();
}

void CDlgImport::AppendLine(const QString& line) {
    log_->appendPlainText(line);
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void CDlgImport::paintEvent(QPaintEvent* event) {
    CKTDialog::paintEvent(event);
    if (started_) return;
    // Set before posting, so a repaint that comes before the event is handled does not post a
    // second one.
    started_ = true;
    QCoreApplication::postEvent(this, new QEvent(dlg_import::StartEventType()));
}

bool CDlgImport::event(QEvent* event) {
    if (event->type() == dlg_import::StartEventType()) {
        (void)RunImport();
        return true;
    }
    return CKTDialog::event(event);
}

bool CDlgImport::RunImport() {
    // A start event that arrives after a direct call has completed ends here; false then means
    // that nothing ran, not that the import failed.
    if (finished_) return false;
    started_ = true;
    const bool ok = tree_.load(informer_.get(), kind_, path_, err_.get());
    finished_ = true;
    if (!ok) report_error(QStringLiteral("Unable to load data sources."));
    close_->show();
    close_->setDefault(true);
    // Emitted before the dialog may close itself, so receivers still find the log and the bar in
    // place.
    emit importFinished(ok);
    // Without a user the dialog closes itself once the import has ended.
    if (!KT_Informer::interactive()) close();
    return ok;
}

}  // namespace tarvex

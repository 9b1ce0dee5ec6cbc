#include "transfer/client/browse/ui/browse_pick.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/file_view.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {

CBrowsePickBar::CBrowsePickBar(CBrowseSplt* window, BrowsePickDone done)
    : QWidget(window),
      window_(window),
      done_(std::move(done)),
      prompt_(new QLabel(tr("Select the folder (or open it) and click OK."), this)),
      ok_(new QPushButton(tr("OK"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("pickBar"));
    prompt_->setObjectName(QStringLiteral("pickPrompt"));
    ok_->setObjectName(QStringLiteral("pickOk"));
    cancel_->setObjectName(QStringLiteral("pickCancel"));
    auto* row = new QHBoxLayout(this);
    row->addWidget(prompt_, 1);
    row->addWidget(ok_);
    row->addWidget(cancel_);
    connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Reject(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { Reject(); });
    // Return belongs to the panes (it opens a folder): OK takes Ctrl+Return.
    auto* confirm = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), window);
    confirm->setContext(Qt::WindowShortcut);
    connect(confirm, &QShortcut::activated, this, [this] { Accept(); });
    ok_->setToolTip(tr("Ctrl+Return"));
    // Under the panes, above the status bar.
    if (auto* box = qobject_cast<QVBoxLayout*>(window->layout()))
        box->insertWidget(box->count() > 0 ? box->count() - 1 : 0, this);
    window->installEventFilter(this);
    ShowTitle();
}

CBrowsePickBar::~CBrowsePickBar() {
    // A window that goes without an answer (the program ends) was not picked from.
    Answer(false, KT_String());
}

CBrowsePickBar* CBrowsePickBar::Of(const CBrowseSplt* window) {
    return window ? window->findChild<CBrowsePickBar*>(QStringLiteral("pickBar")) : nullptr;
}

KT_String CBrowsePickBar::PickedFolder() const {
    CBrowseFrm* side = window_ ? window_->Side(1) : nullptr;
    CFileManData* data = side ? side->data() : nullptr;
    if (!data) return {};
    // One folder selected in the pane: that folder.
    if (CFileView* view = browse_frm::TransferView(side)) {
        CFileSel selection;
        if (view->GetSelection(0, &selection) && selection.has_dir &&
            selection.names.entries() == 1 && selection.dir.valid()) {
            KT_PathDef path = selection.dir;
            if (path.append(selection.names.at(0))) return data->PathText(path);
        }
    }
    const KT_PathDef current = data->GetPathCurr();
    return current.valid() ? data->PathText(current) : KT_String();
}

void CBrowsePickBar::Accept() {
    const KT_String folder = PickedFolder();
    if (folder.empty()) return;
    Answer(true, folder);
    if (window_) window_->close();
}

void CBrowsePickBar::Reject() {
    Answer(false, KT_String());
    if (window_) window_->close();
}

void CBrowsePickBar::Answer(bool picked, const KT_String& folder) {
    if (!done_) return;
    const BrowsePickDone done = std::move(done_);
    done_ = nullptr;
    done(picked, folder);
}

void CBrowsePickBar::ShowTitle() {
    const QString prefix = tr("Pick a Folder - ");
    if (window_ && !window_->windowTitle().startsWith(prefix))
        window_->setWindowTitle(prefix + window_->windowTitle());
}

bool CBrowsePickBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // Closing the window (its close box, Alt+F4, File > Close) cancels.
        if (event->type() == QEvent::Close) Answer(false, KT_String());
        // The window names its data source; the title keeps saying what it is for.
        if (event->type() == QEvent::WindowTitleChange) ShowTitle();
    }
    return QWidget::eventFilter(watched, event);
}

CBrowseSplt* OpenPickWindow(KT_Tvx& tvx, KT_DsTreeNode* node, const KT_String& path,
                            BrowsePickDone done, QWidget* owner) {
    if (!node || !done) return nullptr;
    if (!KT_Protocols::can(node->type(), KT_PROTO_CAP_FOLDER_PICK)) return nullptr;
    const std::unique_ptr<KT_DsTreeNode> clone = tvx.tree().clone(node, true);
    if (!clone || !clone->opts()) return nullptr;
    const KT_FileManId id = clone->id();
    if (!id.valid() || id.valid_man()) return nullptr;
    if (!clone->can_open()) {
        ReportError(QStringLiteral("Incomplete data source definition. Please open the data source "
                                   "properties dialog and fill in the missing parameter(s)."),
                    owner);
        return nullptr;
    }
    // A bare "/" is an address without a folder (an FTP or SFTP address's path is relative to
    // the login folder): the window starts where the login puts the user.
    const KT_String start = path.trim() == u"/" ? KT_String() : path;
    // One side: no "open with" data source beside it.
    auto window = std::make_unique<CBrowseSplt>(tvx, id, clone->opts()->layout().disp_info(), start,
                                                KT_String(), KT_FileManId(), owner);
    if (!window->CreateFrame(false)) return nullptr;
    (void)new CBrowsePickBar(window.get(), std::move(done));
    window->show();
    window->raise();
    window->activateWindow();
    return window.release();  // owned by the window list; it deletes itself
}

std::function<void()> PickWindowEnd(CBrowseSplt* window) {
    if (!window) return {};
    return [window = QPointer<CBrowseSplt>(window)] {
        CBrowsePickBar* bar = CBrowsePickBar::Of(window);
        if (bar && !bar->answered()) bar->Reject();
    };
}

}  // namespace tarvex

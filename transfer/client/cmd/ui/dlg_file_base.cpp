/*
 * Common ground of the request dialogs: a fixed-size window whose controls are placed in dialog
 * units, which Dlu() turns into pixels of the current font. Run() shows the dialog and blocks; OK
 * passes through accept(), which asks OnOk() before the dialog may close. Fill() and Current() tie
 * a combo box to a data-source list by position, so the list must keep its order between the two
 * calls.
 */
#include "transfer/client/cmd/ui/dlg_file_base.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <memory>
#include <string_view>

#include "core/kt_err_handler.h"
#include "facade/kt_view_ds.h"
#include "model/kt_req_params.h"
#include "transfer/client/cmd/cmd_dlg_rules.h"
#include "transfer/client/shell/ui/client_proto.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

CDlgFileBase::CDlgFileBase(const CDlgFileEnv& env, const QString& caption, int width, int height,
                           Default answer)
    : CKTDialog(env.parent, answer), env_(env) {
    setWindowTitle(caption);
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    setModal(true);
    setFixedSize(Dlu(0, 0, width, height).size());
}

// True only for an accepted dialog. The old flags are handed to setParent() because it replaces
// them all. Once detached, the dialog is no longer deleted with its former parent, so its creator
// must own it, for instance as a local variable.
bool CDlgFileBase::Run() {
    // Asked for by another program while none of this program's windows is active: the user
    // looks at that program's window, which the dialog comes up over and stays over. This
    // program's main window stays behind it: the dialog is a window of its own then, as a window
    // manager raises a dialog's parent together with the dialog.
    if (QApplication::activeWindow() == nullptr)
        setParent(nullptr, windowFlags() | Qt::WindowStaysOnTopHint);
    return exec() == QDialog::Accepted;
}

QRect CDlgFileBase::Dlu(int x, int y, int w, int h) const {
    // Dialog units: a quarter of the font's average character width, an eighth of its height.
    const QFontMetrics metrics(font());
    const double ux = metrics.averageCharWidth() / 4.0;
    const double uy = metrics.height() / 8.0;
    // Adding 0.5 before the truncating cast rounds to the nearest pixel. With an average character
    // width of 7, ux is 1.75, so 13 units give 22.75 and become 23 pixels.
    auto px = [](double units, double unit) { return static_cast<int>(units * unit + 0.5); };
    return {px(x, ux), px(y, uy), px(w, ux), px(h, uy)};
}

void CDlgFileBase::AddGroup(const QString& title, int x, int y, int w, int h) {
    auto* group = new QGroupBox(title, this);
    group->setGeometry(Dlu(x, y, w, h));
    // The box is a sibling of the controls it frames, not their parent. At the bottom of the
    // stacking order it cannot cover them or take their clicks, whatever the order of creation.
    group->lower();
}

void CDlgFileBase::AddLabel(const QString& text, int x, int y) {
    auto* label = new QLabel(text, this);
    // The width is 200 units whatever the text, so a label can reach under controls to its right.
    // Those should be created after it, as later siblings lie on top.
    label->setGeometry(Dlu(x, y, 200, 9));
}

QLineEdit* CDlgFileBase::AddEdit(const char* name, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(Dlu(x, y, w, h));
    return edit;
}

QToolButton* CDlgFileBase::AddBrowse(const char* name, int x, int y) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setToolTip(tr("Browse..."));
    button->setGeometry(Dlu(x, y, 16, 15));
    return button;
}

QComboBox* CDlgFileBase::AddCombo(const char* name, int x, int y, int w) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(name));
    const QRect r = Dlu(x, y, w, 14);
    // The style may need more height than 14 units give. At a font height of 16 they make 28
    // pixels, so a size hint of 32 wins.
    combo->setGeometry(r.x(), r.y(), r.width(), std::max(r.height(), combo->sizeHint().height()));
    return combo;
}

QPushButton* CDlgFileBase::AddButton(const QString& text, const char* name, int x, int y, int w,
                                     int h) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(Dlu(x, y, w, h));
    // Push buttons in a QDialog are auto-default from the start, so Enter would press whichever
    // has the focus. Turned off here, Enter stays with the one button made default, OK.
    button->setAutoDefault(false);
    return button;
}

void CDlgFileBase::AddOkCancel(int y) {
    QPushButton* ok = AddButton(tr("&OK"), "ok", 13, y);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton* cancel = AddButton(tr("&Cancel"), "cancel", 77, y);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton* CDlgFileBase::AddRequestOptions(int x, int y) {
    return AddButton(tr("&Request Options"), kRequestOptions, x, y, 78, 14);
}

void CDlgFileBase::RequestOptions(KT_FileReqTransParams& params, const RequestSheetInput& input) {
    const std::unique_ptr<KT_FileReqTransParams> edited =
        RunRequestSheet(this, env_.tree, params, input);
    // A null result leaves the parameters as they were.
    if (edited) params = *edited;
}

void CDlgFileBase::Fill(QComboBox* combo, const KT_DsTreeInfo& info) {
    const CTarvexApp& app = CTarvexApp::Get();
    combo->clear();
    // Every entry gets an item, even one without an original node, which merely lacks an icon.
    // Skipping one would shift the positions Current() relies on.
    for (const auto& entry : info.list()) {
        QIcon icon;
        if (const KT_DsTreeNode* node = entry->orig()) {
            const CImageStore::Node look{
                .type = node->type(), .referred_type = 0, .inside_folder = false, .group_kind = 0};
            const int at = NodeIcons(&look).image;
            const auto& icons = app.images.ds_icons();
            if (at >= 0 && static_cast<std::size_t>(at) < icons.size())
                icon = icons[static_cast<std::size_t>(at)];
        }
        combo->addItem(icon, ToQString(DsEntryText(*entry)));
    }
    // An empty list selects nothing, and Current() then answers null.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

KT_DsTreeNodeInfo* CDlgFileBase::Current(const QComboBox* combo, const KT_DsTreeInfo& info) {
    const int at = combo->currentIndex();
    // Covers both no selection and a combo box filled from a longer list. The pointer returned
    // below still belongs to the list and is valid only while the list keeps the entry.
    if (at < 0 || static_cast<std::size_t>(at) >= info.list().size()) return nullptr;
    return info.list()[static_cast<std::size_t>(at)].get();
}

void CDlgFileBase::UpdateProperties(QPushButton* button, const KT_DsTreeNodeInfo* entry) const {
    button->setEnabled(env_.properties && DsEntryEditable(entry));
}

// Checks only for an entry and a hook; whether the entry may be edited is decided by
// UpdateProperties() through the button's state.
void CDlgFileBase::OpenProperties(KT_DsTreeNodeInfo* entry) {
    if (entry && env_.properties) env_.properties(*entry, this);
}

void CDlgFileBase::PlaceBrowse(QLineEdit* edit, QToolButton* button, const QRect& edit_rect,
                               bool local) {
    if (local) {
        edit->setGeometry(edit_rect);
    } else {
        // Without a browse button the edit also takes the button's place, up to its right edge. An
        // edit from 10 to 109 with a button ending at 134 becomes 125 pixels wide. Starting from
        // `edit_rect` rather than the present geometry lets the two forms alternate without drift.
        const QRect wide(edit_rect.topLeft(),
                         QPoint(button->geometry().right(), edit_rect.bottom()));
        edit->setGeometry(wide);
    }
    button->setVisible(local);
}

bool CDlgFileBase::BrowseFile(QLineEdit* edit, bool save) {
    // Kept in a named variable because `start` only points into its bytes; a temporary would be
    // gone before the dialog reads them.
    const QByteArray initial = edit->text().toUtf8();
    const std::string_view start(initial.constData(), static_cast<std::size_t>(initial.size()));
    // The open form requires an existing file; the save form asks before overwriting one.
    auto dialog =
        save ? std::make_unique<CKTFileDlg>(kFileFilter, true, start, this, std::string_view())
             : std::make_unique<CKTFileDlg>(kFileFilter, start, this);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
    edit->setText(dialog->selectedFiles().constFirst());
    return true;
}

void CDlgFileBase::Report(const KT_String& msg) const {
    if (env_.errors) env_.errors->set_err(2, msg);
}

// The OK button is connected to QDialog::accept, which is virtual, so its click arrives here.
void CDlgFileBase::accept() {
    // A refused OK leaves the dialog open for the user to mend the entry.
    if (OnOk()) CKTDialog::accept();
}

}  // namespace tarvex

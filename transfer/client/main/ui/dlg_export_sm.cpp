/*
 * Exports a site map to a file from the dialog's choices. OK runs Export, which has the library
 * build the map in a memory stream, passes the bytes to WriteChecked and reports how it went. The
 * dialog closes afterwards in every case.
 */
#include "transfer/client/main/ui/dlg_export_sm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/kt_storage.h"
#include "facade/kt_tvx_host.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {

// The server is copied, but `paths` is kept by reference, so the caller's vector must outlive the
// dialog.
CDlgExportSM::CDlgExportSM(const KT_String& server, const std::vector<KT_String>& paths,
                           QWidget* parent)
    : CKTDialog(parent),
      server_(server),
      paths_(paths),
      format_(new QComboBox(this)),
      file_(new QLineEdit(this)),
      browse_(new QToolButton(this)),
      web_only_(new QCheckBox(QStringLiteral("Include web pages only"), this)) {
    setWindowTitle(QStringLiteral("Site Map Export"));
    setProperty(HelpWindow::kTopicProperty, QStringLiteral("html/exportsm.htm"));
    format_->addItems(
        {QStringLiteral("Google Site Map"), QStringLiteral("Text file (one URL per line)")});
    format_->setCurrentIndex(0);
    browse_->setText(QStringLiteral("..."));
    browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    web_only_->setChecked(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Site map format:"), format_);
    auto* row = new QHBoxLayout;
    row->addWidget(file_, 1);
    row->addWidget(browse_);
    form->addRow(QStringLiteral("Destination file name:"), row);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(web_only_);
    AddOkCancel(column, QStringLiteral("&Export"));
    connect(browse_, &QToolButton::clicked, this, [this] {
        QString chosen;
        if (choose_file) {
            chosen = choose_file(file_->text());
        } else {
            CKTFileDlg dialog("All Files (*.*)|*.*||", true, file_->text().toStdString(), this,
                              "txt");
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().first();
        }
        // A cancelled choice leaves the typed name alone.
        if (!chosen.isEmpty()) file_->setText(chosen);
    });
}

// QSaveFile writes to a temporary file and puts it in place on commit. A failed open or a short
// write ends the condition before commit, so an existing file at `path` stays untouched. The
// read-back then compares the whole content, so a false result can also come after the file was
// replaced.
bool CDlgExportSM::WriteChecked(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    QFile back(path);
    return back.open(QIODevice::ReadOnly) && back.readAll() == bytes;
}

// Export returns no result, so the dialog closes after an error as well, once its message has been
// shown.
void CDlgExportSM::accept() {
    Export();
    CKTDialog::accept();
}

void CDlgExportSM::Export() {
    const QString path = file_->text().trimmed();
    if (path.isEmpty()) return;
    KT_Stream map;
    // The combo index is the format number passed on: 0 for the first entry, 1 for the text file.
    // A box without a selection reports -1, which is raised to 0 before the cast, as it would
    // otherwise become 255.
    const bool exported = KT_TvxHost::export_site_map(
        server_, paths_, web_only_->isChecked(), map,
        static_cast<std::uint8_t>(std::max(0, format_->currentIndex())));
    if (!exported) ReportError(QStringLiteral("Errors occured during export."), this);
    // What the writer made goes to the file also after a failure.
    const QByteArray bytes(reinterpret_cast<const char*>(map.data()),
                           static_cast<qsizetype>(map.data() ? map.length() : 0));
    // A stream without data counts as zero bytes, which still writes an empty file and passes the
    // check.
    if (!WriteChecked(path, bytes)) {
        ReportError(QStringLiteral("The file couldn't be written: %1").arg(path), this);
        return;
    }
    // Success is shown only when both the export and the write worked; after a failed export the
    // file is written without this message.
    if (exported)
        (void)CDlgAppInfo::ShowInfo({}, "The site map has been successfully exported.", this,
                                    false);
}

}  // namespace tarvex

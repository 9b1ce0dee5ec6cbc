/*
 * Configures a QFileDialog from a filter string and a starting path. Both constructors end in
 * Setup, which sets the modes, filters and suffix, then the starting directory and file. An empty
 * starting name leaves the dialog at Qt's own starting place.
 */
#include "transfer/client/shell/ui/kt_file_dlg.h"

#include <filesystem>
#include <system_error>

#include "qtshared/file_dialog.h"
#include "transfer/client/shell/file_dlg_rules.h"

namespace tarvex {
namespace kt_file_dlg {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Data sources (*.ds)" for each pair; the platform form separates patterns with ";".
QStringList NameFilters(std::string_view filter) {
    QStringList filters;
    for (const auto& [description, pattern] : FilterPairs(filter)) {
        QString patterns = Q(pattern);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The two-argument arg() fills both places in one pass, so a "%2" inside a description
        // stays plain text. The pair "Data" and "*.ds;*.txt" gives "Data (*.ds *.txt)".
        filters << QStringLiteral("%1 (%2)").arg(Q(description), patterns);
    }
    return filters;
}

}  // namespace kt_file_dlg

CKTFileDlg::CKTFileDlg(std::string_view filter, std::string_view initial_path, QWidget* parent)
    : QFileDialog(parent) {
    Setup(filter, false, initial_path, DefaultExtensionFromFilter(filter));
}

CKTFileDlg::CKTFileDlg(std::string_view filter, bool save, std::string_view initial_path,
                       QWidget* parent, std::string_view default_extension)
    : QFileDialog(parent) {
    Setup(filter, save, initial_path, default_extension);
}

void CKTFileDlg::Setup(std::string_view filter, bool save, std::string_view initial_path,
                       std::string_view default_extension) {
    QtShared::FitFileDialog(*this);
    setAcceptMode(save ? AcceptSave : AcceptOpen);
    setFileMode(save ? AnyFile : ExistingFile);
    setNameFilters(kt_file_dlg::NameFilters(filter));
    if (!default_extension.empty()) setDefaultSuffix(kt_file_dlg::Q(default_extension));
    std::error_code error;
    // Saving skips the disk lookup. With the error_code overload a failed lookup does not throw
    // but counts as not existing.
    const bool exists =
        !save && std::filesystem::exists(std::filesystem::path(initial_path), error);
    initial_name_ = kt_file_dlg::Q(InitialFileName(initial_path, save, exists));
    if (initial_name_.isEmpty()) return;
    const QFileInfo start(initial_name_);
    setDirectory(start.absolutePath());
    if (start.fileName() != QStringLiteral("*")) selectFile(start.fileName());
}

}  // namespace tarvex

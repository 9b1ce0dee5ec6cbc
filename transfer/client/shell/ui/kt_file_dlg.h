// The client's file open and save dialogs over QFileDialog: the filter in the form
// "Description|pattern|...||", the default extension (from the filter's first pattern for the
// open dialog, given for the save dialog) and the starting name by the rules of
// file_dlg_rules.h. Folder pickers use QtShared::BrowseForFolder (qtshared/).
#pragma once

#include <QFileDialog>

#include <string_view>

namespace tarvex {

class CKTFileDlg : public QFileDialog {
    Q_OBJECT

public:
    // An open dialog: the path must exist.
    CKTFileDlg(std::string_view filter, std::string_view initial_path, QWidget* parent = nullptr);
    // An open or save dialog (save asks before overwriting) with its own default extension.
    CKTFileDlg(std::string_view filter, bool save, std::string_view initial_path, QWidget* parent,
               std::string_view default_extension);

    // The name the dialog starts with (empty: none).
    [[nodiscard]] const QString& initial_name() const { return initial_name_; }

private:
    void Setup(std::string_view filter, bool save, std::string_view initial_path,
               std::string_view default_extension);
    QString initial_name_;
};

}  // namespace tarvex

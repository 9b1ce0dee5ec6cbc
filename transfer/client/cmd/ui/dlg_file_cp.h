// CDlgFileCp: the copy dialog of the command line (CP, SYNCHRO, MIRROR1, MIRROR2 and the file
// operations OPEN, VIEW, EDIT, PRINT). It shows the source and the destination, each as a path
// and a data source to choose among the command's candidates. While the user has not fixed the
// destination (typed in it or picked a file), it follows the source's file name; choosing
// another destination data source moves it into that data source's default download folder.
// "&Request Options" edits the command's copy parameters in the copy sheet.
// OK needs an absolute destination and stores its folder as the destination data source's
// default download folder.
#pragma once

#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/dlg_file_base.h"

namespace tarvex {

class CDlgFileCp : public CDlgFileBase {
    Q_OBJECT

public:
    CDlgFileCp(const CDlgFileEnv& env, CpChoice& cp);

    [[nodiscard]] bool destination_fixed() const { return dst_fixed_; }

protected:
    bool OnOk() override;

private:
    // The copy sheet over the command's copy parameters, between the chosen data sources.
    void RequestOptionsClicked();
    void SourceSelected();
    void SourceEdited();
    // Stores the new destination entry; with `recompute` the destination path moves into its
    // default download folder.
    void DestinationSelected(bool recompute);

    CpChoice& cp_;
    QLineEdit* src_edit_ = nullptr;
    QLineEdit* dst_edit_ = nullptr;
    QToolButton* src_browse_ = nullptr;
    QToolButton* dst_browse_ = nullptr;
    QComboBox* src_combo_ = nullptr;
    QComboBox* dst_combo_ = nullptr;
    QPushButton* src_props_ = nullptr;
    QPushButton* dst_props_ = nullptr;
    QRect src_rect_;
    QRect dst_rect_;
    KT_DsTreeNodeInfo* dst_entry_ = nullptr;
    // Set by every change of the destination text and by a file chosen with a "..." button;
    // while it is clear the destination follows the source.
    bool dst_fixed_ = true;
};

}  // namespace tarvex

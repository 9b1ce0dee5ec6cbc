// The base of the command-line request dialogs: the layout in dialog units of the dialog's font,
// the data-source combo boxes filled from a command's candidates, the "Properties" and "..."
// buttons, OK and Cancel.
//
// OK runs the member's OnOk, which may refuse to close (a path that is not absolute, a data source
// without options). While the library is not interactive the dialog base ends such a dialog, and
// one without a default command, as cancelled instead of waiting for a user.
#pragma once

#include <QRect>
#include <QString>

#include <functional>

#include "core/kt_string.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class KT_DsTree;
class KT_DsTreeInfo;
class KT_FileReqTransParams;
class KT_DsTreeNodeInfo;
class KT_ErrHandler;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvex {

// What every dialog of the family is given besides its command's variables.
struct CDlgFileEnv {
    QWidget* parent = nullptr;
    // Where "Absolute path expected." goes (priority 2); null: nowhere.
    KT_ErrHandler* errors = nullptr;
    // Opens the property sheet of a candidate (its editable copy edited, the data source
    // updated on OK). Empty until the client has data-source sheets: "Properties" stays disabled.
    std::function<void(KT_DsTreeNodeInfo& entry, QWidget* parent)> properties;
    // The data-source tree the request sheets of "&Request Options" look data sources up in.
    KT_DsTree* tree = nullptr;
};

class CDlgFileBase : public CKTDialog {
    Q_OBJECT

public:
    // The controls' object names.
    static constexpr const char* kCombo = "dataSource";
    static constexpr const char* kProperties = "properties";
    static constexpr const char* kPath = "path";
    static constexpr const char* kPath2 = "path2";
    // The "..." of a form's one path, and of the source and destination paths of two.
    static constexpr const char* kBrowsePath = "browsePath";
    static constexpr const char* kBrowseSource = "browseSource";
    static constexpr const char* kBrowseDest = "browseDest";
    static constexpr const char* kDstCombo = "dstDataSource";
    static constexpr const char* kDstProperties = "dstProperties";
    static constexpr const char* kRequestOptions = "requestOptions";

    // The filter of the "..." file dialogs.
    static constexpr const char* kFileFilter = "All Files (*.*)|*.*||";

    // Runs the dialog modally; true when it ended with OK.
    bool Run();

protected:
    // width and height in dialog units; answer: what it answers without a user (OK or none).
    CDlgFileBase(const CDlgFileEnv& env, const QString& caption, int width, int height,
                 Default answer);

    // Pixels of a rectangle in dialog units.
    [[nodiscard]] QRect Dlu(int x, int y, int w, int h) const;
    void AddGroup(const QString& title, int x, int y, int w, int h);
    void AddLabel(const QString& text, int x, int y);
    // The controls, each with its object name.
    QLineEdit* AddEdit(const char* name, int x, int y, int w, int h);
    QToolButton* AddBrowse(const char* name, int x, int y);
    QComboBox* AddCombo(const char* name, int x, int y, int w);
    QPushButton* AddButton(const QString& text, const char* name, int x, int y, int w = 50,
                           int h = 14);
    // OK and Cancel (objectName "ok" and "cancel") at (13, y) and (77, y).
    void AddOkCancel(int y);
    // "&Request Options": the request sheet over the command's parameter record.
    QPushButton* AddRequestOptions(int x, int y);
    // Runs the request sheet over the record; OK replaces the record with the edited one.
    void RequestOptions(KT_FileReqTransParams& params, const RequestSheetInput& input);

    // One item per candidate (its text, the icon of its node), the first selected.
    static void Fill(QComboBox* combo, const KT_DsTreeInfo& info);
    // The candidate of the combo box's current item; null without one.
    static KT_DsTreeNodeInfo* Current(const QComboBox* combo, const KT_DsTreeInfo& info);
    // "Properties" of a combo box: enabled for an editable entry while sheets exist.
    void UpdateProperties(QPushButton* button, const KT_DsTreeNodeInfo* entry) const;
    void OpenProperties(KT_DsTreeNodeInfo* entry);
    // The "..." button of an edit: shown with the edit at its laid-out size for the local
    // computer; otherwise hidden and the edit spans up to the button's right edge.
    static void PlaceBrowse(QLineEdit* edit, QToolButton* button, const QRect& edit_rect,
                            bool local);
    // The open (or save) file dialog over the edit's text; true when a file was chosen.
    bool BrowseFile(QLineEdit* edit, bool save);
    // Reports a message on the library's main informer (priority 2).
    void Report(const KT_String& msg) const;

    // OK: true closes the dialog with OK.
    virtual bool OnOk() = 0;
    void accept() override;

private:
    CDlgFileEnv env_;
};

}  // namespace tarvex

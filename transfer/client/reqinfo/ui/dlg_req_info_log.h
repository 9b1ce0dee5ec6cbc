// "Request Info": the one window that shows a request in detail (type, status, start time, last
// error) and its log as a tree with columns, updated in place while the request runs, with the
// commands on the request and on a logged file, the display filter, the search, the differences
// of a compared file and the export of the log as TAB-separated UTF-8 text.
#pragma once

#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "transfer/client/reqinfo/ui/req_info_model.h"
#include "transfer/client/shell/command_ids.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class KT_MsgReqLog;
class KT_Tvx;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace tarvex {

class CDlgReqInfoLog : public CKTDialog {
    Q_OBJECT

public:
    // Command ids of the buttons and of the context menu (shell/command_ids.h).
    using Command = req_info::Command;
    using enum req_info::Command;
    static constexpr const char* kLayoutKey = "LayoutWnd-ReqInfo";

    // Opens the window for a request (find mode: only the found or matching files) and asks the
    // library for its log.
    static void ShowRequest(KT_Tvx& tvx, std::uint32_t request, bool find_mode);
    // Applies a request-log message; false when it belongs to an earlier query or no window is
    // open (the message is dropped).
    static bool FillFromRequestLog(const KT_MsgReqLog& msg);
    // A logged file for the clipboard or a drag: the source data source, the folder, the name and
    // whether it is a folder. `drag` asks for a drag instead of a copy. The services record's
    // request_info_clip (the browse windows' clipboard exchange) puts it there; without it Copy
    // and drags do nothing.
    using ClipFile = std::function<void(const KT_FileManId& man, const KT_PathDef& dir,
                                        const KT_String& name, bool is_dir, bool drag)>;

    // The open window, or null.
    static CDlgReqInfoLog* Instance();
    // The request the open window shows (0: no window, or no request known yet).
    static std::uint32_t ShownRequest();
    // Closes the open window (its position is saved).
    static void CloseWindow();
    // The number of the newest log query.
    static std::uint32_t Query();

    ~CDlgReqInfoLog() override;

    CReqInfoModel& model() { return model_; }
    QTreeView* tree() const { return tree_; }
    QComboBox* filter_list() const { return filter_; }
    QLabel* empty_label() const { return empty_; }
    QPushButton* button(int command) const;
    [[nodiscard]] QString type_text() const;
    [[nodiscard]] QString status_text() const;
    [[nodiscard]] QString error_text() const;
    // The selected row (-1: none) and selecting one.
    [[nodiscard]] std::int32_t SelectedRow() const;
    void SelectRow(std::int32_t row);
    // Whether a context-menu command can act on the selected row.
    [[nodiscard]] bool CommandEnabled(int command) const;
    // Runs a command of the window (the buttons, menu items and shortcuts).
    void RunCommand(int command);

    // The search: the text and the case switch as the find dialog returns them, from the top.
    void FindText(const QString& text, bool case_sensitive);
    void FindNext();
    // The export into a file: true when every line was written and the file checked.
    [[nodiscard]] bool ExportTo(const QString& path);
    // The export's last message ("" on success).
    [[nodiscard]] const QString& export_error() const { return export_error_; }
    // The text of the last "not found" or export box (for tests).
    [[nodiscard]] const QString& last_box() const { return last_box_; }

    // The window has no OK: Enter in its filter box closes it as Cancel does.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One command of the window: the button's label or the context menu's entry (the shortcut
    // shown after "\t"), the shortcut (Qt's portable text), when the context menu enables it
    // (null: always) and what it does. RunCommand, the buttons, the menu and the shortcuts all
    // run the row's handler.
    struct CommandRow {
        Command id;
        const char* text;
        const char* keys;
        bool (*enabled)(const CDlgReqInfoLog& dlg, const ReqInfoRow* row);
        void (*run)(CDlgReqInfoLog& dlg, Command id, const ReqInfoRow* row);
    };
    static const CommandRow kCommands[];
    // The context menu's entries in order; 0 stands for a separator.
    static const int kMenu[];
    [[nodiscard]] static const CommandRow* FindCommand(int command);

    CDlgReqInfoLog(KT_Tvx& tvx, QWidget* parent);
    void Apply(const KT_MsgReqLog& msg);
    void Refresh();
    void UpdateButtons();
    void ContextMenu(const QPoint& at);
    // The folder of a file row (the request's path and the names of the row's ancestors) and
    // the row's own name; false when the row has no file or the source is unknown.
    bool RowFile(std::int32_t row, KT_PathDef& dir, KT_String& name) const;
    void FileOp(int command);
    void ClipRow(std::int32_t row, bool drag);
    void Box(const QString& text, bool warning);

    KT_Tvx& tvx_;
    CReqInfoModel model_;
    QLineEdit* type_ = nullptr;
    QLineEdit* status_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* error_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* empty_ = nullptr;
    QComboBox* filter_ = nullptr;
    QString caption_;
    QPoint press_;
    std::int32_t press_row_ = -1;  // the row a left-button press began on
    QString export_error_;
    QString last_box_;
};

}  // namespace tarvex

// CBrowseFrm: one side of a browse window, bound to one file manager through its file-manager
// data. It holds the side's panes (the folder tree and list in the tree frame, the details frame
// below), shows the side's caption, drains its manager's informer on the user-interface thread
// (on the informer's wake-up event: the side listens to it) and turns the library's messages into
// screen updates. The protocol subclasses, whose class names layouts store, answer which
// file-manager data to make and how to name an entry; the side's menus are its protocol's
// (browse_proto.h).
#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "facade/kt_tvx_events.h"
#include "facade/kt_view_files.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/panes/ui/pane_frame.h"
#include "transfer/client/shell/ui/inner_frm.h"

class KT_Tvx;

namespace tarvex {

class CBrowserBar;
class CBrowseSplt;
class CFileManData;
class CFileView;

// Class names of the panes of a side, as layouts store them.
namespace browse_panes {
inline const QString kSide = QStringLiteral("tarvex::CBrowseFrm");
inline const QString kTreeFrame = QStringLiteral("tarvex::CFileTreeFrm");
inline const QString kDetailFrame = QStringLiteral("tarvex::CFileDetailFrm");
inline const QString kTree = QStringLiteral("tarvex::CFileTreeView");
inline const QString kList = QStringLiteral("tarvex::CFileListView");
inline const QString kConnections = QStringLiteral("tarvex::CFileGrellMain");
inline const QString kProtocolLog = QStringLiteral("tarvex::CFileGrellLog");
inline const QString kSubrequests = QStringLiteral("tarvex::CFileReqView");
// The pane class of a pane of the layout word.
[[nodiscard]] QString ClassOf(BrowsePane pane);
}  // namespace browse_panes

// The frame of the folder tree and the list of a side. On the first side of a two-sided window
// it also carries the transfer bar: a narrow column of the window's side-to-side commands on the
// edge that faces the other side, its buttons about in the middle, behind a 6-pixel raised strip.
// Whether the bar is shown is its record in the window layout.
class CFileTreeFrm : public PaneFrame, public PaneState {
    Q_OBJECT

public:
    // The width the bar column takes from the panes: 30 for the bars and 6 for the strip.
    static constexpr int kBarWidth = 30;
    static constexpr int kSeparatorWidth = 6;

    explicit CFileTreeFrm(QWidget* parent = nullptr);
    // The pane sizes of the frames made from now on: the tree's (kept when the frame is resized)
    // and the list's, as a new window of one or two sides gives them.
    static void SetNewPaneSizes(int tree, int list);
    // The tree and the list share the frame's width as `tree` to `list` (a new window's sizes,
    // SetNewPaneSizes), given once the window is laid out, as the panes are made before the frame
    // has its width and would split it in halves. A list that would not show its columns then
    // takes what it needs from the tree, which keeps `least_tree`.
    void ShareWidth(int tree, int list, int least_tree);
    [[nodiscard]] bool IsPaneFirst(const PaneId& id) override;
    void OnPaneCreated(QWidget* pane) override;

    // Makes the transfer bar with the window's commands, on the right edge or the left one; once.
    void CreateTransferBar(CBrowseSplt& window, bool right_edge);
    void ShowTransferBar(bool show);
    // True when the frame has a transfer bar; `visible` is then whether it is shown.
    bool GetTransferBarState(bool* visible = nullptr) const;
    [[nodiscard]] QWidget* transfer_bar() const { return bar_; }

    // The layout record: 1 when the bar is shown or the frame has none, 0 when it is hidden.
    void SavePaneState(KT_Stream& stream) const override;
    void LoadPaneState(KT_Stream& stream) override;

    bool sync_browsing = false;

private:
    QWidget* bar_ = nullptr;        // the column: a filler above the tool bar
    QWidget* separator_ = nullptr;  // the raised strip between the column and the panes
};

class CBrowseFrm : public CInnerFrm, public PaneState, private KT_TvxEvents {
    Q_OBJECT

public:
    explicit CBrowseFrm(QWidget* parent = nullptr);
    ~CBrowseFrm() override;

    // Registers the side classes and their panes with the pane factory (once).
    static void RegisterPanes();
    // The side frame holding the widget (itself or a parent); null when none.
    [[nodiscard]] static CBrowseFrm* FromChildWnd(const QWidget* widget);
    // The pane ids of a side's byte, in the order of the layout word's pane list.
    [[nodiscard]] static std::vector<PaneId> PaneIdsOfMask(int side, std::uint8_t mask);
    // Whether each of the five panes exists in the side exactly when the mask asks for it.
    [[nodiscard]] static bool HasPanes(int side, const CBrowseFrm* frame, std::uint8_t mask);

    // Binds the side to its window's file manager of its side number; false when the side makes
    // no file-manager data or the manager cannot be registered.
    bool Init(CBrowseSplt* window, KT_Tvx& tvx);

    // ---- per protocol
    [[nodiscard]] virtual std::unique_ptr<CFileManData> NewFileManData(KT_Tvx& tvx) const;
    // The titles of the pop-ups of its protocol's data source and connections; null before the
    // side is bound, and for none.
    [[nodiscard]] virtual const char* GetConnMenuName() const;
    [[nodiscard]] virtual const char* GetDsMenuName() const;
    // The name shown for an entry (control characters made inert).
    [[nodiscard]] virtual KT_String GetDisplayName(const KT_FileTreeItem& item) const;
    [[nodiscard]] bool IsPaneFirst(const PaneId& id) override;
    void OnPaneCreated(QWidget* pane) override;

    [[nodiscard]] CFileManData* data() const { return data_.get(); }
    [[nodiscard]] CBrowseSplt* Window() const { return window_; }
    [[nodiscard]] const QString& caption() const { return caption_; }
    [[nodiscard]] CBrowserBar& caption_bar() const { return *caption_bar_; }

    // Binds every file view in `root` (and below) that is not bound yet.
    void AttachViews(QWidget* root);
    // Every file view of the side re-reads what it shows; the caption is redrawn.
    void RefreshViews();
    // The side's folder tree shows files, or no longer does.
    void FilesInTreeChanged();
    // Drains the manager's informer and handles each message by its kind.
    void ProcessMessages();

    // The side's block of the window layout: the browse filter when "BrowseSaveFF" is on.
    void SavePaneState(KT_Stream& stream) const override;
    void LoadPaneState(KT_Stream& stream) override;

protected:
    bool event(QEvent* event) override;

private:
    // The manager informer's messages by kind (the other kinds process themselves).
    void on_error(KT_MsgErrNtf& msg) override;
    void on_session(KT_MsgSessNtf& msg) override;
    void on_login_status(KT_MsgLoginStatNtf& msg) override;
    void on_manager(KT_MsgManNtf& msg) override;
    // A message may have closed the window's last use of the data.
    bool keep_draining() const override { return data_ != nullptr; }

    class Receiver : public KT_FileTreeGlobalNtfRecv {
    public:
        explicit Receiver(CBrowseFrm* side) : side_(side) {}
        void dir_changing(const KT_PathDef& from, const KT_PathDef& to) override;
        void tree_global(const KT_FileTreeItem* item, Kind kind) override;

    private:
        CBrowseFrm* side_;
    };

    void SetCaption(const QString& caption);
    [[nodiscard]] std::vector<CFileView*> Views(QWidget* root) const;

    Receiver receiver_{this};
    std::unique_ptr<CFileManData> data_;
    CBrowseSplt* window_ = nullptr;
    CBrowserBar* caption_bar_;
    QString caption_;
};

class CBrowseFtp : public CBrowseFrm {
    Q_OBJECT

public:
    using CBrowseFrm::CBrowseFrm;
    [[nodiscard]] std::unique_ptr<CFileManData> NewFileManData(KT_Tvx& tvx) const override;
};

class CBrowseSftp : public CBrowseFrm {
    Q_OBJECT

public:
    using CBrowseFrm::CBrowseFrm;
    [[nodiscard]] std::unique_ptr<CFileManData> NewFileManData(KT_Tvx& tvx) const override;
};

class CBrowseHttp : public CBrowseFrm {
    Q_OBJECT

public:
    using CBrowseFrm::CBrowseFrm;
    [[nodiscard]] std::unique_ptr<CFileManData> NewFileManData(KT_Tvx& tvx) const override;
};

// The local side: no connection menu; shortcuts are shown without their ".lnk".
class CBrowseStd : public CBrowseFrm {
    Q_OBJECT

public:
    using CBrowseFrm::CBrowseFrm;
    [[nodiscard]] std::unique_ptr<CFileManData> NewFileManData(KT_Tvx& tvx) const override;
    [[nodiscard]] KT_String GetDisplayName(const KT_FileTreeItem& item) const override;
};

}  // namespace tarvex

// The details frames of a side: CFileDetailFrm below the side's tree frame holds the connection
// part above the side's request pane; the connection part CFileDetailFrmConn holds the worker
// list left of the connection log. Each frame exists while one of its panes is shown (the pane
// splitter creates and removes it), orders its panes, applies the side's pane layouts to them and
// lets the log follow the worker selected in the list.
//
// The panes of these frames are views of the side's file manager. They are created before they
// know their side, so the side binds them (SidePane) once they are placed, and unbinds them
// before its file-manager data goes.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

#include "model/kt_layout.h"
#include "transfer/client/shell/ui/inner_frm.h"

class QAbstractItemView;

namespace tarvex {

class CBrowseFrm;
class CEmptyWnd;

namespace browse_panes {
inline const QString kConnFrame = QStringLiteral("tarvex::CFileDetailFrmConn");
}  // namespace browse_panes

// A pane that shows something of its side's file manager.
class SidePane {
public:
    virtual ~SidePane() = default;
    // Registers with the side's manager; nothing when bound already or the side has no data.
    virtual void BindSide(CBrowseFrm* side) = 0;
    // Leaves the manager; the pane then shows nothing more of it.
    virtual void UnbindSide() = 0;
    // The side's pane layout ("DET_" or "LOG_") as its colours and background picture.
    virtual void ApplyPaneLayout(const KT_PaneLayout& layout) = 0;
};

// A colour value of the library (0x00BBGGRR).
[[nodiscard]] inline QColor FromColourValue(std::uint32_t value) {
    return {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF)};
}
// A list pane's layout: background colour, text colour and, when shown, the picture tiled.
void ApplyListLayout(QAbstractItemView* list, const KT_PaneLayout& layout);

// Whether the event takes the pane out of every frame (a removed pane waits to be deleted
// without a side: it leaves its manager then).
[[nodiscard]] bool LeavesItsFrame(const QWidget* pane, const QEvent* event);

// Binds every side pane of `root` (and below) to the side.
void BindSidePanes(QWidget* root, CBrowseFrm* side);
void UnbindSidePanes(QWidget* root);
// A side bound to its manager: the frames it builds from now on learn whether its window has
// two sides, and the panes it has already are bound and get its layouts.
void OnSideBound(CBrowseFrm* side);
// A pane placed in the side (or in one of its details frames): its side panes are bound and get
// the side's layouts.
void OnDetailPaneCreated(CBrowseFrm* side, QWidget* pane);
// Applies the side's "DET_" and "LOG_" layouts to its details frame, when it has one.
void ApplyDetailLayouts(CBrowseFrm* side);

class CFileDetailFrm : public CInnerFrm {
    Q_OBJECT

public:
    // The strip kept free above the splitter.
    static constexpr int kTopStrip = 8;
    // The request pane keeps this height.
    static constexpr int kSubrequestsHeight = 60;

    explicit CFileDetailFrm(QWidget* parent = nullptr);

    // Registers the frames and their panes with the pane factory (once).
    static void RegisterPanes();

    [[nodiscard]] bool IsPaneFirst(const PaneId& id) override;
    void OnPaneCreating(const QString& class_name) override;
    void OnPaneCreated(QWidget* pane) override;
    // The connection part gets both layouts, the request pane "DET_".
    void ApplyPaneLayouts(const KT_PaneLayout& det, const KT_PaneLayout& log);

private:
    CEmptyWnd* filler_;
};

class CFileDetailFrmConn : public CInnerFrm {
    Q_OBJECT

public:
    explicit CFileDetailFrmConn(QWidget* parent = nullptr);

    // Whether the frames being built belong to a window of two sides (set by the details frame
    // before it creates a connection part).
    static void SetBuildingTwoSides(bool two_sides);

    [[nodiscard]] bool IsPaneFirst(const PaneId& id) override;
    // The worker list stays while the log is shown.
    [[nodiscard]] bool CanRemovePane(QWidget* pane) override;
    void OnPaneCreated(QWidget* pane) override;
    // The list gets "DET_", the log "LOG_".
    void ApplyPaneLayouts(const KT_PaneLayout& det, const KT_PaneLayout& log);
    // The log shows the worker now selected in the list.
    void ShowSelectedLog();
    // The worker id of the list's first selected row; 0 without a list or a selection.
    [[nodiscard]] std::uint32_t GetSelectedConn() const;
};

}  // namespace tarvex

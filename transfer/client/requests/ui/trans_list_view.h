// The request list: one row per transfer request of the library's request-information model,
// with its traffic light, a picture of its kind, an overlay that flags a fresh outcome and five
// text columns. It shows the active requests or the history, as the model's history flag says,
// and keeps a remembered selection for each. Rows follow the model's notifications; changes of a
// row already shown are applied on a timer, in place, so a busy transfer does not repaint the list
// for every progress step. Commands go to the owner (the main window) by id.
#pragma once

#include <QSet>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

#include "model/kt_req_info_recv.h"
#include "model/kt_req_types.h"
#include "transfer/client/shell/command_ids.h"
#include "transfer/client/widgets/list_view_sort.h"

class KT_FileReqInfo;
class KT_FileReqInfoMan;

class QTimer;

namespace tarvex {

class CTlMenu;

class CTransListView : public CListViewSort, public KT_FileReqInfoNtfRecv {
    Q_OBJECT

public:
    // Data roles of column 0.
    enum Role : int {
        kRoleId = Qt::UserRole,
        kRoleKindImage,
        kRoleStateImage,
        kRoleOverlay,
        kRoleHidden,
    };
    // Changes of shown rows are applied this often.
    static constexpr int kFlushMs = 200;

    explicit CTransListView(QWidget* parent = nullptr);
    ~CTransListView() override;

    // Registers with the model, which reports every known request as added, in ascending id
    // order, so the list fills at once. Once only.
    void Attach(KT_FileReqInfoMan* model);
    [[nodiscard]] KT_FileReqInfoMan* model() const { return model_; }

    // What the owner gives the list.
    std::function<bool()> blink_phase;                 // the main window's flash phase
    std::function<void(int command)> send_command;     // runs a command of the main window
    std::function<bool(int command)> command_enabled;  // its update rule
    // The Request Info window: the request it shows (0: no window), and closing it.
    std::function<std::uint32_t()> info_window_request;
    std::function<void()> close_info_window;
    std::function<void()> view_switched;  // the transfer window updates its tabs
    QMenu* request_menu = nullptr;        // the main window's "&Request" pop-up
    QWidget* info_box_parent = nullptr;

    // KT_FileReqInfoNtfRecv: the view was switched; a request changed.
    void refresh() override;
    void req_ntf(std::uint32_t id, KT_REQ_NTF ntf) override;

    // Switches the model to the history or the active requests.
    void ShowHistory(bool history);
    // Applies the pending changes of shown rows now, and selects and shows the row inserted last.
    void FlushPending();

    [[nodiscard]] QTreeWidgetItem* RowOf(std::uint32_t id) const;
    [[nodiscard]] std::uint32_t IdOf(const QTreeWidgetItem* row) const;
    // The request id of the selected row, 0 for none.
    [[nodiscard]] std::uint32_t SelectedRequest() const;
    // Selects and focuses the request's row, when it is listed.
    void SelectRequest(std::uint32_t id);
    // The ids of the rows, top to bottom.
    [[nodiscard]] std::vector<std::uint32_t> RowIds() const;

    // A click on a column: the current one reverses the direction, another becomes the sort
    // column with the direction kept.
    void ClickColumn(int column);
    void SortRows();

    [[nodiscard]] CTlMenu& tl_menu() const { return *tl_menu_; }

    // The width the columns want side by side: the fixed columns as sized plus the Request
    // column's own, which holds a usual request's text whole (a file copied between two data
    // sources) and which the window's first size gives it where the screen has room; the Request
    // column stretches over whatever width the list has, never below its least width
    // (LeastRequestWidth), under which a narrower list scrolls sideways.
    [[nodiscard]] int ColumnsWidth() const;

    // The number of row updates applied (rows painted again) since creation.
    [[nodiscard]] std::uint64_t row_updates() const { return row_updates_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void AddOrUpdate(std::uint32_t id, KT_REQ_NTF ntf);
    void ApplyRow(QTreeWidgetItem* row, const KT_FileReqInfo& info);
    void RemoveRow(std::uint32_t id);
    void Blink(std::uint32_t id, KT_REQ_NTF ntf);
    void OnSelectionChanged();
    // A new request is announced once its queue has looked at it, on the next announcement
    // timer: as registered, or as joining the request that already does the same work. A join
    // learned after the announcement is announced on its own.
    void QueueAnnouncement(std::uint32_t id, const KT_FileReqInfo& info);
    void NoteJoined(std::uint32_t id, const KT_FileReqInfo& info);
    void Announce();
    [[nodiscard]] QString JoinedText(std::uint32_t joined) const;
    // Whether a click at the point hit a row's pictures (light or kind).
    [[nodiscard]] bool HitsPictures(const QPoint& point, QTreeWidgetItem** row) const;
    void SelectRow(QTreeWidgetItem* row);
    [[nodiscard]] std::uint32_t InfoWindowRequest() const;
    // Sizes the columns: the status column to its longest words, the time columns to their
    // texts, the Request column stretched.
    void FitColumns();
    // The Request column takes the width the others leave, at least its least width: the table's
    // and its title's beside the pictures.
    void StretchRequest();
    [[nodiscard]] int LeastRequestWidth() const;
    [[nodiscard]] int FixedWidth() const;
    // The width a cell needs for the text, and a column for its title (the sort arrow included).
    [[nodiscard]] int CellWidth(const QString& text) const;
    [[nodiscard]] int TitleWidth(int column) const;
    // Whether the row's Request text is cut by its column.
    [[nodiscard]] bool RequestCut(QTreeWidgetItem* row) const;

    KT_FileReqInfoMan* model_ = nullptr;
    CTlMenu* tl_menu_;
    QTimer* flush_timer_;
    QTimer* announce_timer_;
    QSet<std::uint32_t> pending_;
    // Requests to announce, or announced and still open to a late join: the request each
    // joined (0: none yet), and whether its registration was announced.
    struct Announcement {
        std::uint32_t joined = 0;
        bool registered = false;
    };
    QHash<std::uint32_t, Announcement> announce_;
    QHash<std::uint32_t, QTreeWidgetItem*> rows_;
    std::uint32_t scroll_to_ = 0;  // the row last inserted, scrolled into view on the flush
    bool select_new_ = false;      // and selected then
    std::uint32_t last_selected_ = 0;
    std::uint32_t sel_active_ = 0;
    std::uint32_t sel_history_ = 0;
    std::uint64_t row_updates_ = 0;
    bool inserting_ = false;
    bool replaying_ = false;
};

}  // namespace tarvex

// The worker panes of a side's connection part: CFileGrellMain lists the workers of the side's
// file manager (status with a plugged or unplugged connector, bytes moved, speed, last error) and
// CFileGrellLog draws the connection log of the worker selected in the list, each kind of line in
// its own colour and font. Both are views of the manager's worker-information model, registered
// as its receivers while bound to their side; the log reads the model's lines when it paints and
// keeps none itself. Texts from the server are shown with their control characters inert.
#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <vector>

#include "facade/kt_view_files.h"
#include "transfer/client/browse/side_pane_rules.h"
#include "transfer/client/browse/ui/detail_frm.h"
#include "transfer/client/shell/command_ids.h"
#include "transfer/client/widgets/list_view_sort.h"

namespace tarvex {

class CBrowseFrm;
class CBrowseSplt;

class CFileGrellMain : public CListViewSort, public SidePane {
    Q_OBJECT
    // The worker the window's connection commands act on (0: none).
    Q_PROPERTY(uint selectedWorker READ SelectedWorker)

public:
    enum Column : int { kColStatus, kColTrans, kColSpeed, kColError, kColumnCount };

    explicit CFileGrellMain(QWidget* parent = nullptr);
    ~CFileGrellMain() override;

    // Shows the window's context menu of the side's connections (the pop-up the side names) at
    // the point; unset, the window's commands show it.
    static std::function<void(CBrowseSplt* window, const char* name, const QPoint& global)>&
    context_menu();

    void BindSide(CBrowseFrm* side) override;
    void UnbindSide() override;
    void ApplyPaneLayout(const KT_PaneLayout& layout) override;

    [[nodiscard]] KT_GrellInfoMan* model() const { return model_; }
    // The worker of the first selected row; 0 for none.
    [[nodiscard]] std::uint32_t SelectedWorker() const;
    [[nodiscard]] QTreeWidgetItem* RowOf(std::uint32_t worker) const;
    [[nodiscard]] const GrellSort& sort() const { return sort_; }
    // A click on a column header: sorts the rows by that column's texts.
    void ClickColumn(int column);
    // Whether the row shows the connector plugged in.
    [[nodiscard]] static bool Plugged(const QTreeWidgetItem* row);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Receiver : public KT_GrellInfoNtfRecv {
    public:
        explicit Receiver(CFileGrellMain* view) : view_(view) {}
        void grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE kind) override;

    private:
        CFileGrellMain* view_;
    };

    void OnWorker(std::uint32_t id, KT_GRELL_NTF_TYPE kind);
    void FillRow(QTreeWidgetItem* row, const KT_GrellInfo& info);
    void SelectFirstWhenNone();

    Receiver receiver_{this};
    KT_GrellInfoMan* model_ = nullptr;
    CBrowseFrm* side_ = nullptr;
    GrellSort sort_;
};

class CFileGrellLog : public QAbstractScrollArea, public SidePane {
    Q_OBJECT

public:
    // Command ids of the log's context menu.
    enum Command : int { kCmdCopy = kBcLogCopy, kCmdClear = kBcLogClear };

    explicit CFileGrellLog(QWidget* parent = nullptr);
    ~CFileGrellLog() override;

    void BindSide(CBrowseFrm* side) override;
    void UnbindSide() override;
    void ApplyPaneLayout(const KT_PaneLayout& layout) override;

    // Shows the worker's log from its top, when the worker has a record.
    void ShowWorker(std::uint32_t worker);
    [[nodiscard]] std::uint32_t worker() const { return worker_; }
    // The selected worker's lines as they are drawn (control characters inert).
    [[nodiscard]] std::vector<QString> ShownLines() const;
    // The first line drawn.
    [[nodiscard]] int first_line() const;
    // The look of the line at the index of the selected worker's log.
    [[nodiscard]] QColor LineColour(std::size_t index) const;
    [[nodiscard]] bool LineItalic(std::size_t index) const;

    // "&Copy to Clipboard": the lines, each ended by CR LF; nothing without lines.
    void CopyToClipboard();
    // "C&lear the Log": empties the worker's log in the model.
    void ClearLog();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Receiver : public KT_GrellInfoNtfRecv {
    public:
        explicit Receiver(CFileGrellLog* view) : view_(view) {}
        void grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE kind) override;

    private:
        CFileGrellLog* view_;
    };

    [[nodiscard]] const KT_GrellInfo* Record() const;
    [[nodiscard]] LogLineLook Look(const KT_SessLogInfo& line) const;
    [[nodiscard]] const QFont& FontOf(const LogLineLook& look) const;
    // The widest visible line plus 8 pixels; the tallest visible line becomes the line height.
    int Measure();
    void UpdateBars();
    // Keeps the end in view when it was there before new lines came.
    void FollowTail();

    Receiver receiver_{this};
    KT_GrellInfoMan* model_ = nullptr;
    CBrowseFrm* side_ = nullptr;
    std::uint32_t worker_ = 0;
    int line_height_ = 12;
    bool updating_ = false;
    QPixmap picture_;
    std::uint32_t text_colour_ = 0;
    std::uint32_t back_colour_ = 0xFFFFFF;
};

}  // namespace tarvex

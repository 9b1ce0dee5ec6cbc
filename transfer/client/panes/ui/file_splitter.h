// The pane splitter of a client frame: a QSplitter of at most two panes, side by side (columns)
// or one above the other (rows). A pane is a leaf widget or a PaneFrame with a splitter of its
// own, so a window's panes form a tree. Panes are added from the catalogues of the frames on the
// way, found by id, class, position or focus, toggled, swapped, and saved and restored as pane
// records. A fixed pane (negative catalogue size) keeps its size when the frame is resized.
#pragma once

#include <QSplitter>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/client/panes/pane_record.h"
#include "transfer/client/panes/ui/pane_factory.h"

class KT_Storage;

namespace tarvex {

class PaneFrame;

// Where a pane lies: the splitter that holds it and its index there.
struct PanePlace {
    class FileSplitter* splitter = nullptr;
    int index = -1;
};

class FileSplitter : public QSplitter {
    Q_OBJECT

public:
    // Bars 6 pixels wide; no border.
    static constexpr int kBarWidth = 6;

    FileSplitter(bool columns, std::vector<PaneInfo> catalogue, PaneFrame* owner);

    [[nodiscard]] bool columns() const { return orientation() == Qt::Horizontal; }
    [[nodiscard]] PaneFrame* owner() const { return owner_; }
    [[nodiscard]] const std::vector<PaneInfo>& catalogue() const { return catalogue_; }

    // The first pane matching the id through the nested frames; a frame of another nonzero side
    // is skipped with everything in it.
    [[nodiscard]] QWidget* FindPane(const PaneId& id, PanePlace* place = nullptr) const;
    [[nodiscard]] QWidget* FindPaneOfClass(const QString& class_name, const QWidget* except,
                                           bool deep) const;
    // The n-th leaf pane (frames are searched in place, never returned); counter, when given,
    // is advanced past every leaf visited.
    [[nodiscard]] QWidget* GetPaneAt(int n, int* counter = nullptr) const;
    // The leaf that holds the keyboard focus (or has a descendant that does); counter ends as its
    // index, or as the number of leaves when none has the focus.
    [[nodiscard]] QWidget* GetFocusPane(int* counter = nullptr) const;
    [[nodiscard]] int LeafCount() const;
    // The id of a pane of the class for the side that holds the focus: the side of the first
    // frame with a nonzero side from the focus leaf upwards; side 0 when there is none or no
    // leaf has the focus.
    [[nodiscard]] PaneId GetFocusPaneId(const QString& class_name) const;

    // Whether a catalogue entry here (directly, or through the catalogues of frame classes)
    // leads to the id; `entry` is this splitter's entry.
    [[nodiscard]] bool FindPaneInfo(const PaneId& id, PaneInfo* entry) const;

    // Adds the pane through the innermost existing frame whose catalogue leads to it: the
    // existing pane keeps cur - |size| (the middle when that is below max(min, 60) or above cur),
    // the new one comes after it, or first when asked (or when the host frame's IsPaneFirst
    // says so). False, and nothing changes, when no catalogue leads to the id or the host is full.
    bool AddPane(const PaneId& id, bool first = false);
    // AddPane unless the pane exists (then false).
    bool EnsurePane(const PaneId& id, bool first = false);
    // Removes the pane when it exists (its frame's CanRemovePane may refuse), else adds it. A
    // pane alone in a nested frame toggles that frame instead.
    bool TogglePane(const PaneId& id, bool first = false);
    // The two panes exchange places; sizes stay with the places.
    void SwapFirstPanes();

    // Writes one record per pane, depth first; false at the first record not written whole.
    [[nodiscard]] bool SaveLayout(KT_Storage& storage, int default_side) const;
    [[nodiscard]] std::optional<std::string> SaveLayoutBytes(int default_side) const;
    // Applies the records to the panes they name (a record whose pane is missing is skipped);
    // a size within 10 pixels of the edges gives half the extent.
    void LoadLayout(const std::vector<PaneRecord>& records);
    // Reads the records whole first: damaged records change nothing and give false.
    bool LoadLayoutBytes(std::string_view bytes);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int Extent() const;
    [[nodiscard]] bool FindPaneHost(const PaneId& id, PaneInfo* entry,
                                    const FileSplitter** host) const;
    [[nodiscard]] QWidget* CreatePane(const PaneInfo& entry, const PaneId& id);
    void RemovePaneAt(int index);

    PaneFrame* owner_;
    std::vector<PaneInfo> catalogue_;
};

}  // namespace tarvex

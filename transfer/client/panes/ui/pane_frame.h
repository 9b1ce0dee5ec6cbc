// A frame whose client area is one pane splitter: the base of every client frame, and of the
// frames nested as panes. Holds the hooks the splitter asks and the frame's side number.
#pragma once

#include <QWidget>

#include <vector>

#include "transfer/client/panes/ui/pane_factory.h"

class KT_Stream;

namespace tarvex {

class FileSplitter;

// A pane that keeps state in the window layout implements this (the splitter asks it through
// dynamic_cast); a pane without it gets a record with no data and is left as it is on loading.
class PaneState {
public:
    virtual ~PaneState() = default;
    virtual void SavePaneState(KT_Stream& stream) const = 0;
    virtual void LoadPaneState(KT_Stream& stream) = 0;
};

class PaneFrame : public QWidget {
    Q_OBJECT

public:
    // columns: the two panes side by side, else one above the other. catalogue: the panes that
    // may appear in this frame's splitter.
    PaneFrame(bool columns, std::vector<PaneInfo> catalogue, QWidget* parent = nullptr);
    ~PaneFrame() override;

    [[nodiscard]] FileSplitter& splitter() const { return *splitter_; }
    [[nodiscard]] int side() const { return side_; }
    void set_side(int side) { side_ = side; }

    // Hooks of the splitter; defaults: removal allowed, new panes placed after, nothing else.
    [[nodiscard]] virtual bool CanRemovePane(QWidget* pane);
    [[nodiscard]] virtual bool IsPaneFirst(const PaneId& id);
    virtual void OnPaneCreating(const QString& class_name);
    virtual void OnPaneCreated(QWidget* pane);

private:
    FileSplitter* splitter_;
    int side_ = 0;
};

}  // namespace tarvex

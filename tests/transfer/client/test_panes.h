// Pane classes for the splitter tests: leaves (a tree, a list that keeps its current row in the
// layout, a log) and frames with their catalogues, registered with the pane factory.
#pragma once

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "core/kt_storage.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/panes/ui/pane_frame.h"

namespace test_panes {

class TreePane : public QTreeWidget {
    Q_OBJECT
};

class ListPane : public QListWidget, public tarvex::PaneState {
    Q_OBJECT

public:
    ListPane() {
        for (int i = 0; i < 5; ++i) addItem(QStringLiteral("row %1").arg(i));
    }
    void SavePaneState(KT_Stream& stream) const override {
        (void)stream.write_le(static_cast<std::uint32_t>(currentRow()));
    }
    void LoadPaneState(KT_Stream& stream) override {
        std::uint32_t row = 0;
        if (stream.read_le(row)) setCurrentRow(static_cast<int>(row));
    }
};

class LogPane : public QPlainTextEdit {
    Q_OBJECT
};

// Rows: the list, with the log as a fixed pane of 140 pixels below it.
class DetailFrame : public tarvex::PaneFrame {
    Q_OBJECT

public:
    static std::vector<tarvex::PaneInfo> Catalogue() {
        return {{.class_name = QStringLiteral("test_panes::ListPane"), .side = 0, .size = 100},
                {.class_name = QStringLiteral("test_panes::LogPane"), .side = 0, .size = -140}};
    }
    DetailFrame() : PaneFrame(false, Catalogue()) {}
};

// Rows: the tree, then the detail frame.
class SideFrame : public tarvex::PaneFrame {
    Q_OBJECT

public:
    static std::vector<tarvex::PaneInfo> Catalogue() {
        return {{.class_name = QStringLiteral("test_panes::TreePane"), .side = 0, .size = 100},
                {.class_name = QStringLiteral("test_panes::DetailFrame"), .side = 0, .size = 150}};
    }
    SideFrame() : PaneFrame(false, Catalogue()) {}
};

// Columns: a side frame for side 1 and one for side 2.
class BrowseFrame : public tarvex::PaneFrame {
    Q_OBJECT

public:
    static std::vector<tarvex::PaneInfo> Catalogue() {
        return {{.class_name = QStringLiteral("test_panes::SideFrame"), .side = 1, .size = 0},
                {.class_name = QStringLiteral("test_panes::SideFrame"), .side = 2, .size = 0}};
    }
    BrowseFrame() : PaneFrame(true, Catalogue()) {}
};

inline void RegisterPanes() {
    using tarvex::PaneFactory;
    PaneFactory::Register(QStringLiteral("test_panes::TreePane"), [] { return new TreePane; });
    PaneFactory::Register(QStringLiteral("test_panes::ListPane"), [] { return new ListPane; });
    PaneFactory::Register(QStringLiteral("test_panes::LogPane"), [] { return new LogPane; });
    PaneFactory::Register(
        QStringLiteral("test_panes::DetailFrame"), [] { return new DetailFrame; },
        DetailFrame::Catalogue());
    PaneFactory::Register(
        QStringLiteral("test_panes::SideFrame"), [] { return new SideFrame; },
        SideFrame::Catalogue());
}

}  // namespace test_panes

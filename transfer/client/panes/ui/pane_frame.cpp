/*
 * Fills a widget with one FileSplitter and gives the default answers to its hooks.
 */
#include "transfer/client/panes/ui/pane_frame.h"

#include <QVBoxLayout>

#include "transfer/client/panes/ui/file_splitter.h"

namespace tarvex {

// The splitter only stores the pointer to this frame, so no hook runs before a derived class is
// built. As a Qt child it is deleted with the frame.
PaneFrame::PaneFrame(bool columns, std::vector<PaneInfo> catalogue, QWidget* parent)
    : QWidget(parent), splitter_(new FileSplitter(columns, std::move(catalogue), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
}

PaneFrame::~PaneFrame() = default;

bool PaneFrame::CanRemovePane(QWidget*) {
    return true;
}

bool PaneFrame::IsPaneFirst(const PaneId&) {
    return false;
}

void PaneFrame::OnPaneCreating(const QString&) {}

void PaneFrame::OnPaneCreated(QWidget*) {}

}  // namespace tarvex

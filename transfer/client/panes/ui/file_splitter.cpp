/*
 * Keeps a window's panes as a tree of splitters, each held by a PaneFrame, and does its work by
 * recursing through the frames found among its own widgets. Searches yield a pane and, through
 * PanePlace, the splitter that holds it, which toggling and loading then change. Adding a pane
 * first walks the catalogues to find the host splitter, then builds the pane and any frame needed
 * on the way. Saving writes a frame's record before those of its contents; loading only adjusts
 * panes that already exist. Code here relies on a splitter holding at most two panes, a limit that
 * AddPane enforces.
 */
#include "transfer/client/panes/ui/file_splitter.h"

#include <QApplication>
#include <QResizeEvent>

#include <algorithm>

#include "core/kt_storage.h"
#include "transfer/client/panes/pane_rules.h"
#include "transfer/client/panes/ui/pane_frame.h"

namespace tarvex {
namespace file_splitter {

PaneFrame* AsFrame(QWidget* pane) {
    return qobject_cast<PaneFrame*>(pane);
}

QString ClassOf(const QWidget* pane) {
    return QString::fromLatin1(pane->metaObject()->className());
}

// Climbs from the focused widget to its ancestors, so a pane counts when a control deep inside it
// has the focus. With no focused widget the loop does not run and the answer is false.
bool HoldsFocus(const QWidget* pane) {
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == pane) return true;
    return false;
}

std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

QString FromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Whether a catalogue, directly or through the catalogues of frame classes, leads to the id.
bool Leads(const std::vector<PaneInfo>& catalogue, const PaneId& id, PaneInfo* entry, int depth) {
    if (depth > 8) return false;  // catalogues never nest this deep; stops a cycle
    for (const PaneInfo& info : catalogue) {
        // An entry with side 0 serves ids of every side; another entry needs the same side as the
        // id.
        if (info.side != 0 && info.side != id.side) continue;
        const bool direct = info.class_name == id.class_name;
        // The nested search gets no entry to fill, because the caller needs this level's entry:
        // the frame to create here, not the pane inside it.
        if (direct || (PaneFactory::IsFrame(info.class_name) &&
                       Leads(PaneFactory::Catalogue(info.class_name), id, nullptr, depth + 1))) {
            if (entry) *entry = info;
            return true;
        }
    }
    return false;
}

}  // namespace file_splitter

using file_splitter::AsFrame;
using file_splitter::ClassOf;

FileSplitter::FileSplitter(bool columns, std::vector<PaneInfo> catalogue, PaneFrame* owner)
    : QSplitter(columns ? Qt::Horizontal : Qt::Vertical, owner),
      owner_(owner),
      catalogue_(std::move(catalogue)) {
    setHandleWidth(kBarWidth);
    // Stops the user from dragging a pane down to nothing; a pane goes away only by being removed.
    setChildrenCollapsible(false);
    setFrameShape(QFrame::NoFrame);
}

int FileSplitter::Extent() const {
    return columns() ? width() : height();
}

QWidget* FileSplitter::FindPane(const PaneId& id, PanePlace* place) const {
    for (int i = 0; i < count(); ++i) {
        QWidget* pane = widget(i);
        PaneFrame* frame = AsFrame(pane);
        if (frame && frame->side() != 0 && frame->side() != id.side) continue;
        // The frame itself is tested before its contents, so an id can name a frame as well as a
        // leaf. PaneMatches also accepts derived classes, so a base class name finds the first
        // pane derived from it.
        if (PaneMatches(pane, id.class_name)) {
            if (place) *place = {.splitter = const_cast<FileSplitter*>(this), .index = i};
            return pane;
        }
        if (frame)
            if (QWidget* found = frame->splitter().FindPane(id, place)) return found;
    }
    return nullptr;
}

// Unlike FindPane this ignores sides. Only the excepted widget itself is passed over: if it is a
// frame and the search is deep, its contents are still searched.
QWidget* FileSplitter::FindPaneOfClass(const QString& class_name, const QWidget* except,
                                       bool deep) const {
    for (int i = 0; i < count(); ++i) {
        QWidget* pane = widget(i);
        if (pane != except && PaneMatches(pane, class_name)) return pane;
        if (PaneFrame* frame = AsFrame(pane); deep && frame)
            if (QWidget* found = frame->splitter().FindPaneOfClass(class_name, except, deep))
                return found;
    }
    return nullptr;
}

QWidget* FileSplitter::GetPaneAt(int n, int* counter) const {
    int own = 0;
    // One counter is shared by the whole recursion, so numbering runs on across frames. With a
    // frame of two leaves followed by a leaf, the outer leaf has index 2.
    int& seen = counter ? *counter : own;
    for (int i = 0; i < count(); ++i) {
        QWidget* pane = widget(i);
        if (PaneFrame* frame = AsFrame(pane)) {
            if (QWidget* found = frame->splitter().GetPaneAt(n, &seen)) return found;
            continue;
        }
        if (seen++ == n) return pane;
    }
    return nullptr;
}

QWidget* FileSplitter::GetFocusPane(int* counter) const {
    int own = 0;
    int& seen = counter ? *counter : own;
    for (int i = 0; i < count(); ++i) {
        QWidget* pane = widget(i);
        if (PaneFrame* frame = AsFrame(pane)) {
            if (QWidget* found = frame->splitter().GetFocusPane(&seen)) return found;
            continue;
        }
        if (file_splitter::HoldsFocus(pane)) return pane;
        // Counted only after the focus test, so the counter stops at the index of the focused leaf
        // instead of one past it.
        ++seen;
    }
    return nullptr;
}

int FileSplitter::LeafCount() const {
    // No leaf has index -1, so the search visits the whole tree and leaves the total in the
    // counter.
    int leaves = 0;
    (void)GetPaneAt(-1, &leaves);
    return leaves;
}

PaneId FileSplitter::GetFocusPaneId(const QString& class_name) const {
    PaneId id{.class_name = class_name, .side = 0};
    // The climb ends at this splitter's own frame, whose side is therefore not used.
    for (const QWidget* w = GetFocusPane(); w && w != owner_; w = w->parentWidget()) {
        const auto* frame = qobject_cast<const PaneFrame*>(w);
        if (frame && frame->side() != 0) {
            id.side = frame->side();
            break;
        }
    }
    return id;
}

bool FileSplitter::FindPaneInfo(const PaneId& id, PaneInfo* entry) const {
    return file_splitter::Leads(catalogue_, id, entry, 0);
}

// Descends only through frames that already exist. Each deeper match replaces both results, so
// entry and host stay a pair: the entry belongs to the host's own catalogue. Entry must not be
// null, as its side picks the frames to enter.
bool FileSplitter::FindPaneHost(const PaneId& id, PaneInfo* entry,
                                const FileSplitter** host) const {
    if (!FindPaneInfo(id, entry)) return false;
    *host = this;
    for (int i = 0; i < count(); ++i) {
        PaneFrame* frame = AsFrame(widget(i));
        if (!frame || frame->side() != entry->side) continue;
        PaneInfo inner;
        const FileSplitter* inner_host = nullptr;
        if (frame->splitter().FindPaneHost(id, &inner, &inner_host)) {
            *entry = inner;
            *host = inner_host;
        }
    }
    return true;
}

// Returns the pane without putting it in this splitter; the caller has to add it. The owner's
// hooks run before and after creation, and for a pane inside a new frame the hooks of that frame
// run as well.
QWidget* FileSplitter::CreatePane(const PaneInfo& entry, const PaneId& id) {
    if (owner_) owner_->OnPaneCreating(entry.class_name);
    QWidget* pane = PaneFactory::Create(entry.class_name);
    if (!pane) return nullptr;
    if (PaneFrame* frame = AsFrame(pane)) {
        // Set before the inner pane is created, so the frame's hooks can already read its side.
        frame->set_side(entry.side);
        // A frame created on the way creates, as its first pane, the pane the id names.
        if (entry.class_name != id.class_name) {
            PaneInfo inner;
            if (frame->splitter().FindPaneInfo(id, &inner)) {
                if (QWidget* first = frame->splitter().CreatePane(inner, id))
                    frame->splitter().addWidget(first);
            }
        }
    }
    if (owner_) owner_->OnPaneCreated(pane);
    return pane;
}

bool FileSplitter::AddPane(const PaneId& id, bool first) {
    PaneInfo entry;
    const FileSplitter* found_host = nullptr;
    if (!FindPaneHost(id, &entry, &found_host)) return false;
    auto* host = const_cast<FileSplitter*>(found_host);
    // The host is the splitter found above, which may be a nested one, so this one being full does
    // not prevent adding deeper down.
    if (host->count() >= 2) return false;
    // The frame is asked only when the caller did not request the first place, so it can move a
    // pane to the front but not veto the request.
    if (!first && host->owner_) first = host->owner_->IsPaneFirst(id);
    QWidget* pane = host->CreatePane(entry, id);
    if (!pane) return false;
    // A lone pane fills the splitter, so there is nothing to divide.
    if (host->count() == 0) {
        host->addWidget(pane);
        return true;
    }
    const int extent = host->Extent();
    const QWidget* existing = host->widget(0);
    const int min =
        std::max(1, host->columns() ? existing->minimumWidth() : existing->minimumHeight());
    // With an extent of 800 and an entry size of 200, 600 is kept and the new pane gets 194,
    // because the 6 pixel bar comes out of its share.
    const int kept = AddPaneKeptSize(extent, min, entry.size);
    host->addWidget(pane);
    pane->show();
    host->setSizes({kept, std::max(0, extent - host->handleWidth() - kept)});
    if (first) host->SwapFirstPanes();
    return true;
}

bool FileSplitter::EnsurePane(const PaneId& id, bool first) {
    if (FindPane(id)) return false;
    return AddPane(id, first);
}

void FileSplitter::RemovePaneAt(int index) {
    QWidget* pane = widget(index);
    if (!pane) return;
    if (owner_ && !owner_->CanRemovePane(pane)) return;
    pane->hide();
    // Leaving the parent takes the pane out of the splitter at once, so counts and searches no
    // longer see it. The deletion itself waits for the event loop, which lets a handler of the
    // pane that is still running finish.
    pane->setParent(nullptr);
    pane->deleteLater();
}

bool FileSplitter::TogglePane(const PaneId& id, bool first) {
    PanePlace place;
    if (!FindPane(id, &place)) return AddPane(id, first);
    // Another pane remains to fill the splitter, so this one can go alone.
    if (place.splitter->count() > 1) {
        place.splitter->RemovePaneAt(place.index);
        return true;
    }
    PaneFrame* frame = place.splitter->owner_;
    // The last pane of the splitter the toggle was called on stays, as there is no enclosing frame
    // here to remove in its place.
    if (!frame || frame == owner_) return false;
    // Removing the frame takes the pane with it. If the frame is alone as well, the same step
    // repeats one level further up.
    return TogglePane({.class_name = ClassOf(frame), .side = id.side}, first);
}

void FileSplitter::SwapFirstPanes() {
    if (count() < 2) return;
    const QList<int> kept = sizes();
    // Inserting a widget the splitter already holds moves it. The sizes are read before the move
    // and set after it, so they belong to the places, not the panes.
    insertWidget(0, widget(1));
    setSizes(kept);
}

bool FileSplitter::SaveLayout(KT_Storage& storage, int default_side) const {
    const QList<int> extent = sizes();
    for (int i = 0; i < count(); ++i) {
        const QWidget* pane = widget(i);
        const PaneFrame* frame = AsFrame(const_cast<QWidget*>(pane));
        // A frame without a side passes on the one it was given, so a leaf is stored with the side
        // of its nearest enclosing frame that has one, or else the default.
        const int side = frame && frame->side() != 0 ? frame->side() : default_side;
        PaneRecord record{.size = static_cast<std::uint32_t>(std::max(0, extent.value(i))),
                          .class_name = file_splitter::ToU16(ClassOf(pane)),
                          .side = static_cast<std::uint32_t>(side),
                          .data = {}};
        if (const auto* state = dynamic_cast<const PaneState*>(pane)) {
            KT_Stream data;
            state->SavePaneState(data);
            if (data.length())
                record.data.assign(reinterpret_cast<const char*>(data.data()), data.length());
        }
        if (!WritePaneRecord(storage, record)) return false;
        if (frame && !frame->splitter().SaveLayout(storage, side)) return false;
    }
    return true;
}

std::optional<std::string> FileSplitter::SaveLayoutBytes(int default_side) const {
    KT_Stream stream;
    if (!SaveLayout(stream, default_side)) return std::nullopt;
    // An empty string means there were no panes to write, which callers can tell from nullopt, a
    // failed write.
    if (!stream.length()) return std::string();
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

// Creates no panes, so those to be restored must be added before the call. Each record is matched
// by class and side, not by its position in the list.
void FileSplitter::LoadLayout(const std::vector<PaneRecord>& records) {
    for (const PaneRecord& record : records) {
        PanePlace place;
        const PaneId id{.class_name = file_splitter::FromU16(record.class_name),
                        .side = static_cast<int>(record.side)};
        QWidget* pane = FindPane(id, &place);
        if (!pane) continue;
        FileSplitter* host = place.splitter;
        // A pane alone in its splitter fills it, so its stored size is ignored.
        if (host->count() > 1) {
            const int extent = host->Extent();
            const int size = LoadedPaneSize(
                static_cast<int>(std::min<std::uint32_t>(record.size, 1u << 30)), extent);
            QList<int> sizes = host->sizes();
            const int other = std::max(0, extent - host->handleWidth() - size);
            sizes[place.index] = size;
            // With two panes, 1 - index is the other one. An extent of 806 and a size of 300 leave
            // it 500 after the bar.
            sizes[1 - place.index] = other;
            host->setSizes(sizes);
        }
        if (auto* state = dynamic_cast<PaneState*>(pane)) {
            KT_Stream data;
            if (!record.data.empty() && !data.append(record.data.data(), record.data.size()))
                continue;
            // Called with an empty stream when the record holds no data, so LoadPaneState has to
            // cope with that.
            state->LoadPaneState(data);
        }
    }
}

bool FileSplitter::LoadLayoutBytes(std::string_view bytes) {
    const auto records = ReadPaneRecords(bytes);
    if (!records) return false;
    LoadLayout(*records);
    return true;
}

void FileSplitter::resizeEvent(QResizeEvent* event) {
    // The sizes before the resize decide: the fixed pane keeps its size, the first absorbs.
    const QList<int> before = sizes();
    QSplitter::resizeEvent(event);
    if (!owner_ || count() < 2 || before.size() < 2) return;
    if (const QWidget* top = owner_->window(); top && top->isMinimized()) return;
    for (const PaneInfo& info : catalogue_) {
        // Only the second pane can be held fixed, and its class must equal the entry's exactly; a
        // derived class does not count here.
        if (info.size >= 0 || ClassOf(widget(1)) != info.class_name) continue;
        const QWidget* first = widget(0);
        const int min = std::max(1, columns() ? first->minimumWidth() : first->minimumHeight());
        // Uses the pane's size before the resize, not the catalogue's, so a width the user dragged
        // is kept. Growing to 1000 with a 200 pixel pane gives the first 794. When space runs
        // short the first pane's minimum wins: extent 250 and minimum 100 leave the second 144.
        const int first_size = FirstPaneSizeForFixed(Extent(), handleWidth(), before[1], min);
        setSizes({first_size, std::max(0, Extent() - handleWidth() - first_size)});
        return;
    }
}

}  // namespace tarvex

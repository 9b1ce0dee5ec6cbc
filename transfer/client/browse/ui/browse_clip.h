// The clipboard and drag-and-drop exchange of the browse windows. Copy and Cut put the focused
// pane's selection on the clipboard as the client's own record, and for a local side also as the
// desktop's file list with its cut or copy mark; a drag carries the record, and for a local side
// file URIs that a file manager takes, for a remote side the entries' server URLs (login name,
// never a password; GVfs's schemes) as text/uri-list and plain text, which a desktop file manager
// fetches itself. Paste and Drop read the client's record (from any browse
// window, also after the source window closed) or a desktop file manager's list of local files
// and ask the target side for a copy or move into the target pane's folder. Data that cannot be
// taken whole (our record cut short, damaged or oversized; URIs of other schemes, hosts or
// several folders) is refused with a message and nothing is requested.
#pragma once

#include <Qt>

class KT_FileManId;
class KT_PathDef;
class KT_String;
class KT_Tvx;
class QMimeData;
class QWidget;

namespace tarvex {

class CFileView;

namespace BrowseClip {

// Puts the pane's selection on the clipboard; `cut` marks it for a move, `extended` asks for the
// request parameter sheet when it is pasted. False when nothing is selected or the pane's folder
// cannot be written as text (the clipboard is left as it was).
bool Copy(CFileView& pane, bool cut, bool extended);
// Pastes the clipboard into the pane's folder: the client's record as a copy, or a move when it
// was cut; a desktop file list as a copy from the local computer. `extended` (or a record made
// by Extended Copy or Cut) shows the request parameter sheet first. False when nothing was
// requested.
bool Paste(CFileView& pane, bool extended);
// Whether Paste would ask for a request: the clipboard holds the client's record or a desktop
// list that can be taken, and the library can move (a cut record) or copy its entries into the
// pane's folder.
[[nodiscard]] bool CanPaste(CFileView& pane);
// The data a drag out of the pane carries; null when the pane has nothing to drag. The caller
// owns the result (QDrag takes it). A remote selection whose entries cannot all be written as
// URLs carries the record only.
[[nodiscard]] QMimeData* MimeForDrag(CFileView& pane);
// What a drop of `data` on the target pane would do: a move when the library can move the
// entries there (a copy while Ctrl is held), else a copy when it can copy them, else nothing.
[[nodiscard]] Qt::DropAction DropEffect(CFileView& target, const QMimeData* data,
                                        Qt::KeyboardModifiers keys);
// Drops `data` into the target pane's folder as a copy (Qt::CopyAction) or a move
// (Qt::MoveAction); the request parameter sheet comes first while Alt is held. False when
// nothing was requested.
bool Drop(CFileView& target, const QMimeData* data, Qt::DropAction action);

// One file of a request (the Request Info window): on the clipboard as a copy, or with `drag` as
// a drag out of `source` (copy, move and link allowed).
void OfferFile(KT_Tvx& tvx, const KT_FileManId& man, const KT_PathDef& dir, const KT_String& name,
               bool is_dir, bool drag, QWidget* source);
// The client's record on the clipboard (`dd`: the drags' format) copied, or moved, into a folder
// of the local computer given as text; the command line's answer to a paste or drop into the
// desktop. False when nothing was requested (a damaged record is refused with a message).
bool DropClipboard(KT_Tvx& tvx, const KT_String& folder, bool dd, bool move);

}  // namespace BrowseClip

}  // namespace tarvex

// The clipboard and drag-and-drop exchange of the browse windows. Copy and Cut put the focused
// pane's selection on the clipboard as the client's own record (with file:// URIs and the file
// managers' cut/copy marks for local selections); Paste and Drop read the clipboard or the dropped
// data and ask the side's connection for a copy or move into the target pane's folder.
#pragma once

#include <Qt>

class QMimeData;

namespace tarvex {

class CFileView;

namespace BrowseClip {

// Puts the pane's selection on the clipboard; `cut` marks it for a move, `extended` asks for the
// request parameter sheet at paste time. False (after telling the user) when nothing was put.
bool Copy(CFileView& pane, bool cut, bool extended);
// Pastes the clipboard into the pane's folder as a copy or move request; `extended` shows the
// request parameter sheet first. False when nothing was requested.
bool Paste(CFileView& pane, bool extended);
// The data a drag out of the pane carries; null when the pane has nothing to drag. The caller
// owns the result (QDrag takes it).
[[nodiscard]] QMimeData* MimeForDrag(CFileView& pane);
// Drops `data` into the target pane's folder as a copy (Qt::CopyAction) or move
// (Qt::MoveAction). False when nothing was requested.
bool Drop(CFileView& target, const QMimeData* data, Qt::DropAction action);

}  // namespace BrowseClip

}  // namespace tarvex

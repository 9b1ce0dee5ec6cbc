#include "transfer/client/browse/ui/browse_clip.h"

#include <QMimeData>

#include "transfer/client/browse/ui/file_view.h"

namespace tarvex::BrowseClip {

bool Copy(CFileView& /*pane*/, bool /*cut*/, bool /*extended*/) {
    return false;
}

bool Paste(CFileView& /*pane*/, bool /*extended*/) {
    return false;
}

QMimeData* MimeForDrag(CFileView& /*pane*/) {
    return nullptr;
}

bool Drop(CFileView& /*target*/, const QMimeData* /*data*/, Qt::DropAction /*action*/) {
    return false;
}

}  // namespace tarvex::BrowseClip

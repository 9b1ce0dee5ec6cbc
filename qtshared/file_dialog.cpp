#include "qtshared/file_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace QtShared {
namespace {

// The first size of the dialog on a screen whose free area is work: wide enough for the places,
// a name and the three detail columns, no larger than most of the screen.
QSize FirstSize(const QRect& work) {
    constexpr int kWidth = 880;
    constexpr int kHeight = 540;
    return {std::min(kWidth, work.width() * 9 / 10), std::min(kHeight, work.height() * 8 / 10)};
}

// The size, type and date columns take what they hold; the name column keeps the rest of the
// list's width, and at least what its header asks.
void FitColumns(QTreeView& view) {
    QHeaderView* header = view.header();
    if (header == nullptr || header->count() < 2) return;
    int others = 0;
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const int wanted = std::max(static_cast<const QAbstractItemView&>(view).sizeHintForColumn(column),
                                    header->sectionSizeHint(column));
        header->resizeSection(column, wanted);
        others += wanted;
    }
    const int rest = view.viewport()->width() - others;
    header->resizeSection(0, std::max(header->sectionSizeHint(0), rest));
}

// Fits the dialog when it is first shown: only then has Qt made its own widgets, or left the
// dialog to the desktop.
class FileDialogFitter : public QObject {
public:
    explicit FileDialogFitter(QFileDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && !fitted_) {
            fitted_ = true;
            Fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit() {
        auto* view = dialog_.findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = dialog_.findChild<QFileSystemModel*>();
        if (view == nullptr || model == nullptr) return;  // the desktop's own dialog
        const QScreen* screen = dialog_.screen() ? dialog_.screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr) dialog_.resize(FirstSize(screen->availableGeometry()));
        view->header()->setStretchLastSection(false);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view,
                         [view] { FitColumns(*view); });
        FitColumns(*view);
    }

    QFileDialog& dialog_;
    bool fitted_ = false;
};

}  // namespace

void FitFileDialog(QFileDialog& dialog) {
    new FileDialogFitter(dialog);  // owned by the dialog
}

QString PickOpenFile(QWidget* owner, const QString& caption, const QString& folder,
                     const QString& filter) {
    QFileDialog dialog(owner, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    FitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QString PickFolder(QWidget* owner, const QString& caption, const QString& folder) {
    QFileDialog dialog(owner, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    FitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace QtShared

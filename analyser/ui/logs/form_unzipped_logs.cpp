/*
 * Shows a folder of files in a read-only file system model and keeps a total of their sizes up to
 * date by a timer. Init settles the folder and writes it into a label, and each update of the
 * total reads the folder back from that label. The total comes from a separate pass over the
 * directory, not from the model, so it can differ from the listed rows: sub-folders are listed but
 * not counted. Opening and discarding files go through the desktop hooks and the shell, outside
 * the model.
 */
#include "analyser/ui/logs/form_unzipped_logs.h"

#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/common/help.h"
#include "analyser/common/shell_api.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/utils.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_parts.h"

namespace {

using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;

}  // namespace

FormUnzippedLogs::FormUnzippedLogs(QWidget* parent)
    : ModalForm(parent),
      lab_folder_(FormParts::ValueLabel(this, "LabFolder")),
      lab_total_size_(FormParts::ValueLabel(this, "LabTotalSize")),
      list_files_(new QTreeView(this)),
      model_(new QFileSystemModel(this)),
      timer_total_size_(new QTimer(this)),
      but_close_(FormParts::Button(this, "ButClose", tr("&Close"))),
      but_help_(FormParts::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormUnzippedLogs"));
    setWindowTitle(tr("Unzipped Logs"));
    list_files_->setObjectName(QStringLiteral("ListFiles"));
    list_files_->setRootIsDecorated(false);
    list_files_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Keeps the view from renaming or moving files through the model; discarding is done by the
    // context menu.
    model_->setReadOnly(true);
    model_->setFilter(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    timer_total_size_->setObjectName(QStringLiteral("TimerTotalSize"));
    timer_total_size_->setInterval(kFirstTotalMs);

    QLabel* lab_list = CaptionLabel(this, "Label3", tr("&List of files:"));
    lab_list->setBuddy(list_files_);
    auto* top = new QGridLayout;
    top->addWidget(CaptionLabel(this, "Label1", tr("Folder:")), 0, 0);
    top->addWidget(lab_folder_, 0, 1);
    top->addWidget(CaptionLabel(this, "Label2", tr("Total size:")), 1, 0);
    top->addWidget(lab_total_size_, 1, 1);
    top->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(but_close_);
    buttons->addWidget(but_help_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lab_list);
    layout->addWidget(list_files_, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    // The first timeout comes after kFirstTotalMs and switches the timer to the longer interval,
    // so the updates come at about 100, 5100 and 10100 ms. Later timeouts set the same interval
    // again.
    connect(timer_total_size_, &QTimer::timeout, this, [this] {
        timer_total_size_->stop();
        timer_total_size_->setInterval(kTotalEveryMs);
        timer_total_size_->start();
        UpdateTotalSpaceUsed();
    });
    connect(list_files_, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowFileMenu(at); });
    connect(list_files_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        UiHooks::OpenUrl(FileUtils::FileUrl(S(model_->filePath(index))));
    });
    connect(but_close_, &QPushButton::clicked, this, [this] { Finish(kOk); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormUnzippedLogs::Init(std::string_view folder) {
    std::string path(folder);
    if (path.empty() && Globals::Settings() != nullptr)
        path = Globals::Settings()->Path_UnzippedLogsFolderWithSlash();
    // A folder given by the caller is created too when it is missing, not just the default one.
    const bool exists = FileUtils::CreateFolderTree(path);
    const std::string shown = FileUtils::DirWithoutSlash(path);
    lab_folder_->setText(Q(shown));
    if (exists) {
        // The order matters: a root index has to belong to the model the view already has, and the
        // header has a section 0 to stretch only once a model is set.
        list_files_->setModel(model_);
        list_files_->setRootIndex(model_->setRootPath(Q(shown)));
        list_files_->header()->setStretchLastSection(false);
        list_files_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    } else {
        lab_total_size_->setText(tr("The specified folder does not exist."));
    }
    timer_total_size_->start();
}

// An empty folder gives 0, which differs from nullopt for one that cannot be opened. Visible files
// of 10 and 20 bytes beside a hidden one of 5 give 30.
std::optional<std::int64_t> FormUnzippedLogs::TotalSize(std::string_view folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(std::string(folder), error);
    if (error) return std::nullopt;
    std::int64_t total = 0;
    for (const auto& entry : it) {
        if (entry.path().filename().string().starts_with('.')) continue;
        // is_regular_file looks at the target of a link, so links need a test of their own to be
        // left out.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        const auto size = entry.file_size(error);
        // A file whose size cannot be read, for instance because it has just been deleted, is left
        // out and the sum goes on.
        if (!error) total += static_cast<std::int64_t>(size);
    }
    return total;
}

// Needs the label filled by Init, as the folder is kept nowhere else in this class.
void FormUnzippedLogs::UpdateTotalSpaceUsed() {
    const auto total = TotalSize(FileUtils::DirWithSlash(S(lab_folder_->text())));
    lab_total_size_->setText(total ? Q(Utils::FormatBytes(*total * 10000, 1)) : tr("Unknown"));
}

// Both actions apply to the whole selection, which may hold several rows. Closing the menu without
// a choice yields a null action, which matches neither branch.
void FormUnzippedLogs::ShowFileMenu(const QPoint& at) {
    const QModelIndexList rows = list_files_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    QMenu menu(this);
    QAction* open = menu.addAction(tr("&Open"));
    QAction* trash = menu.addAction(tr("Move to &Trash"));
    // The position arrives in the coordinates of the viewport, not of the view with its header.
    QAction* chosen = menu.exec(list_files_->viewport()->mapToGlobal(at));
    if (chosen == open) {
        for (const QModelIndex& row : rows)
            UiHooks::OpenUrl(FileUtils::FileUrl(S(model_->filePath(row))));
    } else if (chosen == trash) {
        std::string paths;
        for (const QModelIndex& row : rows) {
            // The paths go over as one string with a NUL between them: two files become "a", NUL,
            // "b", with none added at the end.
            if (!paths.empty()) paths.push_back('\0');
            paths += S(model_->filePath(row));
        }
        (void)ShellApi::DeleteToRecycleBin(paths, true);
        // Shows the new total at once instead of at the next timeout, up to 5 seconds later.
        UpdateTotalSpaceUsed();
    }
}

// FormUnzippedLogs ("Unzipped Logs"): the cache folder into which compressed logs are expanded,
// its files in a details list (Open hands a file to the desktop, Move to Trash discards it), and
// the total size of its files, shown 100 ms after opening and then every 5 seconds. Opened from
// the main window's Tools menu: construct, Init, ShowModal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/widgets/modal_form.h"

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTimer;
class QTreeView;

class FormUnzippedLogs : public ModalForm {
    Q_OBJECT

public:
    static constexpr int kFirstTotalMs = 100;
    static constexpr int kTotalEveryMs = 5000;

    explicit FormUnzippedLogs(QWidget* parent = nullptr);

    // folder "" stands for the program's unzipped-logs folder, which is created when missing.
    void Init(std::string_view folder = {});
    void UpdateTotalSpaceUsed();

    // The sizes of the folder's visible regular files added up (no sub-folders, no hidden files,
    // links not followed); nullopt when the folder cannot be listed.
    [[nodiscard]] static std::optional<std::int64_t> TotalSize(std::string_view folder);

    [[nodiscard]] QLabel* LabFolder() const { return lab_folder_; }
    [[nodiscard]] QLabel* LabTotalSize() const { return lab_total_size_; }
    [[nodiscard]] QTreeView* ListFiles() const { return list_files_; }
    [[nodiscard]] QTimer* TimerTotalSize() const { return timer_total_size_; }

private:
    void ShowFileMenu(const QPoint& at);

    QLabel* lab_folder_;
    QLabel* lab_total_size_;
    QTreeView* list_files_;
    QFileSystemModel* model_;
    QTimer* timer_total_size_;
    QPushButton* but_close_;
    QPushButton* but_help_;
};

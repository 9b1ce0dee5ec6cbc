// The caption bar at the top of a browse side: the data source's type icon, the side's caption,
// its current folder (leading names elided to fit) and, at the right end, the connection state of
// a remote side (a click on its picture opens the connect/disconnect lamps) or the two buttons of
// the local side (a menu of the mounted file systems and a terminal opened in the folder). It is
// drawn like an active caption while its side holds the focus in a window of two sides; a click
// on it moves the focus into its side.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "transfer/client/shell/command_ids.h"

namespace tarvex {

class CBrowseFrm;
class CTlMenu;

class CBrowserBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinHeight = 22;
    // Command ids of the connection lamps (the browse window's commands) and the first item of
    // the drive menu.
    static constexpr int kCmdDisconnectAll = kBcDisconnectAll;
    static constexpr int kCmdConnect = kBcConnect;
    static constexpr int kFirstDriveCmd = kBcDriveFirst;
    // Which of the local side's buttons is held down.
    enum Pressed : int { kNone = 0, kPrompt = 1, kDrives = 2 };

    explicit CBrowserBar(CBrowseFrm* side);

    [[nodiscard]] QSize sizeHint() const override;
    // Reads the side's connection state; redraws when the text or the state changed.
    void UpdateStatus();

    [[nodiscard]] const QString& status_text() const { return status_text_; }
    [[nodiscard]] int state() const { return state_; }
    [[nodiscard]] bool focused() const { return focused_; }
    [[nodiscard]] int pressed() const { return pressed_; }
    // The folder text of the last paint; empty when none was drawn.
    [[nodiscard]] const QString& shown_path() const { return shown_path_; }
    [[nodiscard]] const std::map<int, QString>& drive_map() const { return drive_map_; }
    [[nodiscard]] CTlMenu& conn_menu() const { return *conn_menu_; }

    // The buttons of the local side and the column of the remote side's state picture.
    [[nodiscard]] QRect DropRect() const;
    [[nodiscard]] QRect PromptRect() const;
    [[nodiscard]] QRect StatusImageColumn() const;

    // The file systems the drive menu offers (name, folder); the mounted volumes by default.
    std::function<std::vector<std::pair<QString, QString>>()> drives;
    // Opens a terminal in the folder; false when none could be started.
    std::function<bool(const QString& folder)> open_prompt;
    // Shows a menu at the point; tests answer it themselves (the chosen action or null).
    std::function<QAction*(QMenu& menu, const QPoint& global)> exec_menu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnFocusChanged();
    void RunConnCommand(int command);
    void ShowDriveMenu(const QPoint& global);
    [[nodiscard]] bool IsRemote() const;
    void RedrawButton(int which);

    CBrowseFrm* side_;
    CTlMenu* conn_menu_;
    std::map<int, QString> drive_map_;
    QString status_text_ = QStringLiteral("Disconnected");
    QString shown_path_;
    int state_ = 0;
    int pressed_ = kNone;
    bool focused_ = false;
};

}  // namespace tarvex

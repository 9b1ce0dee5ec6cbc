// The application's own dialogs: the About box, the live program log window and the update
// notices. None has a default command: without a user they end as cancelled at once (the log
// window closes), as every dialog without one does.
#pragma once

#include <QString>

#include <string_view>

#include "transfer/client/shell/ui/kt_dialog.h"

class KT_Informer;
class KT_MsgLog;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTextBrowser;

namespace tarvex {

class AppCommands;
class CTarvexApp;

// Fills the application commands' About and application-log entries with these dialogs (the log
// window follows the facade's main informer; without a facade it stays disabled).
void InstallAppDialogCommands(AppCommands& commands, CTarvexApp& app);

// The About box: the product line with the version, the legal line and an information box with
// the build time and the user's name; web addresses in it open in the browser.
class CDlgAbout : public CKTDialog {
    Q_OBJECT

public:
    explicit CDlgAbout(const QString& version_text, QWidget* parent = nullptr);

    [[nodiscard]] QString product_line() const;
    [[nodiscard]] QString legal_line() const;
    [[nodiscard]] QString info_text() const;

private:
    QLabel* product_;
    QLabel* legal_;
    QTextBrowser* info_;
    QString info_plain_;
};

// The program log, live: one window at most, modeless. While it is open the program log hands
// every line to the informer it was opened with (the facade's main informer), whose dispatch
// gives them to AppendLog; a window opened late first gets the tail of this run's log. It keeps
// at most 1 MiB of text, dropping lines from the top. The log level chosen in it is the
// program's (UI "LogLevel"); "Auto-scroll" (UI "AutoScrollLog") follows the newest line.
class CDlgAppLog : public CKTDialog {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxChars = 1048576;
    static constexpr std::string_view kLayoutKey = "Software\\Kestrum\\Tarvex\\LayoutWnd-AppLog";

    // Opens the window over the informer's log lines, or closes the open one. Returns whether a
    // window is open afterwards.
    static bool Toggle(KT_Informer& informer);
    // The open window, or null.
    [[nodiscard]] static CDlgAppLog* Open();
    // Adds a log message to the open window (an initial one replaces its text); false when no
    // window is open.
    static bool AppendLog(const KT_MsgLog& line);
    static bool AppendLog(bool initial, const QString& text);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QComboBox* level_box() const { return level_; }
    [[nodiscard]] QCheckBox* auto_scroll() const { return auto_scroll_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    explicit CDlgAppLog(KT_Informer& informer);
    ~CDlgAppLog() override;
    void Append(bool initial, const QString& text);

    KT_Informer& informer_;
    QPlainTextEdit* log_;
    QComboBox* level_;
    QCheckBox* auto_scroll_;
};

// The notice of a new version (kind 0: "&Download" answers OK, "&Ignore" cancel) and of a
// downloaded setup file (kind 1: OK).
class CDlgAppUpdate : public CKTDialog {
    Q_OBJECT

public:
    CDlgAppUpdate(const QString& text, int kind, QWidget* parent = nullptr);
};

}  // namespace tarvex

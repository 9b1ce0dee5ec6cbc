/*
 * Builds three dialogs in code: an information box, a live log window and an update notice. The
 * log window is the only one with shared state: a global pointer to the open instance, through
 * which Toggle, Open and both AppendLog overloads find it. Toggle sets that pointer and registers
 * the informer as a log target; done() undoes both, so closing must pass through done(). Log lines
 * reach the text box through the static AppendLog and then Append, which trims old text. The level
 * and scroll choices are stored as user settings.
 */
#include "transfer/client/shell/ui/app_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "facade/kt_tvx.h"
#include "platform/registry.h"
#include "transfer/client/shell/ui/app_commands.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/shell/ui/window_placement.h"
#include "transfer/client/start/app_settings.h"

namespace tarvex {
namespace app_dialogs {

// The version record's strings.
constexpr const char* kProductName = "Tarvex";
constexpr const char* kCompanyName = "Kestrum";
constexpr const char* kLegalCopyright = "Copyright (C) Kestrum";
constexpr const char* kSpecialBuild = "";
// The two spaces before the address are a separator: the About constructor turns each such pair
// into a line break, so this text shows as two lines.
constexpr const char* kComments =
    "Tarvex transfers files over FTP, SFTP, HTTP and WebDAV.  https://www.kestrum.com/tarvex";

// The write's result is dropped, so a setting that can't be stored is lost without a message.
void SetUiValue(std::string_view name, int value) {
    (void)platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, name,
                                    platform::RegValue::dword(static_cast<std::uint32_t>(value)));
}

// Plain text as HTML, web addresses as links.
QString LinkedHtml(const QString& text) {
    // An address ends at white space, an angle bracket or a double quote, so a match can't run
    // over a line break or out of the href attribute it is put in.
    static const QRegularExpression web(QStringLiteral("https?://[^\\s<>\"]+"));
    QString html;
    // End of the last match in `text`; whatever lies between it and the next match is plain text
    // still to be copied.
    qsizetype at = 0;
    for (auto it = web.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Matching runs on the raw text and each piece is escaped by itself. Escaping the finished
        // string instead would destroy the anchor tags.
        html += text.mid(at, match.capturedStart() - at).toHtmlEscaped();
        const QString link = match.captured().toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%1</a>").arg(link);
        at = match.capturedEnd();
    }
    html += text.mid(at).toHtmlEscaped();
    // Comes after the escaping, which would otherwise turn the <br> tags into visible text.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    return html;
}

// The one open log window, or null. Toggle sets it; done() or the destructor clears it.
CDlgAppLog* g_log_window = nullptr;

}  // namespace app_dialogs

// The hooks keep a reference to `app`, so it must outlive `commands`. The facade is looked up on
// each call, not here, so it may be set after this has run.
void InstallAppDialogCommands(AppCommands& commands, CTarvexApp& app) {
    commands.about = [&app] {
        CDlgAbout about(app.GetVersionText(), QApplication::activeWindow());
        (void)about.exec();
    };
    commands.toggle_app_log = [&app] {
        if (app.facade) (void)CDlgAppLog::Toggle(app.facade->informer());
    };
    commands.app_log_open = [] { return CDlgAppLog::Open() != nullptr; };
}

// ---- About ----

CDlgAbout::CDlgAbout(const QString& version_text, QWidget* parent)
    : CKTDialog(parent, Default::kNone),
      product_(new QLabel(this)),
      legal_(new QLabel(this)),
      info_(new QTextBrowser(this)) {
    using namespace app_dialogs;
    setWindowTitle(QStringLiteral("About Tarvex"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    QString version = version_text;
    if (*kSpecialBuild) version += QLatin1Char(' ') + QString::fromUtf8(kSpecialBuild);
    if (!version.isEmpty()) version += QLatin1Char(' ');
    product_->setText(QString::fromUtf8(kProductName) + QLatin1Char(' ') + version);
    QString legal = QString::fromUtf8(kLegalCopyright) + QStringLiteral("   ") +
                    QString::fromUtf8(kCompanyName);
    legal.replace(QStringLiteral("(C)"), QString(QChar(0xA9)));
    legal_->setText(legal);
    QString info = QString::fromUtf8(kComments);
    info.replace(QStringLiteral("  "), QStringLiteral("\r\n"));
    // Puts the break before a line, not after it, so the text neither starts nor ends with an
    // empty line.
    const auto add_line = [&info](const QString& line) {
        if (!info.isEmpty()) info += QStringLiteral("\r\n");
        info += line;
    };
    add_line(
        QStringLiteral("%1: %2 %3")
            .arg(QStringLiteral("Build time"), QStringLiteral(__DATE__), QStringLiteral(__TIME__)));
    add_line(
        QStringLiteral("%1: %2").arg(QStringLiteral("Unicode encoding"), QStringLiteral("on")));
    // The line is left out when there is no user name; a long name is cut to 256 characters.
    if (const std::string user = UserName(); !user.empty())
        add_line(QStringLiteral("%1: %2").arg(QStringLiteral("Profile name"),
                                              QString::fromLocal8Bit(user).left(256)));
    info_->setObjectName(QStringLiteral("info"));
    info_->setHtml(LinkedHtml(info));
    // Keeps the text before its conversion to HTML, with \r\n between lines, for info_text().
    info_plain_ = info;
    HandleLinks(info_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(product_);
    layout->addWidget(legal_);
    layout->addWidget(info_);
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
    resize(420, 300);
    ok->setFocus();
}

QString CDlgAbout::product_line() const {
    return product_->text();
}

QString CDlgAbout::legal_line() const {
    return legal_->text();
}

QString CDlgAbout::info_text() const {
    return info_plain_;
}

// ---- the program log ----

CDlgAppLog::CDlgAppLog(KT_Informer& informer)
    : CKTDialog(nullptr, Default::kNone),
      informer_(informer),
      log_(new QPlainTextEdit(this)),
      level_(new QComboBox(this)),
      auto_scroll_(new QCheckBox(QStringLiteral("Auto-scroll"), this)) {
    using namespace app_dialogs;
    setWindowTitle(QStringLiteral("Tarvex Log File"));
    log_->setObjectName(QStringLiteral("log"));
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    level_->setObjectName(QStringLiteral("level"));
    // Items are added in level order from KT_LOG_OFF, so an item's index stands for its level; the
    // handler below stores index + 1.
    for (int level = KT_LOG_OFF; level <= KT_LOG_DEBUG; ++level)
        level_->addItem(
            ToQString(KT_String(KT_LogMan::log_level_str(static_cast<KT_LOG_LEVEL>(level)))));
    // The stored level counts from 1 and the box from 0. A stored 3 selects index 2; a stray 9 is
    // clamped to 5 and selects index 4. This runs before the signal is connected, so loading the
    // setting doesn't write it back.
    level_->setCurrentIndex(std::clamp(UiNumber("LogLevel", KT_LOG_INFO), 1, 5) - 1);
    auto_scroll_->setObjectName(QStringLiteral("autoScroll"));
    auto_scroll_->setChecked(UiNumber("AutoScrollLog", 1) != 0);
    connect(level_, &QComboBox::currentIndexChanged, this, [](int index) {
        // The setting is stored before ApplyLogLevel() runs, which is given no level of its own.
        SetUiValue("LogLevel", index + 1);
        ApplyLogLevel();
    });
    connect(auto_scroll_, &QCheckBox::toggled, this, [this](bool on) {
        SetUiValue("AutoScrollLog", on ? 1 : 0);
        // Switching it on jumps to the newest line at once instead of waiting for the next one.
        if (on) log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
    });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Current log level:"), this));
    top->addWidget(level_);
    top->addWidget(auto_scroll_);
    top->addStretch();
    top->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(log_);
    resize(640, 400);
    setMinimumSize(480, 240);
    (void)RestoreWindowPlacement(this, kLayoutKey);
}

// Covers a window destroyed without done(), so that the global pointer never outlives it.
CDlgAppLog::~CDlgAppLog() {
    if (app_dialogs::g_log_window == this) app_dialogs::g_log_window = nullptr;
}

bool CDlgAppLog::Toggle(KT_Informer& informer) {
    if (CDlgAppLog* open = app_dialogs::g_log_window) {
        // reject() ends in done(), which saves the placement, removes the log target and clears
        // the pointer.
        open->reject();
        return false;
    }
    auto* window = new CDlgAppLog(informer);
    // Must be set before the log target is added: replayed lines arrive through AppendLog, which
    // drops them while the pointer is null.
    app_dialogs::g_log_window = window;
    window->show();
    // The program log replays this run's tail and then every line to the informer.
    (void)KT_LogMan::singleton().add_log_target(KT_LogTargetStd(informer));
    // Reads the pointer again instead of returning true, since the window may have been closed
    // during the calls above.
    return app_dialogs::g_log_window != nullptr;
}

CDlgAppLog* CDlgAppLog::Open() {
    return app_dialogs::g_log_window;
}

bool CDlgAppLog::AppendLog(const KT_MsgLog& line) {
    return AppendLog(line.init(), ToQString(line.msg()));
}

// Lines that arrive after the window has closed find a null pointer and are dropped; false tells
// the caller so.
bool CDlgAppLog::AppendLog(bool initial, const QString& text) {
    CDlgAppLog* window = app_dialogs::g_log_window;
    if (!window) return false;
    window->Append(initial, text);
    return true;
}

QString CDlgAppLog::text() const {
    return log_->toPlainText();
}

void CDlgAppLog::Append(bool initial, const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // appendPlainText starts a new paragraph by itself, so a trailing line break would show as an
    // empty line. Just one is removed; further ones stay.
    if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
    if (initial) log_->clear();
    log_->appendPlainText(line);
    // Lines go from the top while the text is over its cap and more than one line is left.
    QTextDocument* document = log_->document();
    // With 1048580 characters and a first line of 10, one pass removes 11 (the line and its break)
    // and leaves 1048569, under the cap. A single line longer than the cap stays whole.
    while (document->characterCount() > kMaxChars && document->blockCount() > 1) {
        QTextCursor cursor(document->firstBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        // Extends the selection over the line's break. Without it an empty first block would
        // remain, the block count would not fall and the loop would not end.
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (auto_scroll_->isChecked())
        log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

// Closing from the title bar takes the same path as the Close button. Once done() has cleared the
// pointer, a further close event is just accepted.
void CDlgAppLog::closeEvent(QCloseEvent* event) {
    event->accept();
    if (app_dialogs::g_log_window == this) done(QDialog::Rejected);
}

// The cleanup runs once, guarded by the pointer. The placement is saved while the window still
// stands, and the log target is removed with the informer Toggle was given, which is why informer_
// is kept and must outlive the window.
void CDlgAppLog::done(int result) {
    if (app_dialogs::g_log_window == this) {
        (void)SaveWindowPlacement(this, kLayoutKey);
        (void)KT_LogMan::singleton().rm_log_target(KT_LogTargetStd(informer_));
        // Cleared before the base class's done(), so a nested call skips the cleanup and a new
        // Toggle opens a fresh window.
        app_dialogs::g_log_window = nullptr;
        // Toggle creates the window with new and no parent, so it frees itself here. Deletion is
        // deferred because its own methods are still running.
        deleteLater();
    }
    CKTDialog::done(result);
}

// ---- update notices ----

CDlgAppUpdate::CDlgAppUpdate(const QString& text, int kind, QWidget* parent)
    : CKTDialog(parent, Default::kNone) {
    setWindowTitle(QStringLiteral("Tarvex: Update"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* main_button = nullptr;
    // Kind 0 offers a choice; every other kind gets a single OK button.
    if (kind == 0) {
        buttons->addButton(QStringLiteral("&Ignore"), QDialogButtonBox::RejectRole);
        main_button = buttons->addButton(QStringLiteral("&Download"), QDialogButtonBox::AcceptRole);
    } else {
        main_button = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    }
    // Enter triggers the main button, which is Download for kind 0. Escape still rejects the
    // dialog for either kind.
    main_button->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(buttons);
    main_button->setFocus();
}

}  // namespace tarvex

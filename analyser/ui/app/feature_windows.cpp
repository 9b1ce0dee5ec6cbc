/*
 * Connects the main window to dialogs and views that other features build. Most calls are passed
 * straight on, but two need an object in between. LogFilesView sits between the main window and
 * the log files widget: commands go down to the widget, and its signals and host calls come back
 * up through the stored events. MenusHost answers the menu callbacks and lives as a child of the
 * window.
 */
#include "analyser/ui/app/feature_windows.h"

#include <QMenu>
#include <QPointer>

#include <string_view>

#include "analyser/ui/app/app_menus.h"
#include "analyser/ui/config/form_options.h"
#include "analyser/logs/tarvex.h"
#include "analyser/ui/logs/form_delete_options.h"
#include "analyser/ui/logs/form_import_spam.h"
#include "analyser/ui/logs/form_spam.h"
#include "analyser/ui/logs/form_unzipped_logs.h"
#include "analyser/ui/logs/uc_log_files.h"
#include "analyser/site/globals.h"
#include "analyser/ui/site/form_website_properties.h"
#include "analyser/ui/site/form_wizard_new.h"

namespace {

// The widget and this adapter can end in either order. Once the widget is gone, Widget returns
// null and the commands do nothing; if the adapter goes first, its signal connections go with it.
class LogFilesView final : public ILogFilesView, public LogFilesHost {
public:
    LogFilesView() : view_(new UcLogFiles(nullptr, this)) {
        // The connections end with receiver_, so none outlives this adapter.
        QObject::connect(view_, &UcLogFiles::dateRangeSelected, &receiver_,
                         [this](LvDate::Date first, LvDate::Date last, bool /*entire_range*/) {
                             // An event the main window left unset is skipped; the same test
                             // guards the other callbacks.
                             if (events_.date_range_selected)
                                 events_.date_range_selected(first, last);
                         });
        QObject::connect(view_, &UcLogFiles::logSetsChanged, &receiver_, [this] {
            if (events_.please_update_calendar) events_.please_update_calendar();
        });
    }
    ~LogFilesView() override {
        // A view never placed in a window has no owner but this adapter.
        if (view_ != nullptr && view_->parent() == nullptr) view_->deleteLater();
    }
    LogFilesView(const LogFilesView&) = delete;
    LogFilesView& operator=(const LogFilesView&) = delete;

    QWidget* Widget() override { return view_; }
    // Replaces the whole set of callbacks, so those of an earlier call are dropped, not merged.
    void SetEvents(Events events) override { events_ = std::move(events); }
    void SetLogSets(ClsLogSets* log_sets) override {
        if (view_ != nullptr) view_->SetLogSets(log_sets);
    }
    void UpdateUi() override {
        if (view_ != nullptr) view_->UpdateUi();
    }
    void ListLogs_Fill() override {
        if (view_ != nullptr) view_->ListLogs_Fill();
    }
    void SetViewEnabled(bool enabled) override {
        if (view_ != nullptr) view_->SetViewEnabled(enabled);
    }

    // LogFilesHost.
    ClsWebsite* OpenWebsite() override { return Globals::CurrentWebsite(); }
    void ShowStatusText(std::string_view text) override {
        if (events_.status_text) events_.status_text(std::string(text));
    }
    void SetBusy(bool busy) override {
        if (events_.busy_changed) events_.busy_changed(busy);
    }

private:
    // Declared before receiver_ and so destroyed after it: the connections are cut while the
    // callbacks still exist.
    Events events_;
    QObject receiver_;
    // Becomes null when a parent window deletes the widget. Declared last so that events_ and
    // receiver_ are already built when the constructor hands this adapter to the widget as its
    // host.
    QPointer<UcLogFiles> view_;
};

// The Tools, Links and Help menus' view of the main window. A child of the window, so it lives as
// long as the menus that call it.
class MenusHost final : public QObject, public IAppMenusHost {
public:
    explicit MenusHost(QWidget* main_window) : QObject(main_window), main_window_(main_window) {}

    QWidget* MainWindow() override { return main_window_; }
    void ShowSpamReferrers() override { ShowSpamList(main_window_); }
    void ShowUnzippedLogs() override { AppMenus::ShowModalForm<FormUnzippedLogs>(main_window_); }
    void ShowOptions() override { AppMenus::ShowModalForm<FormOptions>(main_window_); }
    void RunTransferClient() override { Tarvex::RunClient(); }

private:
    QWidget* main_window_;
};

}  // namespace

std::optional<WizardAnswers> FeatureWindows::ShowNewSiteWizard(QWidget* owner) {
    WizardAnswers answers;
    // The wizard fills answers through the reference; whatever it wrote is discarded when it
    // returns false.
    if (!RunNewWebsiteWizard(owner, answers)) return std::nullopt;
    return answers;
}

bool FeatureWindows::EditWebsiteProperties(QWidget* owner, ClsWebsite& site) {
    // The leading :: picks the free function. Without it the name would find this member, which
    // would call itself without end.
    return ::EditWebsiteProperties(owner, site);
}

int FeatureWindows::ShowDeleteOptions(QWidget* owner, const std::string& website_id) {
    return FormDeleteOptions::DeleteWebsite(owner, website_id);
}

void FeatureWindows::ShowImportSpam(QWidget* owner, const ClsRunSettings& run) {
    ImportSpamFromRun(owner, run);
}

std::unique_ptr<ILogFilesView> FeatureWindows::NewLogFilesView() {
    return std::make_unique<LogFilesView>();
}

void FeatureWindows::AddMenuItems(QWidget* main_window, QMenu* tools, QMenu* links, QMenu* help) {
    // Each call makes a further host that stays until the window goes, so this is meant to run
    // once per window.
    AppMenus::AddItems({.tools = tools, .links = links, .help = help},
                       *new MenusHost(main_window));  // owned by main_window
}

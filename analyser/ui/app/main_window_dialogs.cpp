/*
 * Gives callers a usable IMainWindowDialogs whether or not one is installed. Current looks in the
 * services on each call and falls back to one static NoDialogs, whose answers match a user who
 * cancels every dialog.
 */
#include "analyser/ui/app/main_window_dialogs.h"

#include <QWidget>

#include "analyser/common/services.h"

namespace {

class EmptyLogFilesView final : public ILogFilesView {
public:
    QWidget* Widget() override { return widget_; }
    void SetEvents(Events) override {}
    void SetLogSets(ClsLogSets*) override {}
    void UpdateUi() override {}
    void ListLogs_Fill() override {}
    void SetViewEnabled(bool) override {}

private:
    QWidget* widget_ = new QWidget;  // the main window's once placed
};

class NoDialogs final : public IMainWindowDialogs {
public:
    std::optional<WizardAnswers> ShowNewSiteWizard(QWidget*) override { return std::nullopt; }
    bool EditWebsiteProperties(QWidget*, ClsWebsite&) override { return false; }
    // 2 is the interface's answer for nothing deleted.
    int ShowDeleteOptions(QWidget*, const std::string&) override { return 2; }
    void ShowImportSpam(QWidget*, const ClsRunSettings&) override {}
    std::unique_ptr<ILogFilesView> NewLogFilesView() override {
        return std::make_unique<EmptyLogFilesView>();
    }
    void AddMenuItems(QWidget*, QMenu*, QMenu*, QMenu*) override {}
};

}  // namespace

namespace MainWindowDialogs {

IMainWindowDialogs& Current() {
    static NoDialogs none;
    IMainWindowDialogs* dialogs = Services::Current().main_window_dialogs.get();
    // The reference is borrowed: it lasts only as long as the services hold that object, so
    // callers should ask again rather than keep it.
    return dialogs != nullptr ? *dialogs : none;
}

}  // namespace MainWindowDialogs

/*
 * Keeps one process-wide set of dialog windows in a pointer that is never null, so users of
 * Current() need no check. An object that offers nothing and answers as if cancelled fills it
 * until Install, and again after Install(nullptr).
 */
#include "analyser/app/ui/main_window_dialogs.h"

namespace {

class NoDialogs final : public IMainWindowDialogs {
public:
    bool Available(Window) const override { return false; }
    std::optional<NewSiteAnswers> ShowNewSiteWizard(QWidget*) override { return std::nullopt; }
    int ShowWebsiteProperties(QWidget*, ClsWebsite&) override { return 2; }
    int ShowDeleteOptions(QWidget*, const std::string&) override { return 2; }
    void ShowImportSpam(QWidget*, ClsRunSettings&) override {}
    std::unique_ptr<ILogFilesView> NewLogFilesView() override { return nullptr; }
    void AddMenuItems(QWidget*, QMenu*, QMenu*, QMenu*) override {}
};

std::shared_ptr<IMainWindowDialogs>& Installed() {
    static std::shared_ptr<IMainWindowDialogs> dialogs = std::make_shared<NoDialogs>();
    return dialogs;
}

}  // namespace

namespace MainWindowDialogs {

void Install(std::shared_ptr<IMainWindowDialogs> dialogs) {
    Installed() = dialogs ? std::move(dialogs) : std::make_shared<NoDialogs>();
}

// The reference is good only until the next Install, which may destroy the object.
IMainWindowDialogs& Current() {
    return *Installed();
}

}  // namespace MainWindowDialogs

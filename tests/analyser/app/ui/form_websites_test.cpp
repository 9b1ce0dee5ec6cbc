// The Open Web Site and Delete Web Site dialogs: the sorted list mapped back to ids, the
// preselection, and the refusal to delete the open site.
#include "analyser/ui/app/form_websites.h"
#include "analyser/common/services.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "tests/analyser/app/ui/app_world.h"

namespace {

using app_test::AppWorld;
using app_test::StubDialogs;

// Returns the titles in the order shown, so a comparison checks the sorting as well as the
// content.
std::vector<std::string> Titles(const QListWidget* list) {
    std::vector<std::string> titles;
    for (int row = 0; row < list->count(); ++row)
        titles.push_back(list->item(row)->text().toStdString());
    return titles;
}

TEST(FormWebsites, SortedTitlesMapBackToTheirIds) {
    AppWorld world;
    // Created in the opposite order to the sorted list, so a dialog that took the row number as
    // creation order would return the wrong id.
    const std::string beta = world.MakeSite("beta");
    const std::string alpha = world.MakeSite("Alpha");
    FormWebsites dialog;
    dialog.Init();
    EXPECT_EQ(Titles(dialog.ListWebsites()), (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_FALSE(dialog.ButOK()->isEnabled());
    EXPECT_TRUE(dialog.LabWebsiteId()->text().isEmpty());
    // Row 1 is beta, the site made first. Selecting it is enough to fill WebsiteId and enable OK;
    // the click merely ends the dialog.
    dialog.ListWebsites()->item(1)->setSelected(true);
    EXPECT_EQ(dialog.WebsiteId, beta);
    EXPECT_EQ(dialog.LabWebsiteId()->text().toStdString(), beta);
    EXPECT_TRUE(dialog.ButOK()->isEnabled());
    dialog.ButOK()->click();
    EXPECT_EQ(dialog.Result(), ModalForm::kOk);
    EXPECT_EQ(dialog.WebsiteId, beta);
    (void)alpha;
}

TEST(FormWebsites, PreselectionIgnoresCaseAndBlanks) {
    AppWorld world;
    (void)world.MakeSite("beta");
    const std::string alpha = world.MakeSite("Alpha");
    FormWebsites dialog;
    std::string shouted = alpha;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    dialog.WebsiteId = "  " + shouted + " ";
    dialog.Init();
    ASSERT_EQ(dialog.ListWebsites()->selectedItems().size(), 1);
    EXPECT_EQ(dialog.ListWebsites()->selectedItems()[0]->text(), QStringLiteral("Alpha"));
    // The dialog replaces the padded, upper-case text with the stored id, so callers get back the
    // exact form.
    EXPECT_EQ(dialog.WebsiteId, alpha);
    // An id that matches no site clears the selection and disables OK.
    dialog.ListWebsites_Select("");
    EXPECT_TRUE(dialog.ListWebsites()->selectedItems().isEmpty());
    EXPECT_FALSE(dialog.ButOK()->isEnabled());
}

TEST(FormWebsites, EscapeCancelsAndTheCloseBoxDoesNot) {
    AppWorld world;
    (void)world.MakeSite("Shop");
    FormWebsites dialog;
    dialog.Init();
    dialog.show();
    // Closing is ignored and the dialog stays open, so Escape below still has a visible window to
    // cancel.
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.Result(), ModalForm::kCancel);
}

TEST(FormDeleteWebsites, OpenSiteIsRefusedOthersGoToTheDeletionOptions) {
    AppWorld world;
    auto stubs = std::make_shared<StubDialogs>();
    // The stub records the ids it is asked to delete and removes nothing. It must be in place
    // before DeleteSelected runs.
    Services::Replace(&Services::main_window_dialogs, stubs);
    const std::string open = world.MakeSite("Open one");
    const std::string other = world.MakeSite("Other");
    FormDeleteWebsites dialog;
    dialog.WebsiteId = open;
    dialog.Init();
    // The open site is preselected; deleting it is refused.
    ASSERT_EQ(dialog.SelectedId(), open);
    EXPECT_EQ(dialog.LabWebsiteId()->text().toStdString(), open);
    dialog.DeleteSelected();
    EXPECT_TRUE(world.SawBox("You cannot delete the currently open web site."));
    // The refusal comes before the deletion options are requested.
    EXPECT_TRUE(stubs->delete_ids.empty());
    // Another one: the options are shown; after a deletion the list is rebuilt and the open site
    // selected again.
    dialog.ListWebsites_Select(other);
    // WebsiteId keeps naming the open site while the label and SelectedId follow the list; the
    // refusal and the later reselection depend on that.
    EXPECT_EQ(dialog.WebsiteId, open);
    EXPECT_EQ(dialog.LabWebsiteId()->text().toStdString(), other);
    // Makes the stub report a deletion, which triggers the rebuild of the list.
    stubs->delete_result = 1;
    dialog.DeleteSelected();
    ASSERT_EQ(stubs->delete_ids, std::vector<std::string>{other});
    EXPECT_EQ(dialog.SelectedId(), open);
}

}  // namespace

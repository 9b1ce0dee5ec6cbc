// The Search Engines tab and the Search Providers dialogs, off screen: the buttons by selection,
// add, edit, delete and move with the engine list's flags, the provider "Other", deleting a
// provider that engines use, and picking a provider's home page from the fixture site.
#include "analyser/ui/config/uc_search_engines.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "analyser/config/cls_search_objects.h"
#include "analyser/ui/config/form_search_engine.h"
#include "analyser/ui/config/form_search_provider.h"
#include "analyser/ui/config/form_search_providers.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"

namespace {

using config_ui_test::WhenShown;

// Drives the tab and its dialogs through their own widgets, then checks both the rows on screen
// and the ClsSearchObjects behind them. The tab works on the fixture's search_ by address, so a
// click's effect can be read there directly. A dialog's answer is registered with WhenShown before
// the click that opens it, and the checks after the click rely on the dialog being closed by then.
// Rows in the widgets count from 0, while ItemByIndex counts from 1, so row 1 is ItemByIndex(2).
QStringList Names(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

std::shared_ptr<ClsSearchEngine> Engine(const std::string& name, std::int32_t provider) {
    auto engine = std::make_shared<ClsSearchEngine>();
    engine->EngineName = name;
    engine->HomePageUrl = "http://" + name + ".example/";
    engine->ServerNames.SetAsJoinedString(name + ".example");
    engine->QueryVariables.SetAsJoinedString("q");
    engine->ProviderId = provider;
    return engine;
}

// Starts each test with the providers Other, Alpha (2) and Beta (3), and the engines "one" on
// Alpha and "two" and "three" on Beta. Alpha therefore has one user and Beta two, which the two
// wordings of the delete question need.
class SearchEnginesTab : public ::testing::Test {
protected:
    void SetUp() override {
        // Other has to go in first: the tests expect it at the head of the provider list and with
        // the id 1.
        search_.EnsureOtherProviderExists();
        for (auto [id, name] : {std::pair{2, "Alpha"}, std::pair{3, "Beta"}}) {
            auto provider = std::make_shared<ClsSearchProvider>();
            provider->Id = id;
            provider->ProviderName = name;
            search_.Providers().Add(provider);
        }
        search_.Engines().Append(Engine("one", 2));
        search_.Engines().Append(Engine("two", 3));
        search_.Engines().Append(Engine("three", 3));
        // Clears the marks left by the setup, so that a later Dirty() can only come from what the
        // test did.
        search_.MarkClean();
        // The objects must be set before Init, which fills the list from them.
        tab_.SearchObjects = &search_;
        tab_.Init();
    }
    void Select(int row) { tab_.ListMain()->setCurrentRow(row); }
    // The order of the flags is edit, delete, move up, move down; the expected vectors below
    // depend on it.
    [[nodiscard]] std::vector<bool> Buttons() const {
        return {tab_.ButEdit()->isEnabled(), tab_.ButDelete()->isEnabled(),
                tab_.ButMoveUp()->isEnabled(), tab_.ButMoveDown()->isEnabled()};
    }

    config_ui_test::ProgramState state_;
    config_ui_test::Boxes boxes_;
    // Members are destroyed in reverse order, so search_ outlives tab_, which holds its address.
    // Keep it declared first.
    ClsSearchObjects search_;
    UcSearchEngines tab_;
};

TEST_F(SearchEnginesTab, ButtonsFollowTheSelection) {
    EXPECT_EQ(Names(tab_.ListMain()),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_EQ(tab_.ListMain()->item(2)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
    Select(0);
    // The first row has nothing above it, so only moving up is off. For the last row it is only
    // moving down.
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true}));
    Select(2);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, false}));
}

TEST_F(SearchEnginesTab, MovingKeepsTheEngineSelectedAndMarksTheList) {
    Select(2);
    tab_.ButMoveUp()->click();
    EXPECT_EQ(Names(tab_.ListMain())[1], QStringLiteral("three"));
    EXPECT_EQ(tab_.ListMain()->currentRow(), 1);
    // The list itself was reordered, not just the rows: "three" went from place 3 to 2, and its
    // stored index was renumbered to match.
    EXPECT_EQ(search_.Engines().ItemByIndex(2)->EngineName, "three");
    EXPECT_EQ(search_.Engines().ItemByIndex(2)->EngineIndex, 2);
    EXPECT_TRUE(search_.Dirty());
    // The order is now one, three, two. Moving "one" down swaps it with "three", and the selection
    // goes along to row 1.
    Select(0);
    tab_.ButMoveDown()->click();
    EXPECT_EQ(Names(tab_.ListMain()),
              (QStringList{QStringLiteral("three"), QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(tab_.ListMain()->currentRow(), 1);
}

TEST_F(SearchEnginesTab, AddEditAndDelete) {
    const auto answer = WhenShown<FormSearchEngine>([](FormSearchEngine& form) {
        // Other, Alpha and Beta are all on offer.
        EXPECT_EQ(form.ListProviders()->count(), 3);
        form.EditName()->setText(QStringLiteral("four"));
        form.EditHomePageUrl()->setText(QStringLiteral("http://four.example/"));
        form.EditServerNames()->setText(QStringLiteral("four.example"));
        form.EditQueryVariables()->setText(QStringLiteral("q"));
        // Row 1 of the combo box is the second provider, Alpha, so the new engine must end up with
        // ProviderId 2.
        form.ListProviders()->setCurrentIndex(1);
        form.ButOK()->click();
    });
    tab_.ButAdd()->click();
    ASSERT_EQ(search_.Engines().Count(), 4);
    // A new engine is appended, so it takes place 4 after the three of the setup.
    const auto four = search_.Engines().ItemByIndex(4);
    EXPECT_EQ(four->EngineName, "four");
    EXPECT_EQ(four->ProviderId, search_.Providers().ItemByIndex(2)->Id);
    EXPECT_TRUE(four->Dirty);
    EXPECT_EQ(tab_.ListMain()->count(), 4);
    // Adding leaves no row selected, so the steps below pick their row again before they click.
    EXPECT_TRUE(tab_.ListMain()->selectedItems().isEmpty());

    // A name already used (in another case) adds nothing.
    const auto answer2 = WhenShown<FormSearchEngine>([](FormSearchEngine& form) {
        // The other fields are filled in too, so that the name, equal to "one" except for case, is
        // what decides.
        form.EditName()->setText(QStringLiteral("ONE"));
        form.EditHomePageUrl()->setText(QStringLiteral("http://x/"));
        form.EditServerNames()->setText(QStringLiteral("x"));
        form.EditQueryVariables()->setText(QStringLiteral("q"));
        form.ListProviders()->setCurrentIndex(0);
        form.ButOK()->click();
    });
    tab_.ButAdd()->click();
    EXPECT_EQ(search_.Engines().Count(), 4);

    // Cancel leaves the engine exactly as it was; OK takes the edit and marks it.
    Select(1);
    const auto answer3 = WhenShown<FormSearchEngine>([](FormSearchEngine& form) {
        form.EditName()->setText(QStringLiteral("changed"));
        form.ButCancel()->click();
    });
    tab_.ButEdit()->click();
    EXPECT_EQ(search_.Engines().ItemByIndex(2)->EngineName, "two");
    EXPECT_FALSE(search_.Engines().ItemByIndex(2)->Dirty);
    Select(1);
    const auto answer4 = WhenShown<FormSearchEngine>([](FormSearchEngine& form) {
        form.EditQueryVariables()->setText(QStringLiteral("q query"));
        form.ButOK()->click();
    });
    tab_.ButEdit()->click();
    EXPECT_EQ(search_.Engines().ItemByIndex(2)->QueryVariables.AsJoinedString(), "q query");
    EXPECT_TRUE(search_.Engines().ItemByIndex(2)->Dirty);
    // An accepted edit keeps the engine's place; it is not moved to the end like an added one.
    EXPECT_EQ(search_.Engines().ItemByIndex(2)->EngineIndex, 2);

    Select(0);
    // The question is asked inside the click, so its answer has to be set beforehand.
    boxes_.yes_no = MsgAnswer::No;
    tab_.ButDelete()->click();
    EXPECT_EQ(search_.Engines().Count(), 4);
    EXPECT_EQ(boxes_.LastPrompt(),
              "Are you sure that you want to delete the search engine \"one\"?");
    boxes_.yes_no = MsgAnswer::Yes;
    Select(0);
    tab_.ButDelete()->click();
    EXPECT_EQ(search_.Engines().Count(), 3);
    // The engines behind the deleted one close up: "two" goes from place 2 to 1 and its index is
    // renumbered.
    EXPECT_EQ(search_.Engines().ItemByIndex(1)->EngineName, "two");
    EXPECT_EQ(search_.Engines().ItemByIndex(1)->EngineIndex, 1);
}

// The engines of the deleted provider are switched to id 1, Other, once the dialog is accepted.
// Engine "one" uses Alpha and must keep its id 2.
TEST_F(SearchEnginesTab, DeletingAProviderOfTwoEnginesMovesThemToOther) {
    const auto answer = WhenShown<FormSearchProviders>([this](FormSearchProviders& form) {
        form.ListMain()->setCurrentRow(2);  // Beta, used by "two" and "three"
        form.ButDelete()->click();
        EXPECT_EQ(boxes_.LastPrompt(),
                  "The following search engines use this Provider:\n\n\ttwo, "
                  "three\n\nIf you delete this Provider then those search engines will be "
                  "set to use the \"Other\" provider.\n\nDelete this search provider?");
        // Beta leaves the dialog's list at once. The tab's own providers follow only with OK, as
        // the cancelling test below shows.
        EXPECT_EQ(form.ListMain()->count(), 2);
        form.ButOK()->click();
    });
    tab_.ButProviders()->click();
    // ItemById gives null for an id that is no longer in the list.
    EXPECT_EQ(search_.Providers().ItemById(3), nullptr);
    EXPECT_EQ(search_.Engines().ItemByIndex(2)->ProviderId, 1);
    EXPECT_EQ(search_.Engines().ItemByIndex(3)->ProviderId, 1);
    EXPECT_EQ(search_.Engines().ItemByIndex(1)->ProviderId, 2);
}

TEST_F(SearchEnginesTab, CancellingTheProvidersDialogChangesNoProvider) {
    const auto answer = WhenShown<FormSearchProviders>([](FormSearchProviders& form) {
        form.ListMain()->setCurrentRow(1);  // Alpha, used by one engine
        // No answer is set on boxes_ here; the count below shows that its starting answer lets the
        // deletion go ahead.
        form.ButDelete()->click();
        EXPECT_EQ(form.ListMain()->count(), 2);
        form.ButCancel()->click();
    });
    tab_.ButProviders()->click();
    // With a single user the question names that engine in a sentence of its own, instead of the
    // list shown for several.
    EXPECT_EQ(boxes_.LastPrompt(),
              "The \"one\" search engine uses this search provider. If you delete this Provider, "
              "then the search engine will be set to use the \"Other\" provider.\n\nDelete "
              "this search provider?");
    // Alpha was gone from the dialog's list, yet it is still here, and engine "one" still points
    // to it: Cancel drops the deletion and the switch to Other together.
    EXPECT_NE(search_.Providers().ItemById(2), nullptr);
    EXPECT_EQ(search_.Engines().ItemByIndex(1)->ProviderId, 2);
}

// Drives the providers dialog directly, without the tab. It gets a clone of the providers but the
// real engines, so a test can compare the edited copy with the untouched original in search_.
class SearchProvidersDialog : public SearchEnginesTab {
protected:
    void SetUp() override {
        // The base setup must run first, since the clone is taken from the providers it adds.
        SearchEnginesTab::SetUp();
        copy_ = search_.Providers().Clone();
        form_.Providers = copy_.get();
        form_.Engines = &search_.Engines();
        form_.Init();
    }
    // Declared before form_ so that it is destroyed after it; the form only holds a plain pointer
    // to the copy.
    std::unique_ptr<ClsSearchProviders> copy_;
    FormSearchProviders form_;
};

TEST_F(SearchProvidersDialog, OtherCanBeNeitherEditedNorDeleted) {
    EXPECT_EQ(
        Names(form_.ListMain()),
        (QStringList{QStringLiteral("Other"), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_FALSE(form_.ButEdit()->isEnabled());
    form_.ListMain()->setCurrentRow(0);
    EXPECT_FALSE(form_.ButEdit()->isEnabled());
    EXPECT_FALSE(form_.ButDelete()->isEnabled());
    // A double click does not go through the disabled Edit button, so the handler has to refuse
    // "Other" itself. Emitting the signal reaches that path without a real mouse event.
    emit form_.ListMain()->itemDoubleClicked(form_.ListMain()->item(0));
    EXPECT_EQ(boxes_.LastPrompt(), "The \"Other\" provider cannot be edited.");
    EXPECT_EQ(boxes_.Messages().back().icon, MsgIcon::Information);
    form_.ListMain()->setCurrentRow(1);
    EXPECT_TRUE(form_.ButEdit()->isEnabled());
    EXPECT_TRUE(form_.ButDelete()->isEnabled());
    EXPECT_EQ(copy_->Count(), 3);
}

TEST_F(SearchProvidersDialog, AddingGivesTheNextIdAndARepeatedNameIsNotAdded) {
    // The gap tells the ways of numbering apart: the next id is the highest plus one, 5, not the
    // free 3 and not the count plus one, 4.
    copy_->ItemById(3)->Id = 4;  // ids 1, 2, 4
    const auto answer = WhenShown<FormSearchProvider>([](FormSearchProvider& form) {
        EXPECT_TRUE(form.EditName()->text().isEmpty());
        // The blanks around both texts must be gone in the stored provider.
        form.EditName()->setText(QStringLiteral(" Gamma "));
        form.EditHomePageUrl()->setText(QStringLiteral(" http://gamma.example/ "));
        form.ButOK()->click();
    });
    form_.ButAdd()->click();
    ASSERT_EQ(copy_->Count(), 4);
    EXPECT_EQ(copy_->ItemByIndex(4)->ProviderName, "Gamma");
    EXPECT_EQ(copy_->ItemByIndex(4)->HomePageUrl, "http://gamma.example/");
    EXPECT_EQ(copy_->ItemByIndex(4)->Id, 5);
    EXPECT_TRUE(form_.ListMain()->selectedItems().isEmpty());

    const auto answer2 = WhenShown<FormSearchProvider>([](FormSearchProvider& form) {
        // Differs from "Alpha" only in case, so it counts as a repeated name and the count stays
        // at 4.
        form.EditName()->setText(QStringLiteral("alpha"));
        form.ButOK()->click();
    });
    form_.ButAdd()->click();
    EXPECT_EQ(copy_->Count(), 4);

    form_.ListMain()->setCurrentRow(1);
    const auto answer3 = WhenShown<FormSearchProvider>([](FormSearchProvider& form) {
        EXPECT_EQ(form.EditName()->text(), QStringLiteral("Alpha"));
        form.EditName()->setText(QStringLiteral("Alpha Search"));
        form.ButOK()->click();
    });
    form_.ButEdit()->click();
    EXPECT_EQ(copy_->ItemById(2)->ProviderName, "Alpha Search");
    EXPECT_EQ(search_.Providers().ItemById(2)->ProviderName, "Alpha");  // only the copy changed
}

TEST_F(SearchProvidersDialog, AProviderNoEngineUsesGoesWithoutAQuestion) {
    auto unused = std::make_shared<ClsSearchProvider>();
    unused->ProviderName = "Unused";
    copy_->Add(unused);
    copy_->CreateNewIds();
    // The provider was added without the form knowing, so the list must be refreshed before row 3
    // exists.
    form_.UpdateUi();
    form_.ListMain()->setCurrentRow(3);
    form_.ButDelete()->click();
    // The engines use only the ids 2 and 3, so there is nobody to warn about and no box may
    // appear.
    EXPECT_TRUE(boxes_.Messages().empty());
    EXPECT_EQ(copy_->Count(), 3);
}

TEST(SearchProviderDialog, PickingAPageFillsTheAddressAndAnEmptyName) {
    config_ui_test::ProgramState state;
    config_ui_test::Boxes boxes;
    config_ui_test::SearchSite site;
    // Both picks below load pages from this site, so the test stops here if it is not up.
    ASSERT_TRUE(site.Running()) << "python3 -m http.server did not start";
    ClsSearchProvider provider;
    FormSearchProvider form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Search Provider"));
    form.Provider = &provider;
    form.Init();
    // The pick is prepared before the click, because the address is expected in the field as soon
    // as the click returns.
    const auto picking = config_ui_test::PickInBrowser(site.Url("index.html"));
    form.ButBrowseUrl()->click();
    EXPECT_EQ(form.EditHomePageUrl()->text().toStdString(), site.Url("index.html"));
    EXPECT_EQ(form.EditName()->text(), QStringLiteral("Fixture Search"));

    // With a name already typed, a second pick changes the address only.
    form.EditName()->setText(QStringLiteral("Kept"));
    const auto picking2 = config_ui_test::PickInBrowser(site.Url("about.html"));
    form.ButBrowseUrl()->click();
    EXPECT_EQ(form.EditName()->text(), QStringLiteral("Kept"));
    form.ButOK()->click();
    // The form's fields are copied into the provider it was given; the address is that of the
    // second pick.
    EXPECT_EQ(provider.ProviderName, "Kept");
    EXPECT_EQ(provider.HomePageUrl, site.Url("about.html"));
}

}  // namespace

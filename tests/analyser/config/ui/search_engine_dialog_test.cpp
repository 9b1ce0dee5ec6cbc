// The Search Engine dialog, off screen: filling from the engine, the fill-in message, writing the
// trimmed fields, clicking query variables, the alternate-method dialog changing the engine at
// once, and the three picking flows through the URL picker against python3 -m http.server on
// 127.0.0.1 (a www. host reached through the same server as a proxy).
#include "analyser/common/services.h"
#include "analyser/ui/config/form_search_engine.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "analyser/config/cls_search_engines.h"
#include "analyser/config/cls_search_providers.h"
#include "analyser/ui/config/form_alternate_method_settings.h"
#include "analyser/widgets/uc_boolean.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"

namespace {

using config_ui_test::PickInBrowser;
using config_ui_test::WhenShown;

// Runs the search engine form against a ClsSearchEngine and a provider list that the fixture owns.
// Init copies the engine into the fields; OK checks them and writes them back, or shows this
// message and leaves Result at 0. The alternate-method dialog and the browse buttons open a second
// window, so a test sets up the handler for it before clicking. The picking tests add a local web
// server to the same fixture.
const char* const kFillIn = "Please fill in each field with appropriate values before choosing OK.";

// form_ keeps the addresses of engine_ and providers_, so it is declared after them and destroyed
// first.
class SearchEngineDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The ids 1 and 5 sit in rows 0 and 1, so a mix-up of row and id would show: ProviderId 5
        // must select row 1, which is Google.
        for (auto [id, name] : {std::pair{1, "Other"}, std::pair{5, "Google"}}) {
            auto provider = std::make_shared<ClsSearchProvider>();
            provider->Id = id;
            provider->ProviderName = name;
            providers_.Add(provider);
        }
        engine_.EngineName = "Example";
        engine_.HomePageUrl = "http://www.example.com/";
        engine_.ServerNames.SetAsJoinedString("example.com");
        engine_.QueryVariables.SetAsJoinedString("q p");
        engine_.ProviderId = 5;
        // Both pointers must be set before Init, which fills the provider list and the fields from
        // them.
        form_.Engine = &engine_;
        form_.Providers = &providers_;
        form_.Init();
    }

    config_ui_test::ProgramState state_;
    config_ui_test::Boxes boxes_;
    ClsSearchProviders providers_;
    ClsSearchEngine engine_;
    FormSearchEngine form_;
};

TEST_F(SearchEngineDialog, InitShowsTheEngineAndItsProvider) {
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Search Engine"));
    EXPECT_EQ(form_.EditName()->text(), QStringLiteral("Example"));
    EXPECT_EQ(form_.EditQueryVariables()->text(), QStringLiteral("q p"));
    EXPECT_EQ(form_.ListProviders()->count(), 2);
    EXPECT_EQ(form_.ListProviders()->currentText(), QStringLiteral("Google"));
    EXPECT_EQ(form_.BoolParsingMethod()->Text(), QStringLiteral("Does not use alternate method"));
    EXPECT_TRUE(form_.EditQueryVariables()->isEnabled());

    ClsSearchEngine fresh;  // ProviderId 0: no provider chosen
    FormSearchEngine other;
    other.Engine = &fresh;
    other.Providers = &providers_;
    other.Init();
    EXPECT_EQ(other.ListProviders()->currentIndex(), -1);

    fresh.SetParsingMethod(2);
    // Changing the engine directly does not reach the form, so it has to be told to bring its
    // controls up to date.
    other.UpdateUi();
    EXPECT_EQ(other.BoolParsingMethod()->Text(), QStringLiteral("Uses alternate method"));
    EXPECT_EQ(other.BoolParsingMethod()->Value(), UcBoolean::kYes);
    EXPECT_FALSE(other.EditQueryVariables()->isEnabled());
    EXPECT_FALSE(other.ListQueryVariables()->isEnabled());
    EXPECT_FALSE(other.ButBrowseUrlQueryString()->isEnabled());
}

TEST_F(SearchEngineDialog, IncompleteEntriesShowTheFillInMessage) {
    // Pairs a name for the failure output with the field that is blanked in that round.
    struct Case {
        const char* field;
        QLineEdit* edit;
    };
    for (const Case& c :
         {Case{"name", form_.EditName()}, Case{"home page", form_.EditHomePageUrl()},
          Case{"servers", form_.EditServerNames()},
          Case{"variables", form_.EditQueryVariables()}}) {
        const QString kept = c.edit->text();
        c.edit->setText(QStringLiteral("   "));
        // Emptied so that LastPrompt cannot return the message of an earlier round.
        boxes_.shown.clear();
        form_.ButOK()->click();
        EXPECT_EQ(form_.Result(), 0) << c.field;
        EXPECT_EQ(boxes_.LastPrompt(), kFillIn) << c.field;
        // Puts the text back, so that the next round has one blank field and proves that this
        // field alone is enough for a refusal.
        c.edit->setText(kept);
    }
    // Index -1 means no provider chosen, which is refused with the same message as a blank field.
    form_.ListProviders()->setCurrentIndex(-1);
    form_.ButOK()->click();
    EXPECT_EQ(boxes_.LastPrompt(), kFillIn);
    // After five refused clicks the engine is untouched.
    EXPECT_EQ(engine_.EngineName, "Example");

    // With an alternate method the query variables may stay empty.
    engine_.SetParsingMethod(1);
    form_.UpdateUi();
    form_.EditQueryVariables()->clear();
    form_.EditName()->setText(QStringLiteral(" Renamed "));
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 1);
    EXPECT_EQ(engine_.EngineName, "Renamed");
    EXPECT_EQ(engine_.ProviderId, 5);
    EXPECT_EQ(engine_.QueryVariables.Count(), 0);
}

TEST_F(SearchEngineDialog, OkWritesTheTrimmedFieldsAndRefusesControlCharacters) {
    // Commas, blanks and runs of blanks all separate names, and the result is joined with single
    // blanks: "a.com b.com c.com".
    form_.EditServerNames()->setText(QStringLiteral(" a.com,b.com  c.com "));
    // A tab is not taken as a separator: it is refused as a control character, and the message
    // names the field.
    form_.EditQueryVariables()->setText(QStringLiteral("q\tx"));
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 0);
    EXPECT_NE(boxes_.LastPrompt().find("\"Query string variables\""), std::string::npos);
    form_.EditQueryVariables()->setText(QStringLiteral("q,query"));
    // Row 0 is the provider with id 1, and the id is what gets stored.
    form_.ListProviders()->setCurrentIndex(0);
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 1);
    EXPECT_EQ(engine_.ServerNames.AsJoinedString(), "a.com b.com c.com");
    EXPECT_EQ(engine_.QueryVariables.AsJoinedString(), "q query");
    EXPECT_EQ(engine_.ProviderId, 1);
    EXPECT_FALSE(engine_.Dirty);  // the tab marks it
}

TEST_F(SearchEngineDialog, ClickingAQueryVariableAddsItsNameOnce) {
    // The rows are put in by hand in the form name=value, so this test needs no web page.
    form_.ListQueryVariables()->addItems({QStringLiteral("q=term"), QStringLiteral("term2=x")});
    form_.ListQueryVariables()->setCurrentRow(0);
    // The form is not on screen, so the signal is emitted directly in place of a mouse click. The
    // current row is set as well, so the handler finds the same item either way.
    emit form_.ListQueryVariables()->itemClicked(form_.ListQueryVariables()->item(0));
    // The name is the part before the equals sign. "q=term" gives q, which is already there, so
    // the text stays as typed, blank included.
    EXPECT_EQ(form_.EditQueryVariables()->text(), QStringLiteral("q p"));
    form_.ListQueryVariables()->setCurrentRow(1);
    emit form_.ListQueryVariables()->itemClicked(form_.ListQueryVariables()->item(1));
    // Adding a name rewrites the whole field with commas: "q p" plus term2 becomes "q,p,term2".
    EXPECT_EQ(form_.EditQueryVariables()->text(), QStringLiteral("q,p,term2"));
}

TEST_F(SearchEngineDialog, AnAcceptedAlternateMethodStaysAfterCancel) {
    // Typed into the form only; whether it reaches the engine is checked after the second dialog.
    form_.EditName()->setText(QStringLiteral("Typed"));
    const auto answer =
        WhenShown<FormAlternateMethodSettings>([](FormAlternateMethodSettings& form) {
            form.ListMethods()->setCurrentRow(1);
            form.EditPathPrefix()->setText(QStringLiteral("/Top"));
            form.ButOK()->click();
        });
    form_.ButAlternateSettings()->click();
    EXPECT_EQ(engine_.ParsingMethod(), 1);
    EXPECT_EQ(engine_.PathPrefix, "/Top");
    // The typed name is in the engine although OK was never pressed on the main form: going
    // through the alternate-method dialog stores the form's fields too.
    EXPECT_EQ(engine_.EngineName, "Typed");
    EXPECT_FALSE(form_.EditQueryVariables()->isEnabled());
    form_.ButCancel()->click();
    EXPECT_EQ(form_.Result(), 2);
    // Cancel does not roll back what the other dialog has already written, so a caller cannot take
    // result 2 to mean that the engine is unchanged.
    EXPECT_EQ(engine_.ParsingMethod(), 1);

    const auto answer2 = WhenShown<FormAlternateMethodSettings>(
        [](FormAlternateMethodSettings& form) { form.ButCancel()->click(); });
    form_.ButAlternateSettings()->click();
    EXPECT_EQ(engine_.EngineName, "Typed");
    // Cancelling the alternate-method dialog leaves the method accepted earlier in place.
    EXPECT_EQ(engine_.ParsingMethod(), 1);
}

// Adds the web server to the filled form of the base fixture, so that only the tests that pick a
// page pay for starting it.
class SearchEngineDialogPicking : public SearchEngineDialog {
protected:
    void SetUp() override {
        // The override replaces the base version, so it must be called here or the form would have
        // neither engine nor providers.
        SearchEngineDialog::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing server gives
        // this one clear message.
        ASSERT_TRUE(site_.Running()) << "python3 -m http.server did not start";
    }
    config_ui_test::SearchSite site_;
};

TEST_F(SearchEngineDialogPicking, TheQueryStringButtonListsTheVariablesOfTheResultsPage) {
    // Emptied so that the host taken from the picked address stands alone; it arrives without port
    // or path.
    form_.EditServerNames()->clear();
    const auto picking = PickInBrowser(site_.Url("search?q=term&lang=en"));
    form_.ButBrowseUrlQueryString()->click();
    ASSERT_EQ(form_.ListQueryVariables()->count(), 2);
    EXPECT_EQ(form_.ListQueryVariables()->item(0)->text(), QStringLiteral("q=term"));
    EXPECT_EQ(form_.ListQueryVariables()->item(1)->text(), QStringLiteral("lang=en"));
    EXPECT_EQ(form_.EditServerNames()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(SearchEngineDialogPicking, AnAddressWithoutAQueryStringChangesNothing) {
    // A row from before, to show that a pick without a query string does not clear the list.
    form_.ListQueryVariables()->addItem(QStringLiteral("kept=1"));
    const auto picking = PickInBrowser(site_.Url("about.html"));
    form_.ButBrowseUrlQueryString()->click();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].prompt.rfind("You can use the pop-up browser", 0), 0u);
    EXPECT_EQ(boxes_.Messages()[0].icon, MsgIcon::Information);
    EXPECT_EQ(form_.ListQueryVariables()->count(), 1);
    EXPECT_EQ(form_.EditServerNames()->text(), QStringLiteral("example.com"));
}

TEST_F(SearchEngineDialogPicking, NoPageOrACancelledPickerTakesNothing) {
    form_.EditHomePageUrl()->clear();
    const auto picking = PickInBrowser("");  // OK before any page was shown
    form_.ButBrowseUrlHomePage()->click();
    // With no page shown there is no HTTP or HTTPS address to take, so OK in the picker ends in
    // this message and the field stays empty.
    EXPECT_EQ(boxes_.LastPrompt(), "Only HTTP/HTTPS sites can be selected.");
    EXPECT_TRUE(form_.EditHomePageUrl()->text().isEmpty());

    // This page could have been taken, so the field is empty only because the picker is cancelled.
    const auto picking2 = PickInBrowser(site_.Url("index.html"), true);
    form_.ButBrowseUrlHomePage()->click();
    EXPECT_TRUE(form_.EditHomePageUrl()->text().isEmpty());

    // The explanation cancelled: no picker at all.
    Services::Replace(&Services::message_box, [](auto...) { return MsgAnswer::Cancel; });
    // No handler waits for a picker this time: if one opened, nothing in the test would close it.
    form_.ButBrowseUrlHomePage()->click();
    EXPECT_TRUE(form_.EditHomePageUrl()->text().isEmpty());
}

TEST_F(SearchEngineDialogPicking, AHomePageOnAWwwHostAddsTheBareHostAndNamesTheEngine) {
    // Left empty so that the name can come from the picked page.
    form_.EditName()->clear();
    form_.EditServerNames()->setText(QStringLiteral("search.example"));
    site_.UseAsProxy();
    const auto picking = PickInBrowser("http://www.example.com/");
    form_.ButBrowseUrlHomePage()->click();
    EXPECT_EQ(form_.EditHomePageUrl()->text(), QStringLiteral("http://www.example.com/"));
    EXPECT_EQ(form_.EditName()->text(), QStringLiteral("Example Search Home"));
    EXPECT_EQ(form_.EditServerNames()->text(), QStringLiteral("search.example example.com"));

    // The server-name button starts at the first server name and adds the host picked there.
    const auto answer = WhenShown<FormUrlBrowser>([](FormUrlBrowser& picker) {
        EXPECT_EQ(picker.EditAddress()->text(), QStringLiteral("http://search.example/"));
        picker.ButCancel()->click();
    });
    form_.ButBrowseUrlServerName()->click();
    // The picker was cancelled, so the server names are the same as before the click.
    EXPECT_EQ(form_.EditServerNames()->text(), QStringLiteral("search.example example.com"));
}

}  // namespace

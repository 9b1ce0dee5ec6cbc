/*
 * Edits the definition of one search engine: its name, home page, server names, query variables
 * and provider. UpdateUi moves the data from Engine and Providers into the controls, and
 * CopyEntriesInto moves the entries back, for OK as well as for the alternate method dialog. The
 * browse handlers let the user pick a page and derive entries from its address. The parsing method
 * is not kept in a control; it lives in Engine and decides whether the query string fields are
 * enabled and required. Both pointers have to be set before UpdateUi is called.
 */
#include "analyser/ui/config/form_search_engine.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_search_engines.h"
#include "analyser/config/cls_search_providers.h"
#include "analyser/config/cls_string_set.h"
#include "analyser/config/search_engine_edits.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/form_alternate_method_settings.h"
#include "analyser/ui/config/search_list_controls.h"
#include "analyser/widgets/shell_api_widgets.h"
#include "analyser/widgets/uc_3d_line.h"
#include "analyser/widgets/uc_boolean.h"
#include "analyser/widgets/utils_widgets.h"

namespace {

// An address for the picker from a host name or URL typed by the user ("" stays "").
std::string AsAddress(std::string_view text) {
    return text.empty() ? std::string() : ClsUrl(text).FullUrl();
}

}  // namespace

// Makes the controls and connects them, but shows no data; that is left to UpdateUi. The query
// string labels are members, unlike the other captions, because UpdateUi disables them for engines
// that use an alternate method.
FormSearchEngine::FormSearchEngine(QWidget* parent)
    : ModalForm(parent),
      edit_name_(new QLineEdit(this)),
      edit_home_page_url_(new QLineEdit(this)),
      edit_server_names_(new QLineEdit(this)),
      edit_query_variables_(new QLineEdit(this)),
      list_query_variables_(new QListWidget(this)),
      list_providers_(new QComboBox(this)),
      bool_parsing_method_(new UcBoolean(this)),
      lab_qs1_(ConfigUi::CaptionLabel(
          this, "LabQs1",
          tr("List the query string &variables used by the search engine when performing a "
             "search. Click Help for more information."))),
      lab_qs2_(ConfigUi::CaptionLabel(this, "LabQs2",
                                      tr("Separate multiple names with a space or comma."))),
      lab_qs3_(ConfigUi::CaptionLabel(this, "LabQs3", tr("Example:  q"))),
      but_browse_home_page_(
          ConfigUi::Button(this, "ButBrowseUrlHomePage", tr("Pic&k with Browser..."))),
      but_browse_server_name_(
          ConfigUi::Button(this, "ButBrowseUrlServerName", tr("Pi&ck with Browser..."))),
      but_browse_query_string_(
          ConfigUi::Button(this, "ButBrowseUrlQueryString", tr("Pick &with Browser..."))),
      but_alternate_settings_(ConfigUi::Button(this, "ButAlternateSettings", tr("Se&ttings..."))),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "Command4", tr("&Help"))) {
    setObjectName(QStringLiteral("FormSearchEngine"));
    setWindowTitle(tr("Search Engine"));
    edit_name_->setObjectName(QStringLiteral("EditName"));
    edit_home_page_url_->setObjectName(QStringLiteral("EditHomePageUrl"));
    edit_server_names_->setObjectName(QStringLiteral("EditServerNames"));
    edit_query_variables_->setObjectName(QStringLiteral("EditQueryVariables"));
    list_query_variables_->setObjectName(QStringLiteral("ListQueryVariables"));
    ConfigUi::FitListToRows(list_query_variables_, 5);
    list_providers_->setObjectName(QStringLiteral("ListProviders"));
    bool_parsing_method_->setObjectName(QStringLiteral("BoolParsingMethod"));
    // Keeps the Enter key in a text field from opening a browser or the settings dialog, which an
    // auto-default button in a Qt dialog could do.
    for (QPushButton* button : {but_browse_home_page_, but_browse_server_name_,
                                but_browse_query_string_, but_alternate_settings_})
        button->setAutoDefault(false);
    lab_qs1_->setBuddy(edit_query_variables_);
    (void)ShellApi::EnableAutoComplete(edit_home_page_url_, ShellApi::kAutoCompleteUrls);

    QLabel* lab_name = ConfigUi::CaptionLabel(this, "Label1", tr("&Name:"));
    lab_name->setBuddy(edit_name_);
    QLabel* lab_url = ConfigUi::CaptionLabel(this, "Label2", tr("Home page &URL:"));
    lab_url->setBuddy(edit_home_page_url_);
    auto* top = new QGridLayout;
    top->addWidget(lab_name, 0, 0);
    top->addWidget(edit_name_, 0, 1, 1, 2);
    top->addWidget(lab_url, 1, 0);
    top->addWidget(edit_home_page_url_, 1, 1);
    top->addWidget(but_browse_home_page_, 1, 2);
    top->setColumnStretch(1, 1);

    auto* frame1 = new QGroupBox(tr("Server names"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    QLabel* lab3 = ConfigUi::CaptionLabel(
        frame1, "Label3",
        tr("List the &server names used by the search engine when performing a search. Omit any "
           "leading \"www.\"."));
    lab3->setBuddy(edit_server_names_);
    auto* frame1_layout = new QGridLayout(frame1);
    frame1_layout->addWidget(lab3, 0, 0, 1, 2);
    frame1_layout->addWidget(edit_server_names_, 1, 0);
    frame1_layout->addWidget(but_browse_server_name_, 1, 1);
    frame1_layout->addWidget(
        ConfigUi::CaptionLabel(frame1, "Label5",
                               tr("Separate multiple names with a space or comma.")),
        2, 0, 1, 2);
    frame1_layout->addWidget(
        ConfigUi::CaptionLabel(frame1, "Label6",
                               tr("Example:  google.com bing.com search.yahoo.com")),
        3, 0, 1, 2);
    frame1_layout->addWidget(
        ConfigUi::CaptionLabel(frame1, "Label11", tr("Click Help for more information.")), 4, 0, 1,
        2);
    frame1_layout->setColumnStretch(0, 1);

    auto* frame2 = new QGroupBox(tr("Query string variables"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    // The labels were created on the form in the initializer list and belong inside this box, so
    // they are moved under it before being laid out.
    lab_qs1_->setParent(frame2);
    lab_qs2_->setParent(frame2);
    lab_qs3_->setParent(frame2);
    auto* frame2_layout = new QGridLayout(frame2);
    frame2_layout->addWidget(lab_qs1_, 0, 0, 1, 2);
    frame2_layout->addWidget(edit_query_variables_, 1, 0);
    frame2_layout->addWidget(but_browse_query_string_, 1, 1);
    frame2_layout->addWidget(lab_qs2_, 2, 0);
    frame2_layout->addWidget(lab_qs3_, 3, 0);
    frame2_layout->addWidget(list_query_variables_, 4, 0, 1, 2);
    auto* method_row = new QHBoxLayout;
    method_row->addWidget(bool_parsing_method_, 1);
    method_row->addWidget(but_alternate_settings_);
    frame2_layout->addWidget(
        ConfigUi::CaptionLabel(frame2, "Label9",
                               tr("If this search engines passes the search phrase in the URL "
                                  "path instead of in the query string, click this button:")),
        5, 0, 1, 2);
    frame2_layout->addLayout(method_row, 6, 0, 1, 2);
    frame2_layout->setColumnStretch(0, 1);
    // Row 4 holds the list of found variables, which takes the extra height when the form is
    // enlarged.
    frame2_layout->setRowStretch(4, 1);

    auto* frame3 = new QGroupBox(tr("Search provider"), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    QLabel* lab10 = ConfigUi::CaptionLabel(
        frame3, "Label10", tr("This search engine gets its results from this search &provider:"));
    lab10->setBuddy(list_providers_);
    auto* frame3_layout = new QVBoxLayout(frame3);
    frame3_layout->addWidget(lab10);
    frame3_layout->addWidget(list_providers_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame1);
    layout->addWidget(frame2);
    layout->addWidget(frame3);
    layout->addWidget(new Uc3dLine(this));
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(560, 0);
    // Comes last because the needed height is known only once every box is in the layout; the 0
    // passed to resize just sets the width.
    ConfigUi::FitHeightToContents(this);

    connect(but_browse_home_page_, &QPushButton::clicked, this, [this] { OnBrowseHomePage(); });
    connect(but_browse_query_string_, &QPushButton::clicked, this,
            [this] { OnBrowseQueryString(); });
    connect(but_browse_server_name_, &QPushButton::clicked, this, [this] { OnBrowseServerName(); });
    // itemClicked also fires for the item that is already selected, so a variable deleted from the
    // field can be added again with another click.
    connect(list_query_variables_, &QListWidget::itemClicked, this,
            [this] { OnQueryVariableClicked(); });
    connect(but_alternate_settings_, &QPushButton::clicked, this,
            [this] { OnAlternateSettings(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// Refills every field from Engine, overwriting whatever was typed. It runs again after the
// alternate method dialog, so OnAlternateSettings first saves the typed entries into the object
// that ends up here.
void FormSearchEngine::UpdateUi() {
    if (Providers != nullptr) SearchListControls::FillComboBox(list_providers_, *Providers);
    if (Engine == nullptr) return;
    edit_name_->setText(ConfigUi::Q(Engine->EngineName));
    edit_home_page_url_->setText(ConfigUi::Q(Engine->HomePageUrl));
    edit_server_names_->setText(ConfigUi::Q(Engine->ServerNames.AsJoinedString()));
    edit_query_variables_->setText(ConfigUi::Q(Engine->QueryVariables.AsJoinedString()));
    for (QLineEdit* edit :
         {edit_name_, edit_home_page_url_, edit_server_names_, edit_query_variables_})
        edit->setCursorPosition(0);  // long lists show from their start
    // Depends on the combo box having been filled from Providers above, since the engine stores a
    // provider id and the box needs a position.
    list_providers_->setCurrentIndex(
        SearchListControls::ComboIndexOfId(list_providers_, Engine->ProviderId));
    // Any method other than the query string one counts as alternate. The variable fields are then
    // disabled but keep their text, so the entries are still there if the method is switched back.
    const bool alternate = Engine->ParsingMethod() != SearchEngineEdits::kQueryString;
    bool_parsing_method_->SetText(alternate ? tr("Uses alternate method")
                                            : tr("Does not use alternate method"));
    bool_parsing_method_->SetValue(alternate ? UcBoolean::kYes : UcBoolean::kNo);
    // The element type is spelled out because the pointers are of different widget classes and the
    // compiler could not deduce a common one.
    for (QWidget* control :
         std::initializer_list<QWidget*>{lab_qs1_, lab_qs2_, lab_qs3_, edit_query_variables_,
                                         list_query_variables_, but_browse_query_string_})
        control->setEnabled(!alternate);
}

// Offers the host of a picked page to the server names field. WithServerName returns the complete
// new text or no value; without a value the field stays exactly as the user left it.
void FormSearchEngine::AddServerName(const std::string& host) {
    if (const auto names =
            SearchEngineEdits::WithServerName(ConfigUi::S(edit_server_names_->text()), host))
        edit_server_names_->setText(ConfigUi::Q(*names));
}

// Writes the trimmed entries into the given engine. It leaves the parsing method alone, and with
// no provider selected it keeps the provider id the engine already has.
void FormSearchEngine::CopyEntriesInto(ClsSearchEngine& engine) const {
    engine.EngineName = ConfigUi::Trimmed(edit_name_);
    engine.HomePageUrl = ConfigUi::Trimmed(edit_home_page_url_);
    if (list_providers_->currentIndex() >= 0)
        engine.ProviderId = list_providers_->currentData().toInt();
    engine.QueryVariables.SetAsJoinedString(ConfigUi::Trimmed(edit_query_variables_));
    engine.ServerNames.SetAsJoinedString(ConfigUi::Trimmed(edit_server_names_));
}

// Starts the picker at a listed server when there is one, otherwise at the home page. The count
// test protects the request for item 1. With both fields blank the result is an empty string.
std::string FormSearchEngine::ServerNameStartAddress() const {
    ClsStringSet names;
    names.SetAsJoinedString(ConfigUi::Trimmed(edit_server_names_));
    if (names.Count() > 0) return AsAddress(names.ItemByIndex(1));
    return AsAddress(ConfigUi::Trimmed(edit_home_page_url_));
}

// The picked address replaces the home page, but the page title is used only when the name is
// blank, so a name typed by the user survives. Nothing changes when the picker returns no page.
void FormSearchEngine::OnBrowseHomePage() {
    const auto picked =
        ConfigUi::PickUrl(this, but_browse_home_page_, ConfigUi::Trimmed(edit_home_page_url_));
    if (!picked) return;
    if (ConfigUi::Trimmed(edit_name_).empty()) edit_name_->setText(ConfigUi::Q(picked->title));
    edit_home_page_url_->setText(ConfigUi::Q(picked->address));
    AddServerName(picked->url.Host());
}

// The user runs a real search in the picker, and the variables are read from the address of the
// page where it ends. The home page field serves as the starting point and is not changed.
void FormSearchEngine::OnBrowseQueryString() {
    const auto picked =
        ConfigUi::PickUrl(this, but_browse_query_string_, ConfigUi::Trimmed(edit_home_page_url_));
    if (!picked) return;
    const std::vector<std::string> pieces = SearchEngineEdits::QueryPieces(picked->url.Uri());
    // Without variables in the address there is nothing to choose from. Returning before the list
    // is cleared keeps the results of an earlier pick, and no server name is added.
    if (pieces.empty()) {
        (void)UiHooks::MessageBox(
            "You can use the pop-up browser to perform an actual search. When you close the "
            "pop-up browser, Logvane will list the variables used by the search engine. You can "
            "then easily choose one of the variables from the list.",
            MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    list_query_variables_->clear();
    for (const std::string& piece : pieces) list_query_variables_->addItem(ConfigUi::Q(piece));
    AddServerName(picked->url.Host());
}

// Unlike the other two browse actions, this one starts at a known server name and changes just the
// server names field.
void FormSearchEngine::OnBrowseServerName() {
    const auto picked = ConfigUi::PickUrl(this, but_browse_server_name_, ServerNameStartAddress());
    if (picked) AddServerName(picked->url.Host());
}

// Adds the clicked entry to the variables field. The helper returns the whole new text, or no
// value when the field should stay as it is.
void FormSearchEngine::OnQueryVariableClicked() {
    const QList<QListWidgetItem*> selected = list_query_variables_->selectedItems();
    if (selected.isEmpty()) return;
    if (const auto variables = SearchEngineEdits::WithQueryVariable(
            ConfigUi::S(edit_query_variables_->text()), ConfigUi::S(selected.first()->text())))
        edit_query_variables_->setText(ConfigUi::Q(*variables));
}

// Opens the alternate method dialog on a clone, so cancelling that dialog leaves Engine and the
// typed entries alone.
void FormSearchEngine::OnAlternateSettings() {
    if (Engine == nullptr) return;
    auto copy = Engine->Clone();
    // Puts the unsaved entries into the clone first. Otherwise the UpdateUi call below would
    // replace them with the older values in Engine: a name changed from "A" to "B" would turn back
    // into "A".
    CopyEntriesInto(*copy);
    FormAlternateMethodSettings form(this);
    Utils::OffsetFormFromOwner(this, &form);
    form.Engine = copy.get();
    form.Init();
    if (form.ShowModal() == FormAlternateMethodSettings::kOk) {
        // From here Engine holds the typed entries as well as the new method, even if this form is
        // later closed with Cancel. UpdateUi then shows the trimmed values and enables or disables
        // the query string fields to match.
        Engine->Absorb(*copy);
        UpdateUi();
    }
    // The dialog only borrowed the pointer; copy still owns the object and releases it when this
    // method ends.
    form.Engine = nullptr;
}

void FormSearchEngine::OnOk() {
    // Variables are required only for engines read through the query string, and a missing Engine
    // is treated as one. With an alternate method the variables field is disabled, so demanding a
    // value there would leave the user unable to choose OK.
    const bool needs_variables =
        Engine == nullptr || Engine->ParsingMethod() == SearchEngineEdits::kQueryString;
    // The trimmed text is tested, so a field holding just spaces counts as empty. One message
    // covers all the fields, and the form stays open.
    const bool incomplete =
        ConfigUi::Trimmed(edit_name_).empty() || ConfigUi::Trimmed(edit_home_page_url_).empty() ||
        ConfigUi::Trimmed(edit_server_names_).empty() || list_providers_->currentIndex() < 0 ||
        (needs_variables && ConfigUi::Trimmed(edit_query_variables_).empty());
    if (incomplete) {
        (void)UiHooks::MessageBox(
            "Please fill in each field with appropriate values before choosing OK.", MsgButtons::Ok,
            MsgIcon::Exclamation);
        return;
    }
    // The variables are checked even when their field is disabled, because CopyEntriesInto stores
    // them in either case.
    if (!ConfigUi::RefuseControlCharacters({{edit_name_, "Name"},
                                            {edit_home_page_url_, "Home page URL"},
                                            {edit_server_names_, "Server names"},
                                            {edit_query_variables_, "Query string variables"}}))
        return;
    // Reached only after both checks have passed, so a refused OK leaves Engine as it was.
    if (Engine != nullptr) CopyEntriesInto(*Engine);
    Finish(kOk);
}

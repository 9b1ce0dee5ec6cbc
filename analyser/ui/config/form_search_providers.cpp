/*
 * Lists the providers and turns the buttons into changes of the Providers collection. Each action
 * finds its provider through the Id stored in the selected row, changes the collection and refills
 * the list with UpdateUi. Add and Edit run the provider dialog on a separate object and touch the
 * collection only after its OK, while Delete first asks if engines use the provider. The changes
 * reach Providers at once and Cancel here does not undo them, which is why the caller has to pass
 * a copy.
 */
#include "analyser/ui/config/form_search_providers.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_search_engines.h"
#include "analyser/config/cls_search_providers.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/form_search_provider.h"
#include "analyser/ui/config/search_list_controls.h"
#include "analyser/widgets/utils_widgets.h"

namespace {

// The question before deleting a provider that engines use; "" when none uses it.
std::string DeleteQuestion(const ClsSearchEngines* engines, std::int32_t id) {
    // Collects the names for the plural text and the last match for the singular one. Engines "A"
    // and "B" give the count 2 and the list "A, B"; with one match, single holds that engine's
    // name.
    int count = 0;
    std::string names;
    std::string single;
    // Without an engine list the count stays 0, so the result is "" and the provider is deleted
    // without a question.
    if (engines != nullptr) {
        for (const auto& engine : *engines) {
            if (engine->ProviderId != id) continue;
            ++count;
            if (!names.empty()) names += ", ";
            names += engine->EngineName;
            single = engine->EngineName;
        }
    }
    if (count == 0) return {};
    if (count == 1)
        return "The \"" + single +
               "\" search engine uses this search provider. If you delete this Provider, then the "
               "search engine will be set to use the \"Other\" provider.\n\nDelete this "
               "search provider?";
    return "The following search engines use this Provider:\n\n\t" + names +
           "\n\nIf you delete this Provider then those search engines will be set to use the "
           "\"Other\" provider.\n\nDelete this search provider?";
}

}  // namespace

FormSearchProviders::FormSearchProviders(QWidget* parent)
    : ModalForm(parent),
      list_main_(new QListWidget(this)),
      but_add_(ConfigUi::Button(this, "ButAdd", tr("&Add..."))),
      but_edit_(ConfigUi::Button(this, "ButEdit", tr("&Edit..."))),
      but_delete_(ConfigUi::Button(this, "ButDelete", tr("&Delete"))),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormSearchProviders"));
    setWindowTitle(tr("Search Providers"));
    list_main_->setObjectName(QStringLiteral("ListMain"));
    // Keeps Enter from pressing one of these three buttons in place of OK.
    for (QPushButton* button : {but_add_, but_edit_, but_delete_}) button->setAutoDefault(false);
    auto* lists = new QGridLayout;
    ConfigUi::PlaceListWithButtons(
        lists, 0, ConfigUi::CaptionLabel(this, "Label1", tr("&List of search providers:")),
        list_main_, {{but_add_, but_edit_, but_delete_}});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ConfigUi::CaptionLabel(
        this, "Label2",
        tr("Search Providers are the search engines that \"power\" or provide results to other "
           "search engines.")));
    layout->addWidget(ConfigUi::CaptionLabel(
        this, "Label3",
        tr("Use this window to define all search providers. These search provider definitions "
           "will be used by all web sites defined within Logvane.")));
    layout->addSpacing(6);
    layout->addLayout(lists, 1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(460, 400);

    // UpdateUi refills the list with signals blocked, so the buttons do not follow a refill; the
    // next click or selection change brings them up to date.
    connect(list_main_, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
    connect(list_main_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A double click reaches OnEdit even while the Edit button is disabled, so OnEdit has to check
    // the Id itself.
    connect(list_main_, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(but_add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(but_edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(but_delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { Finish(kOk); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
    but_edit_->setEnabled(false);
    but_delete_->setEnabled(false);
}

void FormSearchProviders::UpdateUi() {
    // Emptying the list would otherwise emit itemSelectionChanged and run UpdateButtons in the
    // middle of the refill. The blocker restores the signals when the function returns.
    const QSignalBlocker quiet(list_main_);
    if (Providers != nullptr) SearchListControls::FillListBox(list_main_, *Providers);
}

std::int32_t FormSearchProviders::SelectedId() const {
    const QList<QListWidgetItem*> selected = list_main_->selectedItems();
    // Relies on the provider's Id being stored under Qt::UserRole in the row. 0 can stand for "no
    // selection" because toInt also gives 0 for a row without a number there.
    return selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toInt();
}

void FormSearchProviders::UpdateButtons() {
    const std::int32_t id = SelectedId();
    // With nothing selected (0) or "Other" selected (1) both buttons are off; an Id such as 5
    // turns both on.
    const bool editable = id != 0 && id != ClsSearchProvider::kOtherId;
    but_edit_->setEnabled(editable);
    but_delete_->setEnabled(editable);
}

bool FormSearchProviders::EditProvider(ClsSearchProvider& provider) {
    FormSearchProvider form(this);
    Utils::OffsetFormFromOwner(this, &form);
    // Provider has to be set before Init, which reads the fields from it. The form lives only for
    // this call, so the pointer does not outlast the reference.
    form.Provider = &provider;
    form.Init();
    return form.ShowModal() == FormSearchProvider::kOk;
}

void FormSearchProviders::OnAdd() {
    if (Providers == nullptr) return;
    auto provider = std::make_shared<ClsSearchProvider>();
    // After Cancel the new object is simply dropped and the collection has not been touched.
    if (!EditProvider(*provider)) return;
    Providers->Add(std::move(provider));
    // Has to follow Add: the call names no provider, so it can only number those already in the
    // collection.
    Providers->CreateNewIds();
    UpdateUi();
}

void FormSearchProviders::OnEdit() {
    const std::int32_t id = SelectedId();
    // Also covers Id 0, which arrives when the button is still enabled after a refill that left
    // nothing selected.
    if (Providers == nullptr || id < 1) return;
    if (id == ClsSearchProvider::kOtherId) {
        (void)UiHooks::MessageBox("The \"Other\" provider cannot be edited.", MsgButtons::Ok,
                                  MsgIcon::Information);
        return;
    }
    const auto provider = Providers->ItemById(id);
    if (provider == nullptr) return;
    // The dialog edits a clone, and Absorb then takes the values into the existing object, so the
    // collection keeps the same object and the list is refilled only after OK.
    auto copy = provider->Clone();
    if (!EditProvider(*copy)) return;
    provider->Absorb(*copy);
    UpdateUi();
}

void FormSearchProviders::OnDelete() {
    const std::int32_t id = SelectedId();
    if (Providers == nullptr || id == 0) return;
    if (id == ClsSearchProvider::kOtherId) {
        (void)UiHooks::MessageBox("The \"Other\" provider cannot be deleted.", MsgButtons::Ok,
                                  MsgIcon::Information);
        return;
    }
    // Checked before the question is built, so the user is not asked about a provider that is no
    // longer there.
    if (Providers->ItemById(id) == nullptr) return;
    const std::string question = DeleteQuestion(Engines, id);
    // An empty question means that no engine uses the provider, and it goes without asking.
    // Otherwise any answer but Yes keeps it.
    if (!question.empty() &&
        UiHooks::MessageBox(question, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    // Engines is read-only here, so engines that used the provider still carry its Id until the
    // caller moves them.
    Providers->RemoveById(id);
    UpdateUi();
}

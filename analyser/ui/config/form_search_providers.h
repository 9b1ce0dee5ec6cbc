// FormSearchProviders ("Search Providers"): the list of all search providers, with Add, Edit and
// Delete. The caller sets Providers to its copy of the providers and Engines to the engines
// (only read, to name those that use a provider about to be deleted), calls Init, shows the
// dialog modally and reads Result (1 OK, 2 Cancel); after OK the caller takes the copy over and
// moves the engines of deleted providers to "Other".
//
// The provider "Other" (Id 1) is listed like any other but can be neither edited nor deleted. A
// new provider gets the next free Id; one named like another (case ignored) or without a name is
// not added.
#pragma once

#include <cstdint>

#include "analyser/widgets/modal_form.h"

class ClsSearchEngines;
class ClsSearchProvider;
class ClsSearchProviders;
class QListWidget;
class QPushButton;

class FormSearchProviders : public ModalForm {
    Q_OBJECT

public:
    explicit FormSearchProviders(QWidget* parent = nullptr);

    ClsSearchProviders* Providers = nullptr;
    const ClsSearchEngines* Engines = nullptr;

    void Init() { UpdateUi(); }
    // Refills the list, leaving nothing selected; the buttons stay as they are.
    void UpdateUi();
    // Runs the Search Provider dialog on the provider; true after OK.
    bool EditProvider(ClsSearchProvider& provider);

    [[nodiscard]] QListWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QPushButton* ButAdd() const { return but_add_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    // The Id of the selected provider; 0 when nothing is selected.
    [[nodiscard]] std::int32_t SelectedId() const;
    void UpdateButtons();
    void OnAdd();
    void OnEdit();
    void OnDelete();

    QListWidget* list_main_;
    QPushButton* but_add_;
    QPushButton* but_edit_;
    QPushButton* but_delete_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};

// FormSearchEngine ("Search Engine"): creates or edits one search engine: its name, home page,
// server names, query-string variables, provider and, through Alternate Method Settings, where
// the phrase stands when it is not in the query string. The caller sets Engine (a copy) and
// Providers, calls Init, shows the dialog modally and reads Result (1 OK, 2 Cancel).
//
// OK needs a name, a home page, server names, a provider and, with the query-string method,
// query variables ("Please fill in each field with appropriate values before choosing OK."), and
// no control character in any field; it then writes the trimmed fields into Engine. Accepting the
// alternate-method dialog changes Engine at once (with the fields as typed so far), whatever
// happens to this dialog afterwards.
//
// Three buttons pick an address with the URL picker: the home page (its title becomes the name
// while the name is empty), a search-results page whose query string is listed name=value by
// name=value (clicking one adds its name to the query variables), or any page of the engine;
// each adds the page's host, without a leading "www.", to the server names.
#pragma once

#include <string>

#include "analyser/widgets/modal_form.h"

class ClsSearchEngine;
class ClsSearchProviders;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class UcBoolean;

class FormSearchEngine : public ModalForm {
    Q_OBJECT

public:
    explicit FormSearchEngine(QWidget* parent = nullptr);

    ClsSearchEngine* Engine = nullptr;
    const ClsSearchProviders* Providers = nullptr;

    void Init() { UpdateUi(); }
    // Fills the controls from Engine and Providers.
    void UpdateUi();

    [[nodiscard]] QLineEdit* EditName() const { return edit_name_; }
    [[nodiscard]] QLineEdit* EditHomePageUrl() const { return edit_home_page_url_; }
    [[nodiscard]] QLineEdit* EditServerNames() const { return edit_server_names_; }
    [[nodiscard]] QLineEdit* EditQueryVariables() const { return edit_query_variables_; }
    [[nodiscard]] QListWidget* ListQueryVariables() const { return list_query_variables_; }
    [[nodiscard]] QComboBox* ListProviders() const { return list_providers_; }
    [[nodiscard]] UcBoolean* BoolParsingMethod() const { return bool_parsing_method_; }
    [[nodiscard]] QPushButton* ButBrowseUrlHomePage() const { return but_browse_home_page_; }
    [[nodiscard]] QPushButton* ButBrowseUrlServerName() const { return but_browse_server_name_; }
    [[nodiscard]] QPushButton* ButBrowseUrlQueryString() const { return but_browse_query_string_; }
    [[nodiscard]] QPushButton* ButAlternateSettings() const { return but_alternate_settings_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    void AddServerName(const std::string& host);
    // The engine copy with the entries as typed so far.
    void CopyEntriesInto(ClsSearchEngine& engine) const;
    [[nodiscard]] std::string ServerNameStartAddress() const;
    void OnBrowseHomePage();
    void OnBrowseQueryString();
    void OnBrowseServerName();
    void OnQueryVariableClicked();
    void OnAlternateSettings();
    void OnOk();

    QLineEdit* edit_name_;
    QLineEdit* edit_home_page_url_;
    QLineEdit* edit_server_names_;
    QLineEdit* edit_query_variables_;
    QListWidget* list_query_variables_;
    QComboBox* list_providers_;
    UcBoolean* bool_parsing_method_;
    QLabel* lab_qs1_;
    QLabel* lab_qs2_;
    QLabel* lab_qs3_;
    QPushButton* but_browse_home_page_;
    QPushButton* but_browse_server_name_;
    QPushButton* but_browse_query_string_;
    QPushButton* but_alternate_settings_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};

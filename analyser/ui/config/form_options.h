// FormOptions ("Options"): the program-wide settings on four tabs: the search engines and
// providers, the chart templates, reverse DNS (which name server, how many lookups at once, how
// long answers are kept, and clearing the cache), and the other options (the transfer client,
// silenced messages, the update wizard's two settings, the calendar).
//
// Init gives the Search Engines tab a copy of the program's search definitions; OK checks the
// number fields and the DNS server (an IP address; the first wrong field is named and gets the
// focus on its tab, and nothing is stored), then the program's
// definitions take the copy over and Search.xml is written (on every OK), and the settings are
// stored. A value that cannot be stored is said so. Cancel drops the copy and the fields. The
// cache actions and the message reset act at once and are not undone by Cancel.
//
// Clearing the DNS cache sends DnsCache.CSV to the trash and empties the engine's cache; when the
// file cannot be moved to the trash the cache is left as it is and the user is told.
#pragma once

#include <memory>

#include "analyser/widgets/modal_form.h"

class ClsSearchObjects;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class UcChartTemplates;
class UcSearchEngines;

class FormOptions : public ModalForm {
    Q_OBJECT

public:
    // The tabs, in order.
    static constexpr int kTabSearchEngines = 0;
    static constexpr int kTabChartTemplates = 1;
    static constexpr int kTabDnsLookup = 2;
    static constexpr int kTabOtherOptions = 3;

    explicit FormOptions(QWidget* parent = nullptr);
    ~FormOptions() override;

    void Init();
    // Checks the number fields in order; on the first wrong one shows its message, brings its tab
    // to the front, focuses it and answers false.
    [[nodiscard]] bool ValuesAreValid();
    // The "Use this server" field: an IP address (EntryRules::DnsServer) when that option is
    // chosen or the field is not empty; otherwise says so as ValuesAreValid does.
    [[nodiscard]] bool DnsServerIsValid();

    [[nodiscard]] QTabWidget* TabMain() const { return tab_main_; }
    [[nodiscard]] UcSearchEngines* SearchEnginesMain() const { return search_engines_main_; }
    [[nodiscard]] UcChartTemplates* ChartTemplatesMain() const { return chart_templates_main_; }
    [[nodiscard]] QRadioButton* OptResolver(int index) const { return opt_resolver_[index]; }
    [[nodiscard]] QLabel* LabAutoNameOrIp() const { return lab_auto_name_or_ip_; }
    [[nodiscard]] QLineEdit* EditResolvingHost() const { return edit_resolving_host_; }
    [[nodiscard]] QLineEdit* EditDnsMaxLookups() const { return edit_dns_max_lookups_; }
    [[nodiscard]] QLineEdit* EditDnsDays() const { return edit_dns_days_; }
    [[nodiscard]] QPushButton* ButClearDnsCache() const { return but_clear_dns_cache_; }
    [[nodiscard]] QPushButton* ButPurgeDashes() const { return but_purge_dashes_; }
    [[nodiscard]] QCheckBox* CheckUseTarvex() const { return check_use_tarvex_; }
    [[nodiscard]] QLabel* LabTarvexIsInstalled() const { return lab_tarvex_is_installed_; }
    [[nodiscard]] QPushButton* ButRestoreMessages() const { return but_restore_messages_; }
    [[nodiscard]] QCheckBox* CheckWiseUpdateEnabled() const { return check_wise_update_enabled_; }
    [[nodiscard]] QLineEdit* EditWiseUpdateDays() const { return edit_wise_update_days_; }
    [[nodiscard]] QCheckBox* CheckHighlightValidDates() const {
        return check_highlight_valid_dates_;
    }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    [[nodiscard]] QWidget* BuildDnsPage();
    [[nodiscard]] QWidget* BuildOtherPage();
    void OnResolvingHostChanged();
    void OnClearDnsCache();
    void OnPurgeDashes();
    void OnOk();

    QTabWidget* tab_main_;
    UcSearchEngines* search_engines_main_;
    UcChartTemplates* chart_templates_main_;
    QRadioButton* opt_resolver_[2];
    QLabel* lab_auto_name_or_ip_;
    QLineEdit* edit_resolving_host_;
    QLineEdit* edit_dns_max_lookups_;
    QLineEdit* edit_dns_days_;
    QPushButton* but_clear_dns_cache_;
    QPushButton* but_purge_dashes_;
    QCheckBox* check_use_tarvex_;
    QLabel* lab_tarvex_is_installed_;
    QPushButton* but_restore_messages_;
    QCheckBox* check_wise_update_enabled_;
    QLineEdit* edit_wise_update_days_;
    QCheckBox* check_highlight_valid_dates_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;

    std::unique_ptr<ClsSearchObjects> search_objects_;  // the copy the tab edits
    bool initializing_fields_ = false;
};

// UcWebsiteGeneralProperties: the General tab of the web site's properties: the site's name (with
// a sample of how reports show it), its home page URL (typed, or picked in the URL picker), the
// folder its reports go to and the first month of its fiscal year.
//
// The host sets Website (the copy being edited), calls Init, and on OK asks OkToOk and then calls
// SaveValues. Until SaveValues the tab writes to the site only its internal referrer (which
// follows the home page while it is typed, as long as it is a web address) and, when a page is
// picked, the home page itself (ClsWebsite::SetHomePageUrl, which also puts the page's file name
// first among the default page names; homePageUrlChanged then tells the host).
#pragma once

#include <QWidget>

#include <string>

class ClsWebsite;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ConfigUi {
struct PickedPage;
}

class UcWebsiteGeneralProperties : public QWidget {
    Q_OBJECT

public:
    explicit UcWebsiteGeneralProperties(QWidget* parent = nullptr);

    ClsWebsite* Website = nullptr;  // the copy to edit, set before Init

    void Init();
    // True when the entries can be saved: a web address ending in "/" as the home page, a name
    // that is one folder name unique among the user's other sites, and a reports folder (a full
    // path, not the home, documents or root folder) that exists or can be created; the rules are
    // the wizard's (SiteUi). Otherwise raises focusRequested, says what is wrong, puts the focus
    // on the field and answers false.
    [[nodiscard]] bool OkToOk();
    // Name, home page, reports folder and first fiscal month into Website.
    void SaveValues();
    // A page picked in the URL picker becomes the home page (its folder), the name when none was
    // typed; then homePageUrlChanged.
    void TakePickedHomePage(const ConfigUi::PickedPage& page);

    [[nodiscard]] QLineEdit* EditName() const { return edit_name_; }
    [[nodiscard]] QLabel* LabNameDisplaySample() const { return lab_name_display_sample_; }
    [[nodiscard]] QLineEdit* EditHomePageUrl() const { return edit_home_page_url_; }
    [[nodiscard]] QPushButton* ButBrowseHomePageUrl() const { return but_browse_home_page_url_; }
    [[nodiscard]] QLineEdit* EditReportsFolder() const { return edit_reports_folder_; }
    [[nodiscard]] QPushButton* ButBrowseReportsFolder() const { return but_browse_reports_folder_; }
    [[nodiscard]] QPushButton* ButAutoSelect() const { return but_auto_select_; }
    [[nodiscard]] QComboBox* ListMonths() const { return list_months_; }

signals:
    // The tab refuses OK and wants to be in front before it says why.
    void focusRequested();
    // A picked page changed the site's home page and default page names.
    void homePageUrlChanged();

private:
    // Raises focusRequested, shows the message and focuses the field; answers false.
    bool Refuse(const std::string& message, QWidget* field);
    void OnHomePageEdited();
    // The folder name of the site being edited ("" without one): its own name is no duplicate.
    [[nodiscard]] std::string SiteId() const;
    void OnPickHomePage();
    void OnAutoSelect();
    void OnBrowseReportsFolder();

    QLineEdit* edit_name_;
    QLabel* lab_name_display_sample_;
    QLineEdit* edit_home_page_url_;
    QPushButton* but_browse_home_page_url_;
    QLineEdit* edit_reports_folder_;
    QPushButton* but_browse_reports_folder_;
    QPushButton* but_auto_select_;
    QComboBox* list_months_;
    bool loading_ = false;
};

// FormSearchProvider ("Search Provider"): edits one search provider's name and home page. The
// caller sets Provider, calls Init, shows the dialog modally and reads Result (1 OK, 2 Cancel);
// OK writes both trimmed fields into Provider (neither is required; an empty name keeps a new
// provider out of the list). "Pic&k with Browser..." picks the home page with the URL picker and
// takes the page's title as the name while the name is empty. The fields must hold no control
// character.
#pragma once

#include "analyser/widgets/modal_form.h"

class ClsSearchProvider;
class QLineEdit;
class QPushButton;

class FormSearchProvider : public ModalForm {
    Q_OBJECT

public:
    explicit FormSearchProvider(QWidget* parent = nullptr);

    ClsSearchProvider* Provider = nullptr;

    void Init();

    [[nodiscard]] QLineEdit* EditName() const { return edit_name_; }
    [[nodiscard]] QLineEdit* EditHomePageUrl() const { return edit_home_page_url_; }
    [[nodiscard]] QPushButton* ButBrowseUrl() const { return but_browse_url_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    void OnBrowse();
    void OnOk();

    QLineEdit* edit_name_;
    QLineEdit* edit_home_page_url_;
    QPushButton* but_browse_url_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};

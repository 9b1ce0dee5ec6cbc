// UcWebServerProperties: the Web Server tab of the web site's properties: how requests answered
// with a redirect are counted, the trimming of default page names, and the internal-referrer
// settings.
//
// The host sets Website (the copy being edited), calls Init, and on OK asks OkToOk and then calls
// SaveValues. The internal-referrer dialog works on a copy of the site's internal referrer, which
// the site takes over on OK at once; everything else stays in the controls until SaveValues.
#pragma once

#include <QWidget>

#include <cstdint>

class ClsWebsite;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;

class UcWebServerProperties : public QWidget {
    Q_OBJECT

public:
    explicit UcWebServerProperties(QWidget* parent = nullptr);

    ClsWebsite* Website = nullptr;  // the copy to edit, set before Init

    void Init();
    // Shows the site's default page names again (a picked home page may have added one).
    void WebsiteChanged();
    // False, after focusRequested and a message, when trimming is on without any default page
    // name.
    [[nodiscard]] bool OkToOk();
    void SaveValues();

    [[nodiscard]] QRadioButton* OptRedirectLogic(int logic) const;
    [[nodiscard]] QCheckBox* CheckTrimDefaultPages() const { return check_trim_default_pages_; }
    [[nodiscard]] QLineEdit* EditDefaultPageNames() const { return edit_default_page_names_; }
    [[nodiscard]] QPushButton* ButInternalReferrer() const { return but_internal_referrer_; }

signals:
    void focusRequested();
    // A dialog of the tab is about to be shown modally; the host may move it.
    void dialogAboutToShow(QDialog* dialog);

private:
    void OnInternalReferrer();

    QButtonGroup* opt_redirect_logic_;
    QCheckBox* check_trim_default_pages_;
    QLineEdit* edit_default_page_names_;
    QPushButton* but_internal_referrer_;
    std::int32_t redirect_logic_ = 1;
};

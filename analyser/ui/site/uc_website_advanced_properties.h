// UcWebsiteAdvancedProperties: the Advanced tab of the web site's properties: how HEAD, POST and
// extended request methods count, the user and session tracking cookies (typed, or taken from
// the technology picker "Common Values..."), the session timeout and whether spam referrers are
// ignored.
//
// The host sets Website (the copy being edited), calls Init, and on OK asks OkToOk and then calls
// SaveValues; nothing reaches the site before SaveValues. Cookie names are kept as a set: commas
// become blanks, a name repeated in another letter case is dropped.
#pragma once

#include <QWidget>

#include <string>

class ClsWebsite;
class QCheckBox;
class QDialog;
class QLineEdit;
class QPushButton;

class UcWebsiteAdvancedProperties : public QWidget {
    Q_OBJECT

public:
    explicit UcWebsiteAdvancedProperties(QWidget* parent = nullptr);

    ClsWebsite* Website = nullptr;  // the copy to edit, set before Init
    // TechDefaults.XML for "Common Values..."; "" means the one in the program's roaming folder.
    std::string TechDefaultsPath;

    void Init();
    // False, after focusRequested and a message, unless the session timeout is a number that
    // rounds (halves to even) to at least 1.
    [[nodiscard]] bool OkToOk();
    void SaveValues();

    [[nodiscard]] QCheckBox* CheckPostAsScript() const { return check_post_as_script_; }
    [[nodiscard]] QCheckBox* CheckIgnoreHead() const { return check_ignore_head_; }
    [[nodiscard]] QCheckBox* CheckIgnoreExtended() const { return check_ignore_extended_; }
    [[nodiscard]] QCheckBox* CheckEnableTrackers() const { return check_enable_trackers_; }
    [[nodiscard]] QCheckBox* CheckIgnoreSpamReferrers() const {
        return check_ignore_spam_referrers_;
    }
    [[nodiscard]] QLineEdit* EditUserTrackers() const { return edit_user_trackers_; }
    [[nodiscard]] QLineEdit* EditSessionTrackers() const { return edit_session_trackers_; }
    [[nodiscard]] QLineEdit* EditSessionMinutes() const { return edit_session_minutes_; }
    [[nodiscard]] QPushButton* ButDefaults() const { return but_defaults_; }

signals:
    void focusRequested();
    // A dialog of the tab is about to be shown modally; the host may move it.
    void dialogAboutToShow(QDialog* dialog);

private:
    void OnDefaults();

    QCheckBox* check_post_as_script_;
    QCheckBox* check_ignore_head_;
    QCheckBox* check_ignore_extended_;
    QCheckBox* check_enable_trackers_;
    QLineEdit* edit_user_trackers_;
    QLineEdit* edit_session_trackers_;
    QPushButton* but_defaults_;
    QLineEdit* edit_session_minutes_;
    QCheckBox* check_ignore_spam_referrers_;
};

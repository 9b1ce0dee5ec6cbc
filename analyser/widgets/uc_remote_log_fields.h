// UcRemoteLogFields: where the transfer client downloads a log set from, as the New Web Site
// wizard and the Log Folder Wizard ask for it: the FTP server, the user name or an anonymous
// log-on, the logs directory, and a "Pick with Browser..." button with its caption. Checking
// "Log on anonymously" disables the user name.
//
// The button picks the server's logs directory in the transfer client's browse window through
// the picker its owner sets (SetPicker); without a picker it stays disabled.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class UcRemoteLogFields : public QWidget {
    Q_OBJECT

public:
    // The fields as typed, the texts trimmed.
    struct Values {
        std::string Server;
        bool Anonymous = false;
        std::string UserName;
        std::string LogsDir;
    };

    explicit UcRemoteLogFields(QWidget* parent = nullptr);

    [[nodiscard]] Values Read() const;
    // Shows the values (the user name disabled for an anonymous log-on).
    void Show(const Values& values);

    // Picks through the fields' values; true when it changed them.
    using Picker = std::function<bool(Values& values)>;
    // Enables the button: a click hands the fields' values to the picker and shows them again
    // when it answers true; the focus then returns to the button.
    void SetPicker(Picker picker);

    [[nodiscard]] QLineEdit* EditHostName() const { return edit_host_name_; }
    [[nodiscard]] QLabel* LabEditUserName() const { return lab_edit_user_name_; }
    [[nodiscard]] QLineEdit* EditUserName() const { return edit_user_name_; }
    [[nodiscard]] QCheckBox* CheckAnonymous() const { return check_anonymous_; }
    [[nodiscard]] QLineEdit* EditLogsDir() const { return edit_logs_dir_; }
    [[nodiscard]] QLabel* LabBrowseUrl() const { return lab_browse_url_; }
    [[nodiscard]] QPushButton* ButBrowseUrl() const { return but_browse_url_; }

private:
    void ShowAnonymous(bool anonymous);
    void Pick();

    QLineEdit* edit_host_name_;
    QLabel* lab_edit_user_name_;
    QLineEdit* edit_user_name_;
    QCheckBox* check_anonymous_;
    QLineEdit* edit_logs_dir_;
    QLabel* lab_browse_url_;
    QPushButton* but_browse_url_;
    Picker picker_;
};

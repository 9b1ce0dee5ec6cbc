// UcRemoteLogFields: where the transfer client downloads a log set from, as the New Web Site
// wizard and the Log Folder Wizard ask for it: the FTP server, the user name or an anonymous
// log-on, the logs directory, and a "Pick with Browser..." button with its caption. Checking
// "Log on anonymously" disables the user name.
//
// The button stays disabled: picking a server and folder needs the transfer client's browse
// window to hand its choice back, which it cannot do yet, and the browsers of this system show
// no FTP folders. The caption asks the user to type both.
#pragma once

#include <QWidget>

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

    [[nodiscard]] QLineEdit* EditHostName() const { return edit_host_name_; }
    [[nodiscard]] QLabel* LabEditUserName() const { return lab_edit_user_name_; }
    [[nodiscard]] QLineEdit* EditUserName() const { return edit_user_name_; }
    [[nodiscard]] QCheckBox* CheckAnonymous() const { return check_anonymous_; }
    [[nodiscard]] QLineEdit* EditLogsDir() const { return edit_logs_dir_; }
    [[nodiscard]] QLabel* LabBrowseUrl() const { return lab_browse_url_; }
    [[nodiscard]] QPushButton* ButBrowseUrl() const { return but_browse_url_; }

private:
    void ShowAnonymous(bool anonymous);

    QLineEdit* edit_host_name_;
    QLabel* lab_edit_user_name_;
    QLineEdit* edit_user_name_;
    QCheckBox* check_anonymous_;
    QLineEdit* edit_logs_dir_;
    QLabel* lab_browse_url_;
    QPushButton* but_browse_url_;
};

// The application options' main pages: Main (updates, log, master password, remote control),
// Bandwidth throttle, Security (trusted authorities, trust switches, trust lists) and Own
// Certificate. Each reads its values when the sheet is built and writes them to their stores on
// OK; a page never shown writes nothing.
#pragma once

#include <string_view>

#include <QString>

#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/options/app_options.h"
#include "transfer/client/options/master_pass.h"

// These widget types appear below at most as pointers, so forward declarations are enough. A
// source file that calls their methods must include the Qt headers itself.
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvex {

class CDsPropGrpDsMain : public CDsPropPage {
    Q_OBJECT

public:
    // The ids are views of string literals, which live for the whole run, so they can be kept and
    // compared freely. A control has to be named and looked up through the same constant, or the
    // lookup misses it.
    static constexpr std::string_view kIdcAutoUpdate = "autoUpdate";
    static constexpr std::string_view kIdcBrowserInt = "browserInt";
    static constexpr std::string_view kIdcPassword = "password";
    static constexpr std::string_view kIdcLogDays = "logDays";
    static constexpr std::string_view kIdcLogLevel = "logLevel";
    static constexpr std::string_view kIdcRemoteCtrl = "remoteCtrl";
    static constexpr std::string_view kIdcRemoteAddr = "remoteAddr";
    static constexpr std::string_view kIdcRemoteSecret = "remoteSecret";

    explicit CDsPropGrpDsMain(KT_DsTreeNode* node);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    bool OnKillActive() override;
    bool OnApply() override;

    // Returns a const reference to the page's own flow, not a copy: it follows later changes and
    // must not outlive the page.
    [[nodiscard]] const options::MasterPassFlow& password() const { return password_; }
    void OnPasswordClicked();

private:
    void Take();
    bool CheckRemote();

    // Two separate copies of one record type, so changing one leaves the other as it was.
    options::MainOptions values_;
    options::MainOptions before_;
    options::MasterPassFlow password_;
    // The widget pointers start null, so code that may run before the controls are built must not
    // dereference them.
    QCheckBox* auto_update_ = nullptr;
    QCheckBox* browser_int_ = nullptr;
    QCheckBox* protect_ = nullptr;
    QComboBox* log_level_ = nullptr;
    QLineEdit* log_days_ = nullptr;
    QCheckBox* remote_ = nullptr;
    QLineEdit* remote_addr_ = nullptr;
    QLineEdit* remote_secret_ = nullptr;
};

// The download and upload fields have an id but no widget pointer here, unlike the windows text,
// which has both an id and an edit pointer.
class CDsPropGrpDsBwt : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcDownload = "download";
    static constexpr std::string_view kIdcUpload = "upload";
    static constexpr std::string_view kIdcWindows = "windows";

    explicit CDsPropGrpDsBwt(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnKillActive() override;
    bool OnApply() override;

private:
    bool CheckWindows();

    // Neither limit has a default initializer, so the constructor must set both before anything
    // reads them.
    std::int64_t in_;
    std::int64_t out_;
    QString windows_;
    QPlainTextEdit* windows_edit_ = nullptr;
};

// Alone among the four pages, this one does not override OnKillActive, so leaving it runs the
// inherited handler only.
class CDsPropGrpDsSecurity : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcCaFile = "caFile";
    static constexpr std::string_view kIdcCaBrowse = "caBrowse";
    static constexpr std::string_view kIdcTrustFtps = "trustFtps";
    static constexpr std::string_view kIdcTrustHttps = "trustHttps";
    static constexpr std::string_view kIdcTrustedCerts = "trustedCerts";
    static constexpr std::string_view kIdcTrustedKeys = "trustedKeys";

    explicit CDsPropGrpDsSecurity(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    QString ca_file_;
    // Plain bools without initializers: the constructor has to give both a value, whereas the
    // QString members start out empty by themselves.
    bool trust_ftps_;
    bool trust_https_;
    // The TLS cipher list, carried unchanged.
    QString ciphers_;
    QLineEdit* ca_edit_ = nullptr;
    QCheckBox* ftps_ = nullptr;
    QCheckBox* https_ = nullptr;
};

class CDsPropGrpDsOwnCert : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcCert = "cert";
    static constexpr std::string_view kIdcCertBrowse = "certBrowse";
    static constexpr std::string_view kIdcKey = "key";
    static constexpr std::string_view kIdcKeyBrowse = "keyBrowse";
    static constexpr std::string_view kIdcPass = "pass";
    static constexpr std::string_view kIdcCertInfo = "certInfo";
    static constexpr std::string_view kIdcNewCert = "newCert";

    explicit CDsPropGrpDsOwnCert(KT_DsTreeNode* node);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    bool OnKillActive() override;
    bool OnApply() override;

    // Both handlers are public ordinary methods without arguments, so they can be called directly
    // as well as connected to a button.
    void OnNewCertificate();
    void OnCertificateInfo();

private:
    bool CheckPassphrase();

    // The texts are kept apart from the edits, so they can hold values while the edit pointers
    // below are still null.
    QString cert_;
    QString key_;
    QString pass_;
    QLineEdit* cert_edit_ = nullptr;
    QLineEdit* key_edit_ = nullptr;
    QLineEdit* pass_edit_ = nullptr;
};

}  // namespace tarvex

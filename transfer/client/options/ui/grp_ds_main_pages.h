// The application options' main pages: Main (updates, log, master password, remote control),
// Bandwidth throttle, Security (trusted authorities, trust switches, trust lists) and Own
// Certificate. Each reads its values when the sheet is built and writes them to their stores on
// OK; a page never shown writes nothing.
#pragma once

#include <QString>

#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/options/app_options.h"
#include "transfer/client/options/master_pass.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvex {

class CDsPropGrpDsMain : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr int kIdcAutoUpdate = 1011;
    static constexpr int kIdcBrowserInt = 1017;
    static constexpr int kIdcPassword = 1099;
    static constexpr int kIdcLogDays = 1164;
    static constexpr int kIdcLogLevel = 1165;
    static constexpr int kIdcRemoteCtrl = 1242;
    static constexpr int kIdcRemoteAddr = 1243;
    static constexpr int kIdcRemoteSecret = 1245;

    explicit CDsPropGrpDsMain(KT_DsTreeNode* node);

    [[nodiscard]] bool IsControlEnabled(int id) const override;
    void OnInitDialog() override;
    void Load() override;
    bool OnKillActive() override;
    bool OnApply() override;

    [[nodiscard]] const options::MasterPassFlow& password() const { return password_; }
    void OnPasswordClicked();

private:
    void Take();
    bool CheckRemote();

    options::MainOptions values_;
    options::MainOptions before_;
    options::MasterPassFlow password_;
    QCheckBox* auto_update_ = nullptr;
    QCheckBox* browser_int_ = nullptr;
    QCheckBox* protect_ = nullptr;
    QComboBox* log_level_ = nullptr;
    QLineEdit* log_days_ = nullptr;
    QCheckBox* remote_ = nullptr;
    QLineEdit* remote_addr_ = nullptr;
    QLineEdit* remote_secret_ = nullptr;
};

class CDsPropGrpDsBwt : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr int kIdcDownload = 1028;
    static constexpr int kIdcUpload = 1030;
    static constexpr int kIdcWindows = 1032;

    explicit CDsPropGrpDsBwt(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnKillActive() override;
    bool OnApply() override;

private:
    bool CheckWindows();

    std::int64_t in_;
    std::int64_t out_;
    QString windows_;
    QPlainTextEdit* windows_edit_ = nullptr;
};

class CDsPropGrpDsSecurity : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr int kIdcCaFile = 1210;
    static constexpr int kIdcCaBrowse = 1122;
    static constexpr int kIdcTrustFtps = 1318;
    static constexpr int kIdcTrustHttps = 1319;
    static constexpr int kIdcTrustedCerts = 1045;
    static constexpr int kIdcTrustedKeys = 1149;

    explicit CDsPropGrpDsSecurity(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    QString ca_file_;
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
    static constexpr int kIdcCert = 1211;
    static constexpr int kIdcCertBrowse = 1123;
    static constexpr int kIdcKey = 1214;
    static constexpr int kIdcKeyBrowse = 1125;
    static constexpr int kIdcPass = 1206;
    static constexpr int kIdcCertInfo = 1037;
    static constexpr int kIdcNewCert = 1003;

    explicit CDsPropGrpDsOwnCert(KT_DsTreeNode* node);

    [[nodiscard]] bool IsControlEnabled(int id) const override;
    void OnInitDialog() override;
    void Load() override;
    bool OnKillActive() override;
    bool OnApply() override;

    void OnNewCertificate();
    void OnCertificateInfo();

private:
    bool CheckPassphrase();

    QString cert_;
    QString key_;
    QString pass_;
    QLineEdit* cert_edit_ = nullptr;
    QLineEdit* key_edit_ = nullptr;
    QLineEdit* pass_edit_ = nullptr;
};

}  // namespace tarvex

// The property sheet of an SFTP data source and its SSH/SFTP pages: the server page (address,
// user, password or private key) and the protocol and advanced pages, which the SFTP group sheet
// reuses on the group's own record.
#pragma once

#include <string_view>

#include "facade/kt_view_options.h"
#include "transfer/client/dsprop/ui/ds_prop_proxy.h"
#include "transfer/client/dsprop/ui/ds_proto_page.h"
#include "transfer/client/dsprop/ui/ds_server_page.h"

class KT_DsTreeNodeSftp;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace tarvex {

// The page keys and help topics of the SFTP data sources' sheet and of the SFTP groups' sheet.
inline constexpr DsSheetForm kSftpSheet{.page_key = "DsTreePg(Sftp)",
                                        .help_topic = "html\\dspropsftp.htm"};
inline constexpr DsSheetForm kSftpGroupSheet{.page_key = "DsTreePg(GrpSftp)",
                                             .help_topic = "html\\dspropsftp.htm"};

// The SFTP record an SFTP group supplies.
template <>
KT_SftpManOpts* ProtoRecordOfGroup<KT_SftpManOpts>(KT_DsTreeNode* group);

class CDsPropSftpMain : public CDsPropServerPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcAuthPassword = "authPassword";
    static constexpr std::string_view kIdcAuthKey = "authKey";
    static constexpr std::string_view kIdcKeyFile = "keyFile";
    static constexpr std::string_view kIdcKeyBrowse = "keyBrowse";
    static constexpr std::string_view kIdcKeyPass = "keyPass";

    CDsPropSftpMain(bool server_editable, KT_DsTreeNodeSftp* node, const KT_DsTreeNode* tree_node,
                    const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void Load() override;
    void Save() override;
    void OnInitDialog() override;
    bool OnApply() override;

    [[nodiscard]] QRadioButton* key_radio() const { return auth_key_; }
    [[nodiscard]] QRadioButton* password_radio() const { return auth_password_; }

protected:
    void OnLoginFromAddress(bool with_password) override;

private:
    void BrowseKey();

    KT_DsTreeNodeSftp* sftp_node_;
    QRadioButton* auth_password_ = nullptr;
    QRadioButton* auth_key_ = nullptr;
    QLineEdit* key_file_ = nullptr;
    QLineEdit* key_pass_ = nullptr;
};

class CDsPropSftpDet : public CDsPropRecPage<KT_SftpManOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcAggrRead = "aggrRead";
    static constexpr std::string_view kIdcAggrWrite = "aggrWrite";
    static constexpr std::string_view kIdcCiphers = "ciphers";
    static constexpr std::string_view kIdcCompress = "compress";
    static constexpr std::string_view kIdcPreserveTm = "preserveTm";
    static constexpr std::string_view kIdcResLinks = "resLinks";
    static constexpr std::string_view kIdcUtf8 = "utf8";

    CDsPropSftpDet(KT_SftpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                   const KT_DsTree* tree);

    void Load() override;
    void Save() override;
    void OnInitDialog() override;
    bool OnApply() override;

    // The cipher choice: one checkable item per cipher of the SSH table.
    [[nodiscard]] QComboBox* ciphers() const { return ciphers_; }

private:
    QCheckBox* aggr_read_ = nullptr;
    QCheckBox* aggr_write_ = nullptr;
    QComboBox* ciphers_ = nullptr;
    QCheckBox* compress_ = nullptr;
    QCheckBox* preserve_tm_ = nullptr;
    QCheckBox* res_lnks_ = nullptr;
    QCheckBox* utf8_ = nullptr;
};

class CDsPropSftpLowL : public CDsPropAdvanced<KT_SftpManOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcMsgResp = "msgResp";

    CDsPropSftpLowL(KT_SftpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                    const KT_DsTree* tree);
};

// The SFTP group sheet's part: the protocol pages over the group's SFTP record, and the proxy
// record of the SFTP groups, with the kinds every proxy has.
void AddSftpGroupPages(CDsProp& sheet, const DsSheetArgs& args);
[[nodiscard]] const DsProxyAccess& SftpProxyAccess();

// The two SSH/SFTP pages over one record, for a data-source or a group sheet.
void AddSftpProtocolPages(CDsProp& sheet, KT_SftpManOpts* own, KT_DsTreeNode* node,
                          const KT_DsTreeNode* tree_node, const KT_DsTree* tree);

class CDsPropSftp : public CDsPropServerSheet {
    Q_OBJECT

public:
    explicit CDsPropSftp(const DsSheetArgs& args);

    [[nodiscard]] CDsPropSftpMain* server_page() const { return server_; }

private:
    CDsPropSftpMain* server_ = nullptr;
};

}  // namespace tarvex

// The property sheet of an FTP data source and its FTP pages: the server page and the four
// protocol pages (protocol, data connection, port ranges, advanced). The FTP group sheet reuses
// the protocol pages on the group's own FTP record and adds the anonymous password.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "facade/kt_view_options.h"
#include "transfer/client/dsprop/ui/ds_prop_proxy.h"
#include "transfer/client/dsprop/ui/ds_proto_page.h"
#include "transfer/client/dsprop/ui/ds_server_page.h"

class KT_DsTreeNodeFtp;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace tarvex {

// The page keys and help topics of the FTP data sources' sheet and of the FTP groups' sheet.
inline constexpr DsSheetForm kFtpSheet{.page_key = "DsTreePg(Ftp)",
                                       .help_topic = "html\\dspropftp.htm"};
inline constexpr DsSheetForm kFtpGroupSheet{.page_key = "DsTreePg(GrpFtp)",
                                            .help_topic = "html\\dspropftp.htm"};

// The FTP record an FTP group supplies.
template <>
KT_FtpManOpts* ProtoRecordOfGroup<KT_FtpManOpts>(KT_DsTreeNode* group);

class CDsPropFtpMain : public CDsPropServerPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcSecurity = "security";
    static constexpr std::string_view kIdcServerType = "serverType";
    static constexpr std::string_view kIdcAccount = "account";
    static constexpr std::string_view kIdcAnonymous = "anonymous";

    CDsPropFtpMain(bool server_editable, KT_DsTreeNodeFtp* node, const KT_DsTreeNode* tree_node,
                   const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void Load() override;
    void Save() override;
    void OnInitDialog() override;
    bool OnApply() override;

    [[nodiscard]] QCheckBox* anonymous_box() const { return anonymous_; }

protected:
    void OnLoginFromAddress(bool with_password) override;

private:
    KT_DsTreeNodeFtp* ftp_node_;
    QComboBox* security_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* account_ = nullptr;
    QCheckBox* anonymous_ = nullptr;
};

class CDsPropFtpDet : public CDsPropRecPage<KT_FtpManOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcKeepAliveInt = "keepAliveInt";
    static constexpr std::string_view kIdcKeepAliveCmd = "keepAliveCmd";
    static constexpr std::string_view kIdcRestart = "restart";
    static constexpr std::string_view kIdcAppend = "append";
    static constexpr std::string_view kIdcListAll = "listAll";
    static constexpr std::string_view kIdcListLinks = "listLinks";
    static constexpr std::string_view kIdcSizeUnrel = "sizeUnrel";
    static constexpr std::string_view kIdcSslInit = "sslInit";
    static constexpr std::string_view kIdcAbsPaths = "absPaths";
    static constexpr std::string_view kIdcUtf8 = "utf8";
    static constexpr std::string_view kIdcPret = "pret";
    static constexpr std::string_view kIdcResLinks = "resLinks";

    CDsPropFtpDet(KT_FtpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                  const KT_DsTree* tree);

    void Load() override;
    void Save() override;
    void OnInitDialog() override;

private:
    QComboBox* keep_alive_cmd_ = nullptr;
    QComboBox* ssl_init_ = nullptr;
    std::vector<std::pair<std::string_view, QCheckBox*>> boxes_;
    QCheckBox* Box(std::string_view id) const;
};

class CDsPropFtpData : public CDsPropRecPage<KT_FtpManOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcAutomatic = "automatic";
    static constexpr std::string_view kIdcPassive = "passive";
    static constexpr std::string_view kIdcNormal = "normal";
    static constexpr std::string_view kIdcDirect = "direct";
    static constexpr std::string_view kIdcNoAck = "noAck";

    CDsPropFtpData(KT_FtpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                   const KT_DsTree* tree);

    void Load() override;
    void Save() override;
    void OnInitDialog() override;

private:
    std::vector<QRadioButton*> modes_;
    QCheckBox* direct_ = nullptr;
    QCheckBox* no_ack_ = nullptr;
};

class CDsPropFtpPorts : public CDsPropRecPage<KT_FtpManOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcLimit = "limit";
    static constexpr std::string_view kIdcList = "list";
    static constexpr std::string_view kIdcNewMin = "newMin";
    static constexpr std::string_view kIdcNewMax = "newMax";
    static constexpr std::string_view kIdcAdd = "add";
    static constexpr std::string_view kIdcRemove = "remove";

    CDsPropFtpPorts(KT_FtpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                    const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void Load() override;
    void Save() override;
    void OnInitDialog() override;

    // The buttons, as the user presses them (also for tests).
    void Add();
    void Remove();
    [[nodiscard]] QTreeWidget* list() const { return list_; }

private:
    [[nodiscard]] std::vector<KT_PortInt> Listed() const;
    [[nodiscard]] bool CanAdd() const;

    QCheckBox* limit_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* new_min_ = nullptr;
    QLineEdit* new_max_ = nullptr;
};

class CDsPropFtpLowL : public CDsPropAdvanced<KT_FtpManOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcCmdResp = "cmdResp";
    static constexpr std::string_view kIdcTransBeg = "transBeg";
    static constexpr std::string_view kIdcWelcome = "welcome";
    static constexpr std::string_view kIdcTransAck = "transAck";
    static constexpr std::string_view kIdcNoDelay = "noDelay";

    CDsPropFtpLowL(KT_FtpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                   const KT_DsTree* tree);

protected:
    void AddRows(QVBoxLayout* layout) override;
    void LoadRows(const KT_FtpManOpts& record) override;
    void SaveRows(KT_FtpManOpts& record) override;

private:
    QCheckBox* no_delay_ = nullptr;
};

// The four protocol pages over one FTP record, for a data-source or a group sheet.
void AddFtpProtocolPages(CDsProp& sheet, KT_FtpManOpts* own, KT_DsTreeNode* node,
                         const KT_DsTreeNode* tree_node, const KT_DsTree* tree);

// "FTP Protocol::Anonymous login": the password of anonymous logins of an FTP group.
class CDsPropGrpFtpAPass : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcPass = "pass";
    CDsPropGrpFtpAPass(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    // The group Load read and Save writes: the supplying FTP group's copy while inheriting.
    [[nodiscard]] KT_DsTreeNode* Source() const;

    QLineEdit* pass_ = nullptr;
};

// The FTP group sheet's part: the protocol pages over the group's FTP record, its own page (the
// anonymous password), and the proxy record of the FTP groups, with the FTP proxies' own kinds
// and the PASV switch.
void AddFtpGroupPages(CDsProp& sheet, const DsSheetArgs& args);
void AddFtpAnonymousPage(CDsProp& sheet, const DsSheetArgs& args);
[[nodiscard]] const DsProxyAccess& FtpProxyAccess();

class CDsPropFtp : public CDsPropServerSheet {
    Q_OBJECT

public:
    // `args.sheet_flag`: open on the server page.
    explicit CDsPropFtp(const DsSheetArgs& args);

    [[nodiscard]] CDsPropFtpMain* server_page() const { return server_; }

private:
    CDsPropFtpMain* server_ = nullptr;
};

}  // namespace tarvex

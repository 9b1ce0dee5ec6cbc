// The property sheet of an FTP data source and its FTP pages: the server page and the four
// protocol pages (protocol, data connection, port ranges, advanced). The FTP group sheet reuses
// the protocol pages on the group's own FTP record.
#pragma once

#include <memory>
#include <vector>

#include "facade/kt_view_options.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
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

class CDsPropFtpMain : public CDsPropServerPage {
    Q_OBJECT

public:
    static constexpr int kIdcSecurity = 1267;
    static constexpr int kIdcServerType = 1279;
    static constexpr int kIdcAccount = 1001;
    static constexpr int kIdcAnonymous = 1009;

    CDsPropFtpMain(bool server_editable, KT_DsTreeNodeFtp* node, const KT_DsTreeNode* tree_node,
                   const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(int id) const override;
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
    static constexpr int kIdcKeepAliveInt = 1148;
    static constexpr int kIdcKeepAliveCmd = 1147;
    static constexpr int kIdcRestart = 1330;
    static constexpr int kIdcAppend = 1325;
    static constexpr int kIdcListAll = 1152;
    static constexpr int kIdcListLinks = 1157;
    static constexpr int kIdcSizeUnrel = 1158;
    static constexpr int kIdcSslInit = 1103;
    static constexpr int kIdcAbsPaths = 1326;
    static constexpr int kIdcUtf8 = 1331;
    static constexpr int kIdcPret = 1328;
    static constexpr int kIdcResLinks = 1255;

    CDsPropFtpDet(KT_FtpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                  const KT_DsTree* tree);

    void Load() override;
    void Save() override;
    void OnInitDialog() override;

private:
    QComboBox* keep_alive_cmd_ = nullptr;
    QComboBox* ssl_init_ = nullptr;
    std::vector<std::pair<int, QCheckBox*>> boxes_;
    QCheckBox* Box(int id) const;
};

class CDsPropFtpData : public CDsPropRecPage<KT_FtpManOpts> {
    Q_OBJECT

public:
    static constexpr int kIdcAutomatic = 1132;
    static constexpr int kIdcPassive = 1134;
    static constexpr int kIdcNormal = 1133;
    static constexpr int kIdcDirect = 1084;
    static constexpr int kIdcNoAck = 1310;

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
    static constexpr int kIdcLimit = 1150;
    static constexpr int kIdcList = 1151;
    static constexpr int kIdcNewMin = 1226;
    static constexpr int kIdcNewMax = 1227;
    static constexpr int kIdcAdd = 1002;
    static constexpr int kIdcRemove = 1244;

    CDsPropFtpPorts(KT_FtpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                    const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(int id) const override;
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

class CDsPropFtpLowL : public CDsPropRecPage<KT_FtpManOpts> {
    Q_OBJECT

public:
    static constexpr int kIdcCmdResp = 1304;
    static constexpr int kIdcTransBeg = 1308;
    static constexpr int kIdcWelcome = 1309;
    static constexpr int kIdcTransAck = 1307;
    static constexpr int kIdcNoDelay = 1179;

    CDsPropFtpLowL(KT_FtpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                   const KT_DsTree* tree);

    void Load() override;
    void Save() override;
    void OnInitDialog() override;

private:
    SessRows sess_;
    QCheckBox* no_delay_ = nullptr;
};

// The four protocol pages over one FTP record, for a data-source or a group sheet.
void AddFtpProtocolPages(CDsProp& sheet, KT_FtpManOpts* own, KT_DsTreeNode* node,
                         const KT_DsTreeNode* tree_node, const KT_DsTree* tree);

class CDsPropFtp : public CDsProp {
    Q_OBJECT

public:
    // `args.sheet_flag`: open on the server page.
    explicit CDsPropFtp(const DsSheetArgs& args);

    [[nodiscard]] CDsPropFtpMain* server_page() const { return server_; }

private:
    CDsPropFtpMain* server_ = nullptr;
};

}  // namespace tarvex

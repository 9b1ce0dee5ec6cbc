// The proxy pages (the root group's general proxy and the FTP, HTTP and SFTP groups' own) and the
// FTP groups' anonymous-login password page.
//
// A group's proxy page keeps a copy of what it would inherit: the supplying group's record when
// that is a group of the same kind, or the root's general record mapped onto the group's kinds.
// While inheriting, the page shows and saves that copy, so nothing reaches the group's own record.
// A record without any proxy starts from the environment's proxy (address, port and login; the
// kind stays "None" until the user picks one).
#pragma once

#include <string_view>

#include <QString>
#include <QStringList>

#include "core/kt_string.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tarvex {

// The fields every proxy record has, as the page shows them.
struct DsProxyValues {
    std::uint32_t kind = 0;
    KT_String addr;
    std::uint16_t port = 0;
    KT_String user;
    KT_String pass;
    bool pasv = false;  // FTP groups only
};

class CDsPropProxy : public CDsPropPage {
    Q_OBJECT

public:
    enum class Kind : std::uint8_t { Root, Ftp, Http, Sftp };
    static constexpr std::string_view kIdcKind = "kind";
    static constexpr std::string_view kIdcAddr = "addr";
    static constexpr std::string_view kIdcPort = "port";
    static constexpr std::string_view kIdcUser = "user";
    static constexpr std::string_view kIdcPass = "pass";
    static constexpr std::string_view kIdcPasv = "pasv";

    // `node`: the root group (Root) or a group of the kind; `tree_node` its original (null for
    // the root, which never inherits its proxy).
    CDsPropProxy(Kind kind, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                 const KT_DsTree* tree);

    // The kinds' item texts of the page (item index = stored kind).
    [[nodiscard]] static QStringList KindTexts(Kind kind);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    [[nodiscard]] DsProxyValues ReadOwn() const;
    void WriteOwn(const DsProxyValues& values);
    void OnKindChanged();

    Kind kind_;
    // What the group would inherit (groups only).
    DsProxyValues inherited_;
    QComboBox* kind_box_ = nullptr;
    QLineEdit* addr_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* pass_ = nullptr;
    QCheckBox* pasv_ = nullptr;
    QLabel* env_note_ = nullptr;
};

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

}  // namespace tarvex

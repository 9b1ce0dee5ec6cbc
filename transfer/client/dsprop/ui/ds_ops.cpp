#include "transfer/client/dsprop/ui/ds_ops.h"

#include <QDialog>

#include <map>

#include "core/kt_uri.h"
#include "datasources/kt_ds_groups.h"
#include "datasources/kt_ds_info.h"
#include "datasources/kt_ds_tree.h"
#include "facade/kt_tvx.h"
#include "net/kt_login.h"
#include "options/kt_trans_opts.h"
#include "requests/kt_file_req_info_man.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dsprop/ui/ds_sheets.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

namespace {

std::map<DsSheetKind, DsSheetFactory>& Sheets() {
    static std::map<DsSheetKind, DsSheetFactory> sheets;
    return sheets;
}

std::map<DsSheetKind, DsGroupPagesFactory>& GroupPages() {
    static std::map<DsSheetKind, DsGroupPagesFactory> pages;
    return pages;
}

DsSheetRunner& Runner() {
    static DsSheetRunner runner;
    return runner;
}

DsBrowseOpener& BrowseOpener() {
    static DsBrowseOpener opener;
    return opener;
}

ConnectionWizard& ConnWizard() {
    static ConnectionWizard wizard;
    return wizard;
}

NetworkWizard& NetWizard() {
    static NetworkWizard wizard;
    return wizard;
}

KT_Tvx* FacadeOr(KT_Tvx* tvx) {
    return tvx ? tvx : CTarvexApp::Get().facade;
}

// Switches the facade's deletion of temporary data sources off for its lifetime.
class KeepTemporary {
public:
    explicit KeepTemporary(KT_Tvx& tvx) : tvx_(tvx), was_(tvx.set_deltemp(false)) {}
    ~KeepTemporary() { (void)tvx_.set_deltemp(was_); }
    KeepTemporary(const KeepTemporary&) = delete;
    KeepTemporary& operator=(const KeepTemporary&) = delete;

private:
    KT_Tvx& tvx_;
    bool was_;
};

}  // namespace

void RegisterDsSheet(DsSheetKind kind, DsSheetFactory factory) {
    if (factory) {
        Sheets()[kind] = std::move(factory);
    } else {
        Sheets().erase(kind);
    }
}

std::unique_ptr<CDsProp> MakeDsSheet(const DsSheetArgs& args) {
    const DsSheetKind kind = SheetKindOf(args.clone);
    if (kind == DsSheetKind::None) return nullptr;
    if (const auto found = Sheets().find(kind); found != Sheets().end()) return found->second(args);
    return MakeBuiltInDsSheet(kind, args);
}

void RegisterDsGroupPages(DsSheetKind group_kind, DsGroupPagesFactory factory) {
    if (factory) {
        GroupPages()[group_kind] = std::move(factory);
    } else {
        GroupPages().erase(group_kind);
    }
}

void AddDsGroupPages(DsSheetKind group_kind, CDsProp& sheet, const DsSheetArgs& args) {
    if (const auto found = GroupPages().find(group_kind); found != GroupPages().end()) {
        found->second(sheet, args);
    }
}

void SetDsSheetRunner(DsSheetRunner runner) {
    Runner() = std::move(runner);
}

bool EditDsProperties(KT_DsTreeNode* node, KT_DsTreeNode* target, QWidget* parent, bool sheet_flag,
                      KT_Tvx* tvx) {
    if (node == nullptr) return false;
    tvx = FacadeOr(tvx);
    if (tvx == nullptr) return false;
    KT_DsTree& tree = tvx->tree();
    const std::unique_ptr<KT_DsTreeNode> clone = tree.clone(target ? target : node, false);
    if (clone == nullptr) return false;

    const DsSheetArgs args{
        .parent = parent,
        .clone = clone.get(),
        .tree_node = node,
        .tree = &tree,
        .editable = tree.rdonly(node->id(), KT_DS_RDONLY_NO) == KT_DS_RDONLY_NO,
        .in_use = tvx->man_info().in_use(node->id()),
        .sheet_flag = sheet_flag,
    };
    std::unique_ptr<CDsProp> sheet = MakeDsSheet(args);
    if (sheet == nullptr) return false;
    const int answer = Runner() ? Runner()(*sheet) : sheet->DoModal();
    sheet.reset();
    if (answer != QDialog::Accepted) return true;
    if (target != nullptr) return target->assign(clone.get());
    return tvx->update_ds(node, clone.get(), 0, nullptr);
}

void SetDsBrowseOpener(DsBrowseOpener opener) {
    BrowseOpener() = std::move(opener);
}

bool OpenBrowseWnd(KT_DsTreeNode* node, const QString& left_path, const QString& right_path,
                   KT_Tvx* tvx) {
    if (node == nullptr) return false;
    if (node->type() == KT_DS_NODE_GRP) return true;
    tvx = FacadeOr(tvx);
    if (tvx == nullptr) return false;
    const std::unique_ptr<KT_DsTreeNode> clone = tvx->tree().clone(node, true);
    if (clone == nullptr) return false;
    if (clone->opts() == nullptr) return true;
    if (!node->id().valid_man() && !clone->can_open()) {
        ReportError(
            QStringLiteral("Incomplete data source definition. Please open the data "
                           "source properties dialog and fill in the missing "
                           "parameter(s)."));
        return false;
    }
    return BrowseOpener() && BrowseOpener()(*tvx, *node, left_path, right_path);
}

KT_DsTreeNode* CreateDsFromUri(const QString& name, const QString& description, const QString& uri,
                               const QString& user, const QString& password, bool anonymous,
                               bool open_window, KT_Tvx* tvx) {
    tvx = FacadeOr(tvx);
    if (tvx == nullptr) return nullptr;
    KT_String scheme, host, path, port;
    KT_UriMan::split_uri(ToKtString(uri.trimmed()), scheme, host, path, &port);
    KT_DS_NODE_TYPE type = KT_DS_NODE_NONE;
    bool secure = false;
    KT_DsTreeNode::get_type(scheme, type, secure, KT_DS_NODE_NONE);
    if (type == KT_DS_NODE_NONE || type == KT_DS_NODE_TVX) return nullptr;
    KT_LoginData login;
    if (!anonymous) {
        login.set_user(ToKtString(user.trimmed()));
        login.set_pass(ToKtString(password.trimmed()));
    }
    const KT_String addr = port.empty() ? host : host + u":" + port;
    KT_DsTree& tree = tvx->tree();
    KT_DsTreeInfo info;
    std::uint16_t flags = KT_DS_INFO_NO_SEARCH | KT_DS_INFO_NEW;
    if (secure) flags |= KT_DS_INFO_SECURE;
    if (!tree.get_info(info, type, addr, login.empty() ? nullptr : &login, flags, KT_String()) ||
        info.list().size() != 1 || info.list().front()->orig() == nullptr) {
        return nullptr;
    }
    const std::unique_ptr<KT_DsTreeNode> clone = info.list().front()->orig()->clone(nullptr);
    if (!name.trimmed().isEmpty()) clone->set_name(ToKtString(name));
    if (!description.trimmed().isEmpty()) clone->set_comment(ToKtString(description));

    KT_DsTreeNode* node = nullptr;
    {
        const KeepTemporary keep(*tvx);
        node = tree.find(clone->id());
        if (node != nullptr) {
            (void)tvx->set_ds_status(node, KT_TREE_FLAG_SHOW_ALL);
        } else {
            node = tree.new_ds(clone.get(), KT_TREE_FLAG_SHOW_ALL);
        }
        if (node == nullptr) return nullptr;
        if (!path.empty()) {
            bool changed = false;
            if (node->node_doc_add(path, changed, false) && changed) {
                (void)tvx->upd_fman_param(node, nullptr);
            }
        }
    }
    if (open_window) (void)OpenBrowseWnd(node, {}, {}, tvx);
    return node;
}

void SetConnectionWizard(ConnectionWizard wizard) {
    ConnWizard() = std::move(wizard);
}

bool RunConnectionWizard(QWidget* parent, KT_Tvx* tvx) {
    if (!ConnWizard()) return false;
    const std::optional<ConnectionAnswers> answers = ConnWizard()(parent);
    if (!answers) return false;
    return CreateDsFromUri(answers->name, answers->description, answers->uri, answers->user,
                           answers->password, answers->anonymous, answers->open_window,
                           tvx) != nullptr;
}

bool ApplyNetworkSetup(const NetworkSetupAnswers& answers, KT_Tvx* tvx) {
    tvx = FacadeOr(tvx);
    if (tvx == nullptr) return false;
    const auto in_range = [](double kb) {
        return kb >= static_cast<double>(kBandwidthRange.min) &&
               kb <= static_cast<double>(kBandwidthRange.max);
    };
    if (answers.limit_bandwidth && (!in_range(answers.speed_in) || !in_range(answers.speed_out))) {
        return false;
    }
    KT_DsTree& tree = tvx->tree();
    KT_DsTreeNode* root = tree.find(KT_DS_NODE_GRP_DS, true);
    const std::unique_ptr<KT_DsTreeNode> clone = tree.clone(root, false);
    auto* group = dynamic_cast<KT_DsTreeNodeGrpDs*>(clone.get());
    if (group == nullptr) return false;
    group->opts_trans().set_bwt_speed_in(answers.limit_bandwidth ? answers.speed_in : 0);
    group->opts_trans().set_bwt_speed_out(answers.limit_bandwidth ? answers.speed_out : 0);
    KT_ProxyOptsStd& proxy = group->proxy();
    proxy.set_addr(ToKtString(answers.proxy_addr.trimmed()));
    if (!answers.use_proxy) {
        proxy.set_type(KT_PROXY_STD_NONE);
    } else if (answers.proxy_choice >= 0 && answers.proxy_choice <= 2) {
        proxy.set_type(static_cast<KT_PROXY_STD>(answers.proxy_choice + 1));
    }
    proxy.ldata().set_user(ToKtString(answers.proxy_user));
    proxy.ldata().set_pass(ToKtString(answers.proxy_pass));
    if (const QString port = answers.proxy_port.trimmed(); !port.isEmpty()) {
        bool ok = false;
        const unsigned value = port.toUInt(&ok);
        if (!ok || value == 0 || value > 65535) return false;
        proxy.set_port(static_cast<std::uint16_t>(value));
    }
    return tvx->update_ds(root, clone.get(), 0, nullptr);
}

void SetNetworkWizard(NetworkWizard wizard) {
    NetWizard() = std::move(wizard);
}

bool RunNetworkWizard(bool offer_follow_up, QWidget* parent, KT_Tvx* tvx) {
    if (!NetWizard()) return false;
    const std::optional<NetworkSetupAnswers> answers = NetWizard()(parent, offer_follow_up);
    if (!answers || !ApplyNetworkSetup(*answers, tvx)) return false;
    if (offer_follow_up && answers->follow_up) (void)RunConnectionWizard(parent, tvx);
    return true;
}

}  // namespace tarvex

/*
 * Turns the answers of the connection dialogs and the network wizard into changes of the
 * data-source tree. An address with its login becomes a stored data source or a new one, which is
 * then opened through the given hook or a browse window. The network answers become the proxy and
 * the speed limits of the root group. The Run functions block on a modal dialog and change nothing
 * unless it is accepted; OpenNetworkWizard shows its window without waiting and does the same work
 * when the accepted signal arrives.
 */
#include "transfer/client/dstree/ui/ds_actions.h"

#include <QDialog>

#include <algorithm>
#include <memory>

#include "core/kt_uri.h"
#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "facade/kt_view_trust.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/dstree/ui/dlg_quick_conn.h"
#include "transfer/client/dstree/ui/wizards.h"
#include "transfer/client/shell/ui/app_commands.h"

namespace tarvex {

namespace ds_actions {

class QuietErrors : public KT_ErrHandler {
protected:
    void process_err(unsigned char, const KT_String&) override {}
};

}  // namespace ds_actions

// Returns the node in the tree, or nullptr when the address has no host, the protocol takes no
// server or the tree yields no node.
KT_DsTreeNode* FindOrCreateDs(KT_Tvx& tvx, const DsAddressRequest& request) {
    KT_String scheme, host, path, port, uri_user, uri_pass;
    KT_UriMan::split_uri(request.uri.trim(), scheme, host, path, &port, &uri_user, &uri_pass);
    KT_DS_NODE_TYPE type = KT_DS_NODE_NONE;
    bool secure = false;
    KT_DsTreeNode::get_type(scheme, type, secure, KT_DS_NODE_FTP);
    if (host.empty() || !KT_Protocols::can(type, KT_PROTO_CAP_SERVER)) return nullptr;
    // Host ftp.example.org with port 2121 gives ftp.example.org:2121; without a port the host
    // stands alone.
    const KT_String server = port.empty() ? host : host + u":" + port;

    std::uint16_t flags = KT_DS_INFO_COPY | KT_DS_INFO_NEW | KT_DS_INFO_NO_INST;
    if (secure) flags |= KT_DS_INFO_SECURE;
    if (request.temporary) flags |= KT_DS_INFO_TEMP;
    KT_LoginData login(request.user.trim(), request.pass.trim());
    // The login in the address counts only when the typed one is empty and then replaces it as a
    // whole; the two are not mixed.
    if (login.empty()) login = KT_LoginData(uri_user.trim(), uri_pass.trim());
    // A request for anonymous login is ignored where the protocol has none, and the login is used
    // instead. Where it is honoured, ldata is null even if a user was typed.
    const bool anonymous = request.anonymous && KT_Protocols::can(type, KT_PROTO_CAP_ANONYMOUS);
    KT_LoginData* ldata = anonymous || login.empty() ? nullptr : &login;

    KT_DsTree& tree = tvx.tree();
    KT_DsTreeInfo info;
    if (!tree.get_info(info, type, server, ldata, flags, KT_String())) return nullptr;
    KT_DsTreeNodeInfo* sel = info.select();
    if (!sel) return nullptr;
    bool own_login = false;
    // A password typed for a stored data source that holds another (or none) is the one to use:
    // the stored one stays as it is, and the typed login goes to a temporary data source of its
    // own, forgotten with its browse window.
    if (!sel->new_node() && ldata && !ldata->pass().empty() && sel->orig()->params() &&
        sel->orig()->params()->ldata().pass() != ldata->pass()) {
        // A login without a password and a stored node without params do not come here; they use
        // the stored data source.
        own_login = true;
        flags |= KT_DS_INFO_NO_SEARCH | KT_DS_INFO_TEMP;
        if (!tree.get_info(info, type, server, ldata, flags, KT_String())) return nullptr;
        // The second get_info fills the same object again, so the selection is fetched anew and
        // the earlier pointer is not used further.
        sel = info.select();
        if (!sel) return nullptr;
    }
    // A stored data source is only made visible; the name and comment of the request are not
    // applied to it.
    if (!sel->new_node()) {
        KT_DsTreeNode* node = sel->orig();
        tree.set_status(node, KT_TREE_FLAG_SHOW_ALL);
        return node;
    }
    KT_DsTreeNode* made = sel->clone();
    if (!request.name.trim().empty()) made->set_name(request.name);
    if (!request.comment.trim().empty()) made->set_comment(request.comment);
    if (!own_login) return tree.new_ds(made, KT_TREE_FLAG_SHOW_ALL);
    // A temporary login beside a stored data source of the same name: the first free
    // "name (n)", the tries refused for their name not reported.
    ds_actions::QuietErrors quiet;
    const KT_String base = made->name();
    // With base "srv" the tries are "srv", "srv (2)" and so on up to "srv (100)". The base is kept
    // apart because set_name changes the node's own name at each step.
    for (int n = 1; n <= 100; ++n) {
        if (n > 1) made->set_name(KT_String::format_impl(u"%s (%d)", base, n));
        if (KT_DsTreeNode* created = tree.new_ds(made, KT_TREE_FLAG_SHOW_ALL, &quiet))
            return created;
    }
    // Repeats the last name without the quiet handler, so the final refusal is not swallowed like
    // the earlier ones.
    return tree.new_ds(made, KT_TREE_FLAG_SHOW_ALL);
}

// The settings are made on a clone of the root group and reach the tree only through update_ds, so
// the early returns leave the group unchanged.
bool ApplyNetSetup(KT_Tvx& tvx, const NetSetup& setup) {
    KT_DsTree& tree = tvx.tree();
    KT_DsTreeNode* root = tree.find(KT_DS_NODE_GRP_DS, true);
    if (!root) return false;
    std::unique_ptr<KT_DsTreeNode> copy = tree.clone(root, false);
    auto* grp = dynamic_cast<KT_DsTreeNodeGrpDs*>(copy.get());
    if (!grp) return false;
    KT_ProxyOptsStd& proxy = grp->proxy();
    if (!setup.use_proxy) {
        // Only the type is set here; the address, port and login from the setup are not copied.
        proxy.set_type(KT_PROXY_STD_NONE);
    } else {
        // The kind serves as the index, so its values must run from 0 to 2 in the order of this
        // table.
        static constexpr KT_PROXY_STD kKinds[] = {KT_PROXY_STD_HTTP, KT_PROXY_STD_SOCKS4,
                                                  KT_PROXY_STD_SOCKS5};
        proxy.set_type(kKinds[static_cast<int>(setup.kind)]);
        proxy.set_addr(setup.address);
        const unsigned long port = setup.port.as_unsigned();
        // An empty port, 0 or one above 65535 is not passed on. Unchecked, the cast to 16 bits
        // would turn 70000 into 4464.
        if (!setup.port.empty() && port > 0 && port <= 65535)
            proxy.set_port(static_cast<std::uint16_t>(port));
        proxy.set_ldata(KT_LoginData(setup.user, setup.pass));
    }
    const auto capped = [](std::uint32_t kbps) {
        return static_cast<double>(std::min(kbps, kMaxSpeedKBps));
    };
    // With the limit off both speeds become 0, the same value that a limit of 0 gives.
    grp->opts_trans().set_bwt_speed_in(setup.limit ? capped(setup.down_kbps) : 0);
    grp->opts_trans().set_bwt_speed_out(setup.limit ? capped(setup.up_kbps) : 0);
    return tvx.update_ds(root, copy.get(), 0, nullptr);
}

namespace ds_actions {

// The given hook, else the application's browse window.
bool Open(KT_Tvx& tvx, QWidget* parent, const DsOpenHook& open, KT_DsTreeNode* node) {
    if (open) return open(node);
    return OpenBrowseWindow(tvx, node, KT_String(), KT_String(), parent) != nullptr;
}

}  // namespace ds_actions

bool RunQuickConnect(KT_Tvx& tvx, QWidget* parent, const DsOpenHook& open) {
    CDlgQuickConn dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    DsAddressRequest request;
    request.uri = dialog.server();
    request.user = dialog.user();
    request.pass = dialog.pass();
    request.anonymous = dialog.anonymous();
    request.temporary = dialog.temporary();
    KT_DsTreeNode* node = FindOrCreateDs(tvx, request);
    // False also when the data source was found or made but could not be opened; it stays in the
    // tree then.
    return node && ds_actions::Open(tvx, parent, open, node);
}

bool RunConnectWizard(KT_Tvx& tvx, QWidget* parent, const DsOpenHook& open) {
    CWizConn wizard(parent);
    if (wizard.exec() != QDialog::Accepted) return false;
    DsAddressRequest request;
    request.uri = wizard.GetUri(false);
    request.user = wizard.user();
    request.pass = wizard.pass();
    request.anonymous = wizard.anonymous();
    request.name = wizard.name();
    request.comment = wizard.description();
    KT_DsTreeNode* node = FindOrCreateDs(tvx, request);
    if (!node) return false;
    // Without browse_now the existing node is already success and nothing is opened.
    return !wizard.browse_now() || ds_actions::Open(tvx, parent, open, node);
}

namespace ds_actions {

// After Finish of the network wizard: its answers into the root group, then the connection
// wizard when the wizard's last page asked for it.
bool FinishNetworkWizard(KT_Tvx& tvx, QWidget* parent, const CWizNet& wizard,
                         const DsOpenHook& open) {
    const NetSetup setup = wizard.Result();
    const bool applied = ApplyNetSetup(tvx, setup);
    // The connection wizard runs even if the settings were not applied, and its result is dropped:
    // the return value speaks for the settings alone.
    if (wizard.with_last_page() && setup.configure_ds) (void)RunConnectWizard(tvx, parent, open);
    return applied;
}

}  // namespace ds_actions

bool RunNetworkWizard(KT_Tvx& tvx, QWidget* parent, bool with_last_page, const DsOpenHook& open) {
    CWizNet wizard(parent, with_last_page);
    if (wizard.exec() != QDialog::Accepted) return false;
    return ds_actions::FinishNetworkWizard(tvx, parent, wizard, open);
}

CWizNet* OpenNetworkWizard(KT_Tvx& tvx, QWidget* parent, DsOpenHook open) {
    auto* wizard = new CWizNet(parent, true);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    // The wizard is the context object, so the connection ends with it. The lambda holds tvx by
    // reference and parent as a plain pointer; both must outlive the open window.
    QObject::connect(wizard, &QDialog::accepted, wizard,
                     [&tvx, parent, wizard, open = std::move(open)] {
                         (void)ds_actions::FinishNetworkWizard(tvx, parent, *wizard, open);
                     });
    wizard->show();
    wizard->raise();
    wizard->activateWindow();
    return wizard;
}

void InstallDsWizardCommands(AppCommands& commands, KT_Tvx& tvx, QWidget* parent, DsOpenHook open) {
    // Both commands keep a reference to tvx and the plain parent pointer, so these must live as
    // long as the commands can be called. Each has its own copy of the hook.
    commands.connect_wizard = [&tvx, parent, open] { (void)RunConnectWizard(tvx, parent, open); };
    commands.network_wizard = [&tvx, parent, open](bool then_connect) {
        (void)RunNetworkWizard(tvx, parent, then_connect, open);
    };
}

}  // namespace tarvex

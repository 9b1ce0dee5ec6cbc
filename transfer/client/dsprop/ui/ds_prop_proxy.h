// The proxy pages: the root group's general proxy and each protocol group's own, the page reaching
// the group's record through the protocol's row (`DsProxyAccess`, made by `ProxyAccessOf` in the
// protocol's own file).
//
// A group's proxy page keeps a copy of what it would inherit: the supplying group's record when
// that is a group of the same kind, or the root's general record mapped onto the group's kinds.
// While inheriting, the page shows and saves that copy, so nothing reaches the group's own record.
// A record without any proxy starts from the environment's proxy (address, port and login; the
// kind stays "None" until the user picks one).
#pragma once

#include <string_view>
#include <type_traits>

#include <QString>
#include <QStringList>

#include "core/kt_opts.h"
#include "core/kt_string.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

class KT_DsTreeNode;
class KT_ProxyOptsStd;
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
    bool pasv = false;  // groups whose record has a PASV switch (FTP) only
};

// How the proxy page reaches the proxy record of one kind of group: a row of the protocol's
// descriptor in the client (the root group's own row for its general proxy).
struct DsProxyAccess {
    // The kinds' item texts (item index = stored kind).
    QStringList (*kind_texts)() = nullptr;
    // The record has a PASV switch, which an HTTP proxy turns on.
    bool pasv = false;
    // The environment's proxy for HTTP (`http_proxy`) rather than the others' (`all_proxy`).
    bool http_environment = false;
    // Groups inherit the record; the root group does not.
    bool inherits = true;
    // The node's own record; false when the node is no group of the kind.
    bool (*read)(const KT_DsTreeNode* node, DsProxyValues& values) = nullptr;
    bool (*write)(KT_DsTreeNode* node, const DsProxyValues& values) = nullptr;
    // The record a group of the kind would inherit from `source`: a group of the same kind, or
    // the root with its general proxy.
    DsProxyValues (*inherited)(const KT_DsTreeNode* source) = nullptr;
};

// The root group's general proxy when `source` is the root group; null for another node.
[[nodiscard]] const KT_ProxyOptsStd* GeneralProxyOf(const KT_DsTreeNode* source);

// "None", "HTTP", "SOCKS 4", "SOCKS 5": the kinds of the records without kinds of their own.
[[nodiscard]] QStringList PlainProxyKindTexts();
// The root group's general proxy.
[[nodiscard]] const DsProxyAccess& RootProxyAccess();

namespace proxy_access {

template <class P>
DsProxyValues ValuesOf(const P& proxy) {
    DsProxyValues values{.kind = static_cast<std::uint32_t>(proxy.type()),
                         .addr = proxy.addr(),
                         .port = proxy.port(),
                         .user = proxy.ldata().user(),
                         .pass = proxy.ldata().pass()};
    if constexpr (requires { proxy.pasv(); }) values.pasv = proxy.pasv();
    return values;
}

template <class P>
void Store(P& proxy, const DsProxyValues& values) {
    using K = decltype(proxy.type());
    proxy.set_type(static_cast<K>(values.kind));
    proxy.set_addr(values.addr);
    proxy.set_port(values.port);
    proxy.ldata().set_user(values.user);
    proxy.ldata().set_pass(values.pass);
    if constexpr (requires { proxy.set_pasv(true); }) proxy.set_pasv(values.pasv);
}

template <class Group>
bool Read(const KT_DsTreeNode* node, DsProxyValues& values) {
    const auto* group = dynamic_cast<const Group*>(node);
    if (group == nullptr) return false;
    values = ValuesOf(group->proxy());
    return true;
}

template <class Group>
bool Write(KT_DsTreeNode* node, const DsProxyValues& values) {
    auto* group = dynamic_cast<Group*>(node);
    if (group == nullptr) return false;
    Store(group->proxy(), values);
    return true;
}

template <class Group>
DsProxyValues Inherited(const KT_DsTreeNode* source) {
    std::remove_cvref_t<decltype(std::declval<const Group&>().proxy())> proxy;
    if (const auto* same = dynamic_cast<const Group*>(source)) {
        proxy = same->proxy();
    } else if (const KT_ProxyOptsStd* general = GeneralProxyOf(source)) {
        proxy.set_params(*general, KT_OPT_PROXY);
    }
    return ValuesOf(proxy);
}

}  // namespace proxy_access

// The row of a group class whose `proxy()` is its record.
template <class Group>
constexpr DsProxyAccess ProxyAccessOf(QStringList (*kind_texts)(), bool http_environment) {
    using Record = std::remove_cvref_t<decltype(std::declval<const Group&>().proxy())>;
    constexpr bool pasv = requires(const Record& r) { r.pasv(); };
    return {.kind_texts = kind_texts,
            .pasv = pasv,
            .http_environment = http_environment,
            .read = proxy_access::Read<Group>,
            .write = proxy_access::Write<Group>,
            .inherited = proxy_access::Inherited<Group>};
}

class CDsPropProxy : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcKind = "kind";
    static constexpr std::string_view kIdcAddr = "addr";
    static constexpr std::string_view kIdcPort = "port";
    static constexpr std::string_view kIdcUser = "user";
    static constexpr std::string_view kIdcPass = "pass";
    static constexpr std::string_view kIdcPasv = "pasv";

    // `node`: the root group or a group of the access's kind; `tree_node` its original (not
    // taken for the root, which never inherits its proxy).
    CDsPropProxy(const DsProxyAccess& access, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                 const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    [[nodiscard]] DsProxyValues ReadOwn() const;
    void WriteOwn(const DsProxyValues& values);
    void OnKindChanged();

    const DsProxyAccess& access_;
    // What the group would inherit (groups only).
    DsProxyValues inherited_;
    QComboBox* kind_box_ = nullptr;
    QLineEdit* addr_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* pass_ = nullptr;
    QCheckBox* pasv_ = nullptr;
    QLabel* env_note_ = nullptr;
};

}  // namespace tarvex

// The two set-up wizards. Both only collect values; the caller reads them after Finish.
//
// CWizConn, the connection wizard: the server's address and protocol (the protocol buttons
// follow a scheme typed in the address, a chosen protocol rewrites the address's scheme, the
// port follows both), the login (a user is needed except for HTTP, HTTPS and anonymous FTP),
// the data source's name (proposed from the host) and description, and whether to open it at
// once.
//
// CWizNet, the network setup wizard: a direct connection or a proxy (HTTP, SOCKS4 or SOCKS5,
// proposed from the system's proxy settings, with an optional login), and the speed limits in
// KB/s (0 to 32767, as the options take them). A direct connection skips the proxy pages both
// ways. Built with its last page it asks whether to set up a data source next.
#pragma once

#include <QWizard>
#include <QWizardPage>

#include <cstdint>

#include "core/kt_string.h"
#include "transfer/client/dstree/wiz_rules.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace tarvex {

class CWizConn : public QWizard {
    Q_OBJECT

public:
    enum PageId { kServer = 0, kLogin = 1, kName = 2, kEnd = 3 };

    explicit CWizConn(QWidget* parent = nullptr, int first_page = kServer);

    // The results.
    [[nodiscard]] KT_String GetUri(bool with_login) const;
    [[nodiscard]] KT_String user() const;
    [[nodiscard]] KT_String pass() const;
    [[nodiscard]] bool anonymous() const;
    [[nodiscard]] KT_String name() const;
    [[nodiscard]] KT_String description() const;
    [[nodiscard]] bool browse_now() const;

    // The controls, for the pages and the tests.
    QLineEdit* address = nullptr;
    QButtonGroup* protocols = nullptr;
    QLineEdit* port = nullptr;
    QLineEdit* user_edit = nullptr;
    QLineEdit* pass_edit = nullptr;
    QCheckBox* anonymous_box = nullptr;
    QLineEdit* name_edit = nullptr;
    QPlainTextEdit* description_edit = nullptr;
    QCheckBox* browse_box = nullptr;

private:
    friend class WizConnServerPage;
    friend class WizConnLoginPage;
    friend class WizConnNamePage;
    [[nodiscard]] WizardServer Server() const;
    void ShowServer(const WizardServer& server);
    bool filling_ = false;
};

// What the network setup wizard collected.
struct NetSetup {
    bool use_proxy = false;
    ProxyKind kind = ProxyKind::Http;
    KT_String address;
    KT_String port;
    KT_String user;
    KT_String pass;
    bool limit = false;
    std::uint32_t down_kbps = 0;
    std::uint32_t up_kbps = 0;
    bool configure_ds = false;
};

class CWizNet : public QWizard {
    Q_OBJECT

public:
    enum PageId { kMain = 0, kProxy = 1, kProxyLogin = 2, kBandwidth = 3, kEnd = 4 };

    // `system` is the proposal (SystemProxyFromEnv by default).
    CWizNet(QWidget* parent, bool with_last_page, int first_page = kMain,
            const SystemProxy& system = SystemProxyFromEnv());

    [[nodiscard]] NetSetup Result() const;
    [[nodiscard]] bool with_last_page() const { return with_last_page_; }

    QRadioButton* direct = nullptr;
    QRadioButton* use_proxy = nullptr;
    QLineEdit* proxy_address = nullptr;
    QComboBox* proxy_kind = nullptr;
    QLineEdit* proxy_port = nullptr;
    QLineEdit* proxy_user = nullptr;
    QLineEdit* proxy_pass = nullptr;
    QCheckBox* limit_box = nullptr;
    QSpinBox* down_speed = nullptr;
    QSpinBox* up_speed = nullptr;
    QCheckBox* configure_box = nullptr;

private:
    bool with_last_page_;
};

}  // namespace tarvex

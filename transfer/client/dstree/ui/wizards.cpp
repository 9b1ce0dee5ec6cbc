/*
 * Builds the pages of two Qt wizards and turns what their controls hold into results. Each page
 * creates its controls and stores their pointers in the wizard's public fields, so pages and
 * result getters read the live controls and keep no copy. All pages are constructed in the
 * wizard's constructor, before any getter can run, even when a later page is the start page. On
 * the connection wizard's server page each edit is a round trip: the controls are read into a
 * WizardServer, its rules adjust the other parts, and the result is written back.
 */
#include "transfer/client/dstree/ui/wizards.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/kt_uri.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {
namespace wizards {

// Without word wrap the longest sentence would set the minimum width of the whole wizard.
QLabel* Text(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A check box whose long text wraps with the page instead of widening the wizard: the box
// without text and a word-wrapped label beside it that ticks the box when clicked.
class CheckText : public QLabel {
public:
    CheckText(const QString& text, QCheckBox* box, QWidget* parent)
        : QLabel(text, parent), box_(box) {
        setWordWrap(true);
        setBuddy(box);
    }

protected:
    // click() rather than setChecked(): it acts like a click on the box itself, so clicked and
    // toggled are both emitted and handlers such as the one on the login page run.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (box_->isEnabled()) box_->click();
    }

private:
    // Not owned. WrappedCheck gives box and label the same parent row, so they are destroyed
    // together.
    QCheckBox* box_;
};

// The box and its row (to add to the page's layout; hiding the row hides both).
QCheckBox* WrappedCheck(const QString& text, QWidget* parent, QWidget** row_out) {
    // The caller must put the row, not the returned box, into its layout. `row_out` is written
    // unconditionally and must not be null.
    auto* row = new QWidget(parent);
    auto* box = new QCheckBox(row);
    // The box carries no text of its own, so a screen reader would have nothing to announce
    // without this name.
    box->setAccessibleName(text);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // Top alignment keeps the box beside the first line when the text wraps to several lines; the
    // label's stretch of 1 gives it the remaining width.
    line->addWidget(box, 0, Qt::AlignTop);
    line->addWidget(new CheckText(text, box, row), 1);
    *row_out = row;
    return box;
}

QLineEdit* PortEdit(const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    // The validator restrains typing only: setText() bypasses it, and an emptied field is still
    // possible, so code reading a port can meet an empty string. The length limit, in contrast,
    // also cuts text set by code.
    edit->setValidator(new QIntValidator(0, 65535, edit));
    edit->setMaxLength(5);
    return edit;
}

// The sheet has no caption of its own: its title bar names the page shown.
void TitleFollowsPage(QWizard& wizard) {
    // Connected before the wizard is shown, so the first page sets the title too. The id is -1
    // when there is no current page; page() then returns null and the title stays.
    QObject::connect(&wizard, &QWizard::currentIdChanged, &wizard, [&wizard](int id) {
        if (const QWizardPage* page = wizard.page(id)) wizard.setWindowTitle(page->title());
    });
}

// The pieces of a URI. `has_login` tells a URI that carries a login from one without, which lets
// the login page leave its fields alone in the second case.
struct UriParts {
    KT_String scheme, host, path, port, user, pass;
    bool has_login = false;
};

UriParts Split(const KT_String& uri) {
    UriParts p;
    KT_UriMan::split_uri(uri, p.scheme, p.host, p.path, &p.port, &p.user, &p.pass, &p.has_login);
    return p;
}

}  // namespace wizards

// ---- connection wizard

class WizConnServerPage : public QWizardPage {
public:
    explicit WizConnServerPage(CWizConn& wizard) : wizard_(wizard) {
        setTitle(QStringLiteral("Data source setup: Server Address"));
        auto* column = new QVBoxLayout(this);
        column->addWidget(wizards::Text(
            QStringLiteral("Enter the address of the server. It may start with a protocol "
                           "identifier such as ftp:// or sftp://."),
            this));
        wizard.address = new QLineEdit(this);
        column->addWidget(wizard.address);
        wizard.protocols = new QButtonGroup(this);
        auto* row = new QHBoxLayout();
        // The button's id is the protocol's index, the link between buttons and rules: idClicked
        // and checkedId are turned back with WizardProtocolAt, and ShowServer finds the button by
        // WizardProtocolIndex. Changing the ids here breaks both directions.
        for (int i = 0; i < WizardProtocolCount(); ++i) {
            auto* button = new QRadioButton(
                QString::fromStdU16String(WizardScheme(WizardProtocolAt(i))), this);
            wizard.protocols->addButton(button, i);
            row->addWidget(button);
        }
        // One button is checked from the start, so a protocol is always chosen. This relies on
        // WizardProtocolCount() being at least 1, as button(0) would otherwise be null.
        wizard.protocols->button(0)->setChecked(true);
        column->addLayout(row);
        column->addWidget(wizards::Text(
            QStringLiteral("Enter the port when the server does not use the protocol's default "
                           "port."),
            this));
        wizard.port = wizards::PortEdit(QStringLiteral("21"), this);
        auto* form = new QFormLayout();
        form->addRow(QStringLiteral("Port:"), wizard.port);
        column->addLayout(form);

        // textEdited, like idClicked below, reports only the user's actions, not setText() or
        // setChecked(). The values ShowServer writes back therefore do not count as edits, which
        // would wrongly tell the rules that the user had typed a port or an address.
        connect(wizard.address, &QLineEdit::textEdited, this, [this] {
            WizardServer server = wizard_.Server();
            server.AddressEdited();
            wizard_.ShowServer(server);
        });
        connect(wizard.protocols, &QButtonGroup::idClicked, this, [this](int id) {
            WizardServer server = wizard_.Server();
            server.ProtocolChosen(WizardProtocolAt(id));
            wizard_.ShowServer(server);
        });
        connect(wizard.port, &QLineEdit::textEdited, this, [this] {
            WizardServer server = wizard_.Server();
            server.PortEdited();
            wizard_.ShowServer(server);
        });
        // textChanged also fires for text set by code, so the Next button is checked again when
        // choosing a protocol rewrites the address.
        connect(wizard.address, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    }
    // Next needs a server: an address that holds only a port (":2121") names none.
    bool isComplete() const override {
        // The host comes from the complete URI, not from the raw text. It is the same expression
        // the name page uses for its proposal, so an address that passes here also yields a name
        // there.
        return !wizard_.address->text().trimmed().isEmpty() &&
               !WizardSuggestedName(wizards::Split(wizard_.GetUri(false)).host).empty();
    }

private:
    CWizConn& wizard_;
};

class WizConnLoginPage : public QWizardPage {
public:
    explicit WizConnLoginPage(CWizConn& wizard) : wizard_(wizard) {
        setTitle(QStringLiteral("Data source setup: Login Parameters"));
        wizard.user_edit = new QLineEdit(this);
        wizard.pass_edit = new QLineEdit(this);
        wizard.pass_edit->setEchoMode(QLineEdit::Password);
        wizard.anonymous_box = wizards::WrappedCheck(
            QStringLiteral("Anonymous login (the user \"Anonymous\" will be used in the login "
                           "sequence)."),
            this, &anonymous_row_);
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("User:"), wizard.user_edit);
        form->addRow(QStringLiteral("Password:"), wizard.pass_edit);
        form->addRow(anonymous_row_);
        for (QLineEdit* edit : {wizard.user_edit, wizard.pass_edit})
            connect(edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
        // Ticking the box only disables the fields; their text stays and is back in use after
        // unticking. user() and pass() still return it meanwhile, so a caller has to ask
        // anonymous() first.
        connect(wizard.anonymous_box, &QCheckBox::toggled, this, [this](bool on) {
            wizard_.user_edit->setEnabled(!on);
            wizard_.pass_edit->setEnabled(!on);
            emit completeChanged();
        });
    }
    // Runs each time the page is reached with Next, because the scheme may have changed on the
    // server page since the last visit.
    void initializePage() override {
        const wizards::UriParts uri = wizards::Split(wizard_.GetUri(true));
        const std::optional<WizardProtocol> known = WizardProtocolOf(uri.scheme);
        const bool anonymous = known && WizardOffersAnonymous(*known);
        anonymous_row_->setVisible(anonymous);
        wizard_.anonymous_box->setVisible(anonymous);
        // A tick left from an earlier visit must not survive a change to a scheme without
        // anonymous login, where the hidden box could not be unticked. Clearing it also enables
        // the user and password fields again through the toggled handler.
        if (!anonymous) wizard_.anonymous_box->setChecked(false);
        if (uri.has_login) {
            wizard_.user_edit->setText(ToQString(uri.user));
            wizard_.pass_edit->setText(ToQString(uri.pass));
        }
    }
    bool isComplete() const override {
        // The password is not part of the check, so an empty one does not hold the user here.
        return WizardLoginComplete(wizards::Split(wizard_.GetUri(false)).scheme,
                                   ToKtString(wizard_.user_edit->text()),
                                   wizard_.anonymous_box->isChecked());
    }

private:
    CWizConn& wizard_;
    QWidget* anonymous_row_ = nullptr;
};

class WizConnNamePage : public QWizardPage {
public:
    explicit WizConnNamePage(CWizConn& wizard) : wizard_(wizard) {
        setTitle(QStringLiteral("Data source setup: Name and Description"));
        wizard.name_edit = new QLineEdit(this);
        wizard.description_edit = new QPlainTextEdit(this);
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Name:"), wizard.name_edit);
        form->addRow(QStringLiteral("Description:"), wizard.description_edit);
        connect(wizard.name_edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    }
    void initializePage() override {
        // Only an empty field gets the proposal, so a name the user typed survives going back and
        // forth. An earlier proposal stays for the same reason, even when the host has changed
        // since.
        if (wizard_.name_edit->text().isEmpty())
            wizard_.name_edit->setText(
                ToQString(WizardSuggestedName(wizards::Split(wizard_.GetUri(false)).host)));
    }
    bool isComplete() const override { return !wizard_.name_edit->text().isEmpty(); }

private:
    CWizConn& wizard_;
};

CWizConn::CWizConn(QWidget* parent, int first_page) : QWizard(parent) {
    setObjectName(QStringLiteral("wizConn"));
    setWizardStyle(QWizard::ClassicStyle);
    // The page ids set the order: without a nextId() of its own, a page leads to the next higher
    // id. setPage() hands the page to the wizard, and setStartId() below needs the page to be
    // registered already.
    setPage(kServer, new WizConnServerPage(*this));
    setPage(kLogin, new WizConnLoginPage(*this));
    setPage(kName, new WizConnNamePage(*this));
    auto* end = new QWizardPage(this);
    end->setTitle(QStringLiteral("Data source setup: Completed"));
    QWidget* browse_row = nullptr;
    browse_box = wizards::WrappedCheck(
        QStringLiteral("I want to browse the server content now. Please open the data source "
                       "immediately after closing this wizard."),
        end, &browse_row);
    browse_box->setChecked(true);
    auto* column = new QVBoxLayout(end);
    column->addWidget(browse_row);
    column->addStretch(1);
    setPage(kEnd, end);
    wizards::TitleFollowsPage(*this);
    setStartId(first_page);
}

WizardServer CWizConn::Server() const {
    WizardServer server;
    server.address = ToKtString(address->text());
    // checkedId() is -1 when no button is checked; that falls back to the first protocol instead
    // of a negative index.
    server.protocol = WizardProtocolAt(std::max(0, protocols->checkedId()));
    server.port = ToKtString(port->text());
    return server;
}

// Writes a server back into the controls. `filling_` stops a nested call, should one of the
// changes made here lead to another.
void CWizConn::ShowServer(const WizardServer& server) {
    if (filling_) return;
    filling_ = true;
    // setText() moves the cursor to the end, so text that already matches is left alone. Otherwise
    // typing in the middle of an address would throw the cursor out after each key.
    if (address->text() != ToQString(server.address)) address->setText(ToQString(server.address));
    if (QAbstractButton* button = protocols->button(WizardProtocolIndex(server.protocol)))
        button->setChecked(true);
    if (port->text() != ToQString(server.port)) port->setText(ToQString(server.port));
    filling_ = false;
}

// Built anew from the controls at each call, so it follows every edit. The pages ask without the
// login when they need just scheme or host.
KT_String CWizConn::GetUri(bool with_login) const {
    return Server().Uri(with_login);
}
KT_String CWizConn::user() const {
    return ToKtString(user_edit->text());
}
KT_String CWizConn::pass() const {
    return ToKtString(pass_edit->text());
}
bool CWizConn::anonymous() const {
    return anonymous_box->isChecked();
}
KT_String CWizConn::name() const {
    return ToKtString(name_edit->text());
}
KT_String CWizConn::description() const {
    return ToKtString(description_edit->toPlainText());
}
bool CWizConn::browse_now() const {
    return browse_box->isChecked();
}

// ---- network setup wizard

namespace wizards {

class NetMainPage : public QWizardPage {
public:
    explicit NetMainPage(CWizNet& wizard) : wizard_(wizard) {
        setTitle(QStringLiteral("Network setup: Connection Type"));
        // The two radio buttons share the page as parent, which makes them exclusive without a
        // button group. The CWizNet constructor checks one of them.
        wizard.direct = new QRadioButton(QStringLiteral("Direct connection"), this);
        wizard.use_proxy = new QRadioButton(QStringLiteral("Use proxy server"), this);
        auto* column = new QVBoxLayout(this);
        column->addWidget(Text(QStringLiteral("How does this computer reach the Internet?"), this));
        column->addWidget(wizard.direct);
        column->addWidget(wizard.use_proxy);
    }
    // Going back follows the pages actually visited, so this one choice also keeps the proxy pages
    // out of the way back from the bandwidth page.
    int nextId() const override {
        return wizard_.use_proxy->isChecked() ? CWizNet::kProxy : CWizNet::kBandwidth;
    }

private:
    CWizNet& wizard_;
};

class NetProxyPage : public QWizardPage {
public:
    explicit NetProxyPage(CWizNet& wizard) : wizard_(wizard) {
        setTitle(QStringLiteral("Network setup: Proxy Server Address"));
        wizard.proxy_address = new QLineEdit(this);
        wizard.proxy_kind = new QComboBox(this);
        // The order must match the values of ProxyKind: the index is cast to it here and in
        // Result(), and the constructor casts the other way.
        wizard.proxy_kind->addItems(
            {QStringLiteral("HTTP"), QStringLiteral("SOCKS4"), QStringLiteral("SOCKS5")});
        wizard.proxy_port = PortEdit(QStringLiteral("8080"), this);
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Address:"), wizard.proxy_address);
        form->addRow(QStringLiteral("Protocol:"), wizard.proxy_kind);
        form->addRow(QStringLiteral("Port:"), wizard.proxy_port);
        // activated fires for the user's choice only, so preselecting the system's proxy kind does
        // not touch the port. It also fires when the same entry is chosen again, which puts the
        // default port back over a typed one.
        connect(wizard.proxy_kind, &QComboBox::activated, this, [this](int index) {
            wizard_.proxy_port->setText(
                QString::fromUtf16(ProxyDefaultPort(static_cast<ProxyKind>(index))));
        });
        for (QLineEdit* edit : {wizard.proxy_address, wizard.proxy_port})
            connect(edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    }
    bool isComplete() const override { return !wizard_.proxy_address->text().isEmpty(); }

private:
    CWizNet& wizard_;
};

class NetLoginPage : public QWizardPage {
public:
    explicit NetLoginPage(CWizNet& wizard) : wizard_(wizard) {
        setTitle(QStringLiteral("Network setup: Proxy Server Login"));
        wizard.proxy_user = new QLineEdit(this);
        wizard.proxy_pass = new QLineEdit(this);
        wizard.proxy_pass->setEchoMode(QLineEdit::Password);
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("User:"), wizard.proxy_user);
        form->addRow(QStringLiteral("Password:"), wizard.proxy_pass);
        for (QLineEdit* edit : {wizard.proxy_user, wizard.proxy_pass})
            connect(edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    }
    bool isComplete() const override {
        // ProxyLoginComplete judges the two fields as a pair, so a change in either one triggers
        // the check again.
        return ProxyLoginComplete(ToKtString(wizard_.proxy_user->text()),
                                  ToKtString(wizard_.proxy_pass->text()));
    }

private:
    CWizNet& wizard_;
};

class NetBandwidthPage : public QWizardPage {
public:
    explicit NetBandwidthPage(CWizNet& wizard) : wizard_(wizard) {
        setTitle(QStringLiteral("Network setup: Bandwidth Throttle"));
        wizard.limit_box =
            new QCheckBox(QStringLiteral("Yes, I want to limit the transfer speed:"), this);
        wizard.down_speed = new QSpinBox(this);
        wizard.up_speed = new QSpinBox(this);
        // Disabled to match the unticked box, since toggled is not emitted for the initial state.
        // The range makes the spin boxes clamp larger input to kMaxSpeedKBps.
        for (QSpinBox* speed : {wizard.down_speed, wizard.up_speed}) {
            speed->setRange(0, static_cast<int>(kMaxSpeedKBps));
            speed->setEnabled(false);
        }
        auto* form = new QFormLayout(this);
        form->addRow(wizard.limit_box);
        form->addRow(QStringLiteral("Download (KB/s):"), wizard.down_speed);
        form->addRow(QStringLiteral("Upload (KB/s):"), wizard.up_speed);
        connect(wizard.limit_box, &QCheckBox::toggled, this, [this](bool on) {
            wizard_.down_speed->setEnabled(on);
            wizard_.up_speed->setEnabled(on);
        });
    }
    // -1 makes this the final page, with Finish in place of Next; kEnd is registered only when the
    // wizard was built with its last page.
    int nextId() const override { return wizard_.with_last_page() ? CWizNet::kEnd : -1; }

private:
    CWizNet& wizard_;
};

}  // namespace wizards

CWizNet::CWizNet(QWidget* parent, bool with_last_page, int first_page, const SystemProxy& system)
    : QWizard(parent), with_last_page_(with_last_page) {
    setObjectName(QStringLiteral("wizNet"));
    setWizardStyle(QWizard::ClassicStyle);
    setPage(kMain, new wizards::NetMainPage(*this));
    setPage(kProxy, new wizards::NetProxyPage(*this));
    setPage(kProxyLogin, new wizards::NetLoginPage(*this));
    setPage(kBandwidth, new wizards::NetBandwidthPage(*this));
    // Without the last page `configure_box` stays null, which Result() has to allow for.
    if (with_last_page) {
        auto* end = new QWizardPage(this);
        end->setTitle(QStringLiteral("Network setup: Completed"));
        configure_box =
            new QCheckBox(QStringLiteral("Yes, I want to configure a data source now."), end);
        configure_box->setChecked(true);
        auto* column = new QVBoxLayout(end);
        column->addWidget(wizards::Text(
            QStringLiteral("Servers you connect to, and this computer itself, are data sources. "
                           "The next step sets up a data source for a server."),
            end));
        column->addWidget(configure_box);
        setPage(kEnd, end);
    }
    // The proposal of the system's settings.
    (system.use_proxy ? use_proxy : direct)->setChecked(true);
    // With no system proxy the page keeps its own start values: HTTP, port 8080 and an empty
    // address.
    if (system.use_proxy) {
        proxy_kind->setCurrentIndex(static_cast<int>(system.kind));
        proxy_address->setText(ToQString(system.address));
        proxy_port->setText(ToQString(system.port));
    }
    // Filled in for a direct connection too, so the login is there if the user switches to a
    // proxy.
    proxy_user->setText(ToQString(system.user));
    proxy_pass->setText(ToQString(system.pass));
    wizards::TitleFollowsPage(*this);
    setStartId(first_page);
}

// The proxy fields are copied whatever the connection type, so the caller must look at `use_proxy`
// before using them.
NetSetup CWizNet::Result() const {
    NetSetup result;
    result.use_proxy = use_proxy->isChecked();
    result.kind = static_cast<ProxyKind>(proxy_kind->currentIndex());
    result.address = ToKtString(proxy_address->text()).trim();
    result.port = ToKtString(proxy_port->text()).trim();
    result.user = ToKtString(proxy_user->text()).trim();
    // Not trimmed like the other fields, since spaces can belong to a password.
    result.pass = ToKtString(proxy_pass->text());
    result.limit = limit_box->isChecked();
    // A speed left in a disabled field is not reported: with 200 entered and the box unticked
    // again, the result is 0.
    result.down_kbps = result.limit ? static_cast<std::uint32_t>(down_speed->value()) : 0;
    result.up_kbps = result.limit ? static_cast<std::uint32_t>(up_speed->value()) : 0;
    result.configure_ds = configure_box && configure_box->isChecked();
    return result;
}

}  // namespace tarvex

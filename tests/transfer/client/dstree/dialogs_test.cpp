// Quick connect, the import dialog and the two wizards, off screen.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <vector>

#include "ds_rig.h"
#include "model/kt_ds_groups.h"
#include "model/kt_fman_opts.h"
#include "model/kt_proxy_opts.h"
#include "model/kt_trans_opts.h"
#include "transfer/client/dstree/ui/dlg_import.h"
#include "transfer/client/dstree/ui/dlg_quick_conn.h"
#include "transfer/client/dstree/ui/ds_actions.h"
#include "transfer/client/dstree/ui/wizards.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace dialogs_test {

using ds_rig::DsRig;
using ds_rig::SpinUntil;
using ds_rig::U8;
using tarvex::CDlgImport;
using tarvex::CDlgQuickConn;
using tarvex::CWizConn;
using tarvex::CWizNet;
using tarvex::ToQString;

// ---- quick connect

class QuickConnDialog : public DsRig {
protected:
    // Builds the dialog with its error reporter redirected, so a refusal is recorded as text in
    // errors_. Dialogs made in the same test share that list, so the counts checked below run over
    // all of them.
    std::unique_ptr<CDlgQuickConn> Make() {
        auto dialog = std::make_unique<CDlgQuickConn>();
        dialog->report_error = [this](const QString& text) { errors_.push_back(text); };
        return dialog;
    }
    // Clears the field, then sends real key events. QLineEdit emits textEdited for typed keys but
    // not for setText(), so this drives the dialog as a user's typing would.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Hides the DsRig member of the same name. The field errors that DsRig collects still go into
    // its own list, so the sizes checked here count just what report_error received.
    std::vector<QString> errors_;
};

TEST_F(QuickConnDialog, AnonymousFtpGoesUncheckingAnonymousNeedsAUser) {
    auto dialog = Make();
    dialog->address_box()->setEditText(QStringLiteral("ftp.example.org"));
    EXPECT_TRUE(dialog->anonymous_box()->isChecked());
    EXPECT_FALSE(dialog->user_edit()->isEnabled());
    // Anonymous is ticked from the start, so an address alone is enough to connect.
    EXPECT_TRUE(dialog->Connect());
    EXPECT_EQ(ToQString(dialog->server()), QStringLiteral("ftp.example.org"));

    auto second = Make();
    second->address_box()->setEditText(QStringLiteral("other.example.org"));
    second->anonymous_box()->click();
    EXPECT_TRUE(second->user_edit()->isEnabled());
    EXPECT_FALSE(second->Connect());
    // The first dialog connected without a message, so the single entry comes from the second one,
    // whose user field was enabled but left empty.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Missing login parameter(s)."));
}

TEST_F(QuickConnDialog, HttpWithAPasswordAndNoUserIsRefused) {
    auto dialog = Make();
    dialog->address_box()->setEditText(QStringLiteral("http://web.example.org"));
    // HTTP knows no anonymous login: the box goes and the flag is cleared.
    EXPECT_FALSE(dialog->anonymous_box()->isChecked());
    EXPECT_TRUE(dialog->anonymous_box()->isHidden());
    // A password without a user is what gets refused here. Once the password is cleared below, the
    // same address with neither user nor password connects.
    dialog->pass_edit()->setText(QStringLiteral("secret"));
    EXPECT_FALSE(dialog->Connect());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Missing login parameter(s)."));
    dialog->pass_edit()->clear();
    EXPECT_TRUE(dialog->Connect());
}

TEST_F(QuickConnDialog, WithoutAUserTheDialogAnswersItself) {
    auto dialog = Make();
    dialog->address_box()->setEditText(QStringLiteral("ftp.example.org"));
    // DsRig::SetUp turned interactive mode off, so exec() comes back by itself with the outcome of
    // Connect. With interaction on it would wait for input that the test never gives.
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(U8(dialog->server()), "ftp.example.org");
    // A refused Connect ends the dialog cancelled: nobody could correct it.
    auto empty = Make();
    EXPECT_EQ(empty->exec(), QDialog::Rejected);
    // The accepted dialog reported nothing, so the one message belongs to the dialog with the
    // empty address.
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(QuickConnDialog, AnEmptyAddressIsRefused) {
    auto dialog = Make();
    // Blanks do not count as an address: three spaces are refused with the message for an invalid
    // server.
    dialog->address_box()->setEditText(QStringLiteral("   "));
    EXPECT_FALSE(dialog->Connect());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Invalid server address specified."));
}

TEST_F(QuickConnDialog, ALoginInTheAddressFillsTheFieldsAndFollowsThem) {
    auto dialog = Make();
    // Address and fields are tied in both directions. Setting the address splits the login into
    // the fields, and typing in a field then rewrites the login part of the address.
    dialog->address_box()->setEditText(QStringLiteral("ftp://bob:pw@files.example.org"));
    EXPECT_FALSE(dialog->anonymous_box()->isChecked());
    EXPECT_EQ(dialog->user_edit()->text(), QStringLiteral("bob"));
    EXPECT_EQ(dialog->pass_edit()->text(), QStringLiteral("pw"));
    // Changing the user leaves the password part alone: bob:pw@ becomes alice:pw@, and typing the
    // new password afterwards gives alice:new@.
    Type(dialog->user_edit(), QStringLiteral("alice"));
    EXPECT_TRUE(dialog->address_box()->currentText().contains(QStringLiteral("alice:pw@")))
        << dialog->address_box()->currentText().toStdString();
    Type(dialog->pass_edit(), QStringLiteral("new"));
    EXPECT_TRUE(dialog->address_box()->currentText().contains(QStringLiteral("alice:new@")))
        << dialog->address_box()->currentText().toStdString();
    // An address without a password keeps it out of the address.
    dialog->address_box()->setEditText(QStringLiteral("ftp://carol@files.example.org"));
    // Here the address carries a user but no password, so the typed password stays in its field
    // and must not show up in the address text.
    Type(dialog->pass_edit(), QStringLiteral("secret"));
    EXPECT_FALSE(dialog->address_box()->currentText().contains(QStringLiteral("secret")));
}

TEST_F(QuickConnDialog, TheHistoryComesBackWithItsLogins) {
    {
        auto dialog = Make();
        dialog->address_box()->setEditText(QStringLiteral("sftp://ssh.example.org"));
        dialog->user_edit()->setText(QStringLiteral("ops"));
        dialog->pass_edit()->setText(QStringLiteral("hunter2"));
        dialog->temporary_box()->setChecked(true);
        // A successful Connect is what stores the entry, so the registry value read below exists
        // once this call has returned true.
        ASSERT_TRUE(dialog->Connect());
    }
    const std::optional<platform::RegValue> stored = platform::Registry::read(
        platform::Hive::CurrentUser, tarvex::kProfileUiKey, "QuickConnList");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, platform::RegType::Binary);
    // Looks for "hunt", the start of the password, as little-endian UTF-16. The explicit length of
    // 8 is needed because a std::string built from the bare literal would end at the first zero
    // byte and hold just "h".
    EXPECT_EQ(stored->data.find(std::string("h\0u\0n\0t\0", 8)), std::string::npos);
    {
        // Chosen again: its login and flags come back.
        auto dialog = Make();
        // A fresh dialog loads its list from the registry, so this also shows that the stored
        // value can be read back.
        ASSERT_EQ(dialog->address_box()->count(), 1);
        dialog->address_box()->setEditText(dialog->address_box()->itemText(0));
        EXPECT_EQ(dialog->user_edit()->text(), QStringLiteral("ops"));
        EXPECT_EQ(dialog->pass_edit()->text(), QStringLiteral("hunter2"));
        EXPECT_TRUE(dialog->temporary_box()->isChecked());
        // The same address in other case and with blanks leaves one entry with the newer login.
        dialog->address_box()->setEditText(QStringLiteral(" SFTP://SSH.example.org "));
        dialog->user_edit()->setText(QStringLiteral("root"));
        dialog->pass_edit()->setText(QStringLiteral("toor"));
        ASSERT_TRUE(dialog->Connect());
        // The address differs from the stored one in case and surrounding blanks, yet it replaces
        // that entry: the list keeps one item, and its user changes from ops to root.
        ASSERT_EQ(dialog->history().items().size(), 1u);
        EXPECT_EQ(U8(dialog->history().items()[0].user), "root");
    }
    // A third dialog reads the store again, which shows that the replaced login was written out
    // and did not just change in the second dialog's memory.
    auto dialog = Make();
    ASSERT_EQ(dialog->address_box()->count(), 1);
    dialog->address_box()->setEditText(dialog->address_box()->itemText(0));
    EXPECT_EQ(dialog->user_edit()->text(), QStringLiteral("root"));
    EXPECT_EQ(dialog->pass_edit()->text(), QStringLiteral("toor"));
}

TEST_F(QuickConnDialog, ATenKilobyteHistoryLoadsFromTheStore) {
    tarvex::QuickConnHistory history;
    // The two letters keep the 50 addresses distinct, as equal ones would merge into one entry.
    // The first letter cycles through the alphabet and the second counts the rounds: i = 0 gives
    // "aa", 26 gives "ab" and 49 gives "xb".
    for (int i = 0; i < 50; ++i) {
        tarvex::QuickConnItem item;
        item.address = KT_String(std::u16string_view(
            u"ftp://a-rather-long-host-name-for-the-history-" +
            std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
            std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u".example.org/pub"));
        item.user = KT_String(u"someone");
        item.pass = KT_String(u"a password of some length");
        item.last_use = KT_Time(1000 + i);
        history.Add(item);
    }
    const std::string bytes = *history.Save();
    // Guards the premise of the test: with shorter entries the saved value could fall below 10240
    // bytes, and loading it would no longer prove anything about a history of that size.
    ASSERT_GE(bytes.size(), 10u * 1024u);
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                          "QuickConnList", platform::RegValue::binary(bytes)));
    auto dialog = Make();
    EXPECT_EQ(dialog->address_box()->count(), 50);
    EXPECT_EQ(dialog->history().items().size(), 50u);
    // The list is alphabetical; each entry's data is its place in the history.
    const int last = dialog->address_box()->count() - 1;
    EXPECT_LT(dialog->address_box()->itemText(0).compare(dialog->address_box()->itemText(last)), 0);
    // Sorting the box breaks the link between a row and its position in items(). The item data
    // keeps that link, so a row has to be turned into a history index through itemData() and not
    // used as one directly.
    const int index = dialog->address_box()->itemData(0).toInt();
    EXPECT_EQ(ToQString(dialog->history().items()[static_cast<std::size_t>(index)].address),
              dialog->address_box()->itemText(0));
}

TEST_F(QuickConnDialog, ADamagedHistoryStartsEmpty) {
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                          "QuickConnList", platform::RegValue::binary("\x05")));
    // A single stray byte is no history the dialog can load. It still opens, with both the box and
    // the list behind it empty.
    auto dialog = Make();
    EXPECT_EQ(dialog->address_box()->count(), 0);
    EXPECT_TRUE(dialog->history().items().empty());
}

TEST_F(QuickConnDialog, TheTemporaryBoxStartsFromTheSetting) {
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, tarvex::kProfileUiKey,
                                          "QuickConnTmp", platform::RegValue::dword(1)));
    // The temporary dialog lives until the end of this full expression, so the box it owns is
    // still there when isChecked() is called.
    EXPECT_TRUE(Make()->temporary_box()->isChecked());
}

// ---- import

class ImportDialog : public DsRig {
protected:
    // DsRig::SetUp turns interaction off, so it has to run first. Without a user the import dialog
    // closes itself once the import is done, and the tests could no longer look at its log and
    // buttons.
    void SetUp() override {
        DsRig::SetUp();
        KT_Informer::set_interactive(true);
    }
    static KT_String Fixture(const char* name) {
        return ds_rig::Ku(std::string(DSTREE_DATA_DIR) + "/" + name);
    }
    // Shows the dialog and waits for the import it starts by itself.
    void RunShown(CDlgImport& dialog) {
        // Must be set before show(), since the shown dialog starts the import on its own and may
        // report a failure at once. A failed ASSERT here leaves just this helper; the calling test
        // goes on.
        dialog.report_error = [this](const QString& text) { errors_.push_back(text); };
        dialog.show();
        ASSERT_TRUE(SpinUntil([&] { return dialog.finished(); }));
    }
    // Searches the direct children of the protocol's group and returns the first folder of that
    // name, or null. Deeper levels are not searched.
    KT_DsTreeNode* Folder(KT_DS_NODE_TYPE kind, const char16_t* name) {
        for (const auto& child : Group(kind)->list())
            if (child->name() == KT_String(name)) return child.get();
        return nullptr;
    }
    // Sorted, so the expected lists do not depend on the order in the tree. A null folder gives an
    // empty list, which lets callers pass the result of Folder() unchecked and get a failed
    // comparison instead of a crash.
    static QStringList Names(const KT_DsTreeNode* folder) {
        QStringList names;
        if (folder)
            for (const auto& child : folder->list()) names << ToQString(child->name());
        names.sort();
        return names;
    }
    static void ExpectStartedAndReady(const CDlgImport& dialog) {
        // Empty parts are dropped because a newline at the end of the log would otherwise make
        // last() an empty string instead of the closing line.
        const QStringList lines = dialog.log_text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // With a single line first() and last() would be the same entry, so at least two are
        // needed before both are compared.
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.first(), QStringLiteral("Import started."));
        EXPECT_EQ(lines.last(), QStringLiteral("Ready."));
        EXPECT_TRUE(dialog.close_button()->isVisible());
        EXPECT_EQ(dialog.progress()->value(), 100);
    }
    // Hides the DsRig list of the same name and holds just what the import dialog reports.
    std::vector<QString> errors_;
};

TEST_F(ImportDialog, WsFtpSitesAreAdded) {
    CDlgImport* dialog = new CDlgImport(Tree(), Fixture("sites-wsftp.ini"), KT_IMPORT_WSFTP);
    QPointer<CDlgImport> alive(dialog);
    RunShown(*dialog);
    ExpectStartedAndReady(*dialog);
    EXPECT_TRUE(errors_.empty());
    // One input file can feed several protocol groups. Each group concerned gets its own folder of
    // the same name, here SFTP with one site and FTP with the other.
    EXPECT_EQ(Names(Folder(KT_DS_NODE_SFTP, u"=> Imported from WS_FTP")),
              QStringList{QStringLiteral("Build server")});
    EXPECT_EQ(Names(Folder(KT_DS_NODE_FTP, u"=> Imported from WS_FTP")),
              QStringList{QStringLiteral("Releases")});
    EXPECT_TRUE(dialog->log_text().contains(
        QStringLiteral("The data source \"Build server\" has been created.")));
    // Close ends the dialog and deletes it.
    dialog->close_button()->click();
    EXPECT_TRUE(SpinUntil([&] { return alive.isNull(); }));
}

TEST_F(ImportDialog, CuteFtpSitesAreAdded) {
    auto* dialog = new CDlgImport(Tree(), Fixture("sites-cuteftp.txt"), KT_IMPORT_CUTEFTP);
    RunShown(*dialog);
    ExpectStartedAndReady(*dialog);
    EXPECT_EQ(Names(Folder(KT_DS_NODE_HTTP, u"=> Imported from CuteFTP")),
              QStringList{QStringLiteral("Intranet")});
    EXPECT_EQ(Names(Folder(KT_DS_NODE_FTP, u"=> Imported from CuteFTP")),
              QStringList{QStringLiteral("Uploads")});
    dialog->close();
}

TEST_F(ImportDialog, FtpVoyagerSitesAreAdded) {
    auto* dialog = new CDlgImport(Tree(), Fixture("sites-voyager.csv"), KT_IMPORT_FTPVGR);
    RunShown(*dialog);
    ExpectStartedAndReady(*dialog);
    // Folders in the imported file are kept as nested folders: below the import folder comes Web,
    // below that one more folder, and in it the data source Assets.
    KT_DsTreeNode* ftp = Folder(KT_DS_NODE_FTP, u"=> Imported from FTP Voyager");
    ASSERT_NE(ftp, nullptr);
    KT_DsTreeNode* web = nullptr;
    for (const auto& child : ftp->list())
        if (child->name() == KT_String(u"Web")) web = child.get();
    ASSERT_NE(web, nullptr);
    // Needed before list()[0] is read below, which would be out of bounds if Web had come in
    // empty.
    ASSERT_EQ(web->list().size(), 1u);
    EXPECT_EQ(Names(web->list()[0].get()), QStringList{QStringLiteral("Assets")});
    EXPECT_EQ(Names(Folder(KT_DS_NODE_SFTP, u"=> Imported from FTP Voyager")),
              QStringList{QStringLiteral("Keyvault")});
    dialog->close();
}

TEST_F(ImportDialog, AFileThatCannotBeOpenedReportsTheFailure) {
    auto* dialog = new CDlgImport(Tree(), Fixture("no-such-file.ini"), KT_IMPORT_WSFTP);
    RunShown(*dialog);
    // The failure comes before the first log line, so not even "Import started." is written. The
    // error goes through report_error instead.
    EXPECT_TRUE(dialog->log_text().isEmpty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Unable to load data sources."));
    EXPECT_TRUE(dialog->close_button()->isVisible());
    // The import ran once, however often the dialog paints.
    dialog->repaint();
    QCoreApplication::processEvents();
    // A second run is refused with false and reports nothing, so the error count stays at one.
    EXPECT_FALSE(dialog->RunImport());
    EXPECT_EQ(errors_.size(), 1u);
    dialog->close();
}

TEST_F(ImportDialog, WithoutAUserTheDialogClosesItselfAfterTheImport) {
    // Undoes what this fixture's SetUp switched on. It has to happen before the dialog is shown,
    // because showing it starts the import.
    KT_Informer::set_interactive(false);
    auto* dialog = new CDlgImport(Tree(), Fixture("sites-cuteftp.txt"), KT_IMPORT_CUTEFTP);
    QPointer<CDlgImport> alive(dialog);
    dialog->show();
    // RunShown() does not fit here: it polls finished() on a dialog that deletes itself in the
    // meantime. The QPointer turns null on deletion and can be asked at any time.
    EXPECT_TRUE(SpinUntil([&] { return alive.isNull(); }));
    EXPECT_NE(Folder(KT_DS_NODE_HTTP, u"=> Imported from CuteFTP"), nullptr);
}

// ---- wizards

class Wizards : public DsRig {};

TEST_F(Wizards, ConnectionWizardWalksToAnFtpDataSource) {
    CWizConn wizard;
    wizard.show();
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
    // Typing a scheme selects the matching protocol button and fills in that protocol's port.
    QTest::keyClicks(wizard.address, QStringLiteral("sftp://files.example.org"));
    EXPECT_EQ(wizard.protocols->checkedId(),
              tarvex::WizardProtocolIndex(*tarvex::WizardProtocolOf(KT_String(u"SFTP"))));
    EXPECT_EQ(wizard.port->text(), QStringLiteral("22"));
    // FTP chosen: the scheme is rewritten, the port follows.
    wizard.protocols->button(0)->click();
    EXPECT_EQ(wizard.address->text(), QStringLiteral("ftp://files.example.org"));
    EXPECT_EQ(wizard.port->text(), QStringLiteral("21"));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CWizConn::kLogin);
    EXPECT_FALSE(wizard.anonymous_box->isHidden());
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());  // FTP needs a user
    wizard.anonymous_box->click();
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CWizConn::kName);
    // The name proposed is the host taken from the address, without the scheme. It may be changed
    // but not left empty, as the disabled Next button shows below.
    EXPECT_EQ(wizard.name_edit->text(), QStringLiteral("files.example.org"));
    wizard.name_edit->clear();
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
    wizard.name_edit->setText(QStringLiteral("Files"));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CWizConn::kEnd);
    EXPECT_TRUE(wizard.browse_now());
    // The port field holds 21, the usual one for FTP, and it is left out of the URI. A different
    // port is written, as the HTTP test below shows with 8080.
    EXPECT_EQ(U8(wizard.GetUri(false)), "ftp://files.example.org");
    EXPECT_TRUE(wizard.anonymous());
}

// An address that holds only a port names no server: the server page does not go on. A host with
// a port is offered as the name without the port.
TEST_F(Wizards, AnAddressWithAPortAloneDoesNotGoOnAndAHostIsOfferedAsTheName) {
    const struct {
        QString address;
        bool goes_on;
        QString name;
    } cases[] = {
        {QStringLiteral(":2121"), false, QString()},
        {QStringLiteral("2121"), false, QString()},
        {QStringLiteral("ftp://:2121"), false, QString()},
        {QStringLiteral("   "), false, QString()},
        {QStringLiteral("files.example.org:2121"), true, QStringLiteral("files.example.org")},
        {QStringLiteral("10.0.0.7"), true, QStringLiteral("10.0.0.7")},
    };
    for (const auto& c : cases) {
        // A new wizard for each case, so that no protocol, port or text from the previous address
        // carries over.
        CWizConn wizard;
        wizard.show();
        QTest::keyClicks(wizard.address, c.address);
        EXPECT_EQ(wizard.button(QWizard::NextButton)->isEnabled(), c.goes_on)
            << c.address.toStdString();
        if (!c.goes_on) continue;
        wizard.next();
        ASSERT_EQ(wizard.currentId(), CWizConn::kLogin) << c.address.toStdString();
        // Ticking anonymous spares the test a user name on the way to the name page.
        wizard.anonymous_box->click();
        wizard.next();
        ASSERT_EQ(wizard.currentId(), CWizConn::kName) << c.address.toStdString();
        EXPECT_EQ(wizard.name_edit->text(), c.name) << c.address.toStdString();
    }
}

TEST_F(Wizards, AnHttpDataSourceNeedsNoUserAndKeepsItsPort) {
    CWizConn wizard;
    wizard.show();
    wizard.protocols
        ->button(tarvex::WizardProtocolIndex(*tarvex::WizardProtocolOf(KT_String(u"HTTP"))))
        ->click();
    QTest::keyClicks(wizard.address, QStringLiteral("web.example.org"));
    // Set last on purpose: choosing a protocol also sets the port, as 22 turning into 21 in the
    // first wizard test shows, and would overwrite a port entered earlier.
    wizard.port->setText(QStringLiteral("8080"));
    wizard.next();
    EXPECT_TRUE(wizard.anonymous_box->isHidden());
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
    EXPECT_EQ(U8(wizard.GetUri(false)), "http://web.example.org:8080");
}

TEST_F(Wizards, NetworkWizardProposesTheSystemProxyAndSkipsItWhenDirect) {
    // The proxy settings are handed to the wizard as a value, so the test does not depend on what
    // is configured on the machine it runs on.
    tarvex::SystemProxy system;
    system.use_proxy = true;
    system.address = KT_String(u"proxy.lan");
    system.port = KT_String(u"3128");
    CWizNet wizard(nullptr, true, CWizNet::kMain, system);
    wizard.show();
    EXPECT_TRUE(wizard.use_proxy->isChecked());
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CWizNet::kProxy);
    EXPECT_EQ(wizard.proxy_address->text(), QStringLiteral("proxy.lan"));
    EXPECT_EQ(wizard.proxy_port->text(), QStringLiteral("3128"));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CWizNet::kProxyLogin);
    wizard.proxy_pass->setText(QStringLiteral("pw"));
    // A password without a user blocks the page; entering the user below completes the login.
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
    wizard.proxy_user->setText(QStringLiteral("me"));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CWizNet::kBandwidth);
    // The speed fields stay disabled until the limit box is ticked, so the click has to come
    // before the values.
    EXPECT_FALSE(wizard.down_speed->isEnabled());
    wizard.limit_box->click();
    wizard.down_speed->setValue(99999);  // held to the options' range
    wizard.up_speed->setValue(64);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CWizNet::kEnd);
    const tarvex::NetSetup result = wizard.Result();
    EXPECT_TRUE(result.use_proxy);
    EXPECT_EQ(result.down_kbps, tarvex::kMaxSpeedKBps);
    EXPECT_EQ(result.up_kbps, 64u);
    EXPECT_EQ(U8(result.user), "me");
    EXPECT_TRUE(result.configure_ds);

    // Without a system proxy the direct choice is preselected, and Next jumps from the main page
    // over both proxy pages to the bandwidth page.
    CWizNet direct(nullptr, false, CWizNet::kMain, tarvex::SystemProxy{});
    direct.show();
    EXPECT_TRUE(direct.direct->isChecked());
    direct.next();
    EXPECT_EQ(direct.currentId(), CWizNet::kBandwidth);
    // With false as the second argument the bandwidth page is the last one and shows Finish. The
    // wizard above was made with true and went on to kEnd from there.
    EXPECT_TRUE(direct.button(QWizard::FinishButton)->isVisible());
    direct.back();
    EXPECT_EQ(direct.currentId(), CWizNet::kMain);
    EXPECT_FALSE(direct.Result().use_proxy);
    // The limit box was never ticked, so the result carries 0, which stands for no limit.
    EXPECT_EQ(direct.Result().down_kbps, 0u);
}

// ---- the actions behind the dialogs

class DsActions : public DsRig {};

TEST_F(DsActions, AnAddressFindsItsDataSourceOrMakesOne) {
    tarvex::DsAddressRequest quick;
    // An address without a scheme becomes an FTP data source. No name was given either, so the
    // server text including its port serves as the name.
    quick.uri = KT_String(u"files.example.org:2121");
    quick.anonymous = true;
    quick.temporary = true;
    KT_DsTreeNode* made = tarvex::FindOrCreateDs(*tvx_, quick);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), KT_DS_NODE_FTP);
    EXPECT_EQ(U8(made->srv()), "files.example.org:2121");
    EXPECT_EQ(U8(made->name()), "files.example.org:2121");
    EXPECT_TRUE(made->opts()->temporary());
    KT_DsTreePath path;
    // A path can be found only for a node that hangs in the tree, so this shows that the new data
    // source was really inserted.
    ASSERT_TRUE(Tree().path_of(made, path));
    // The same address again: the same data source, nothing new.
    EXPECT_EQ(tarvex::FindOrCreateDs(*tvx_, quick), made);

    tarvex::DsAddressRequest wizard;
    wizard.uri = KT_String(u"sftp://ssh.example.org");
    wizard.user = KT_String(u"ops");
    wizard.pass = KT_String(u"pw");
    wizard.name = KT_String(u"Build box");
    wizard.comment = KT_String(u"The nightly builds");
    KT_DsTreeNode* sftp = tarvex::FindOrCreateDs(*tvx_, wizard);
    ASSERT_NE(sftp, nullptr);
    EXPECT_EQ(sftp->type(), KT_DS_NODE_SFTP);
    EXPECT_EQ(U8(sftp->name()), "Build box");
    EXPECT_EQ(U8(sftp->comment()), "The nightly builds");
    EXPECT_EQ(U8(sftp->usr()), "ops");
    EXPECT_FALSE(sftp->opts()->temporary());

    tarvex::DsAddressRequest odd;
    // Two ways to get null: a scheme that matches no data source type, and a known scheme with no
    // host behind it.
    odd.uri = KT_String(u"gopher://old.example.org");
    EXPECT_EQ(tarvex::FindOrCreateDs(*tvx_, odd), nullptr);
    odd.uri = KT_String(u"ftp://");
    EXPECT_EQ(tarvex::FindOrCreateDs(*tvx_, odd), nullptr);
}

TEST_F(DsActions, ATypedPasswordIsUsedAndTheStoredOneStays) {
    tarvex::DsAddressRequest stored;
    stored.uri = KT_String(u"ftp://files.example.org");
    stored.user = KT_String(u"ops");
    stored.pass = KT_String(u"stored");
    KT_DsTreeNode* kept = tarvex::FindOrCreateDs(*tvx_, stored);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->params(), nullptr);
    // The same login again, or the user without a password: the stored data source.
    EXPECT_EQ(tarvex::FindOrCreateDs(*tvx_, stored), kept);
    // An empty password means that none was typed, so it does not count as a mismatch and the
    // stored data source is returned.
    tarvex::DsAddressRequest no_pass = stored;
    no_pass.pass = KT_String();
    EXPECT_EQ(tarvex::FindOrCreateDs(*tvx_, no_pass), kept);

    tarvex::DsAddressRequest typed = stored;
    // A different password for the same server and user must not overwrite the stored one. The
    // call returns a separate data source holding the typed password.
    typed.pass = KT_String(u"typed");
    KT_DsTreeNode* used = tarvex::FindOrCreateDs(*tvx_, typed);
    ASSERT_NE(used, nullptr);
    ASSERT_NE(used, kept);
    ASSERT_NE(used->params(), nullptr);
    EXPECT_EQ(U8(used->params()->ldata().pass()), "typed");
    EXPECT_EQ(U8(used->usr()), "ops");
    // The request did not ask for a temporary data source; it becomes one because the typed
    // password differs from the stored one.
    EXPECT_TRUE(used->opts()->temporary());
    // The stored data source keeps its own password.
    EXPECT_EQ(U8(kept->params()->ldata().pass()), "stored");
    EXPECT_FALSE(kept->opts()->temporary());
}

TEST_F(DsActions, TheNetworkSetupGoesIntoTheRootOptions) {
    tarvex::NetSetup setup;
    setup.use_proxy = true;
    setup.kind = tarvex::ProxyKind::Socks5;
    setup.address = KT_String(u"proxy.lan");
    setup.port = KT_String(u"1080");
    setup.user = KT_String(u"me");
    setup.pass = KT_String(u"pw");
    setup.limit = true;
    setup.down_kbps = 500;
    setup.up_kbps = 40000;  // beyond the range: held to it
    ASSERT_TRUE(tarvex::ApplyNetSetup(*tvx_, setup));
    auto* root = dynamic_cast<KT_DsTreeNodeGrpDs*>(Tree().find(KT_DS_NODE_GRP_DS, true));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->proxy().type(), KT_PROXY_STD_SOCKS5);
    EXPECT_EQ(U8(root->proxy().addr()), "proxy.lan");
    // The setup carries the port as text, while the options hold it as a number.
    EXPECT_EQ(root->proxy().port(), 1080);
    EXPECT_EQ(U8(root->proxy().ldata().user()), "me");
    EXPECT_DOUBLE_EQ(root->opts_trans().bwt_speed_in(), 500.0);
    EXPECT_DOUBLE_EQ(root->opts_trans().bwt_speed_out(), double(tarvex::kMaxSpeedKBps));

    // A default setup has neither proxy nor limit. Applying it resets what the first call set, and
    // it changes the same root node, so the pointer fetched above shows the new values.
    tarvex::NetSetup direct;
    ASSERT_TRUE(tarvex::ApplyNetSetup(*tvx_, direct));
    EXPECT_EQ(root->proxy().type(), KT_PROXY_STD_NONE);
    EXPECT_DOUBLE_EQ(root->opts_trans().bwt_speed_in(), 0.0);
}

// The first start's network wizard: open beside everything else (nothing modal, nothing waits),
// titled by its page, and after Finish the setup is in the root options and the connection wizard
// follows exactly when the last page's box is ticked.
TEST_F(DsActions, TheFirstStartsNetworkWizardWaitsForNobodyAndOffersTheConnectionWizard) {
    // Both passes work on the same tree. The speeds differ, 300 and then 200, so the second pass
    // cannot succeed on a value left by the first.
    for (const bool configure : {true, false}) {
        QPointer<CWizNet> wizard = tarvex::OpenNetworkWizard(*tvx_, nullptr, nullptr);
        ASSERT_FALSE(wizard.isNull());
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_FALSE(wizard->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "start-up goes on";
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Network setup: Connection Type"));
        wizard->direct->click();
        wizard->next();
        ASSERT_EQ(wizard->currentId(), CWizNet::kBandwidth);
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Network setup: Bandwidth Throttle"));
        wizard->limit_box->click();
        wizard->down_speed->setValue(configure ? 300 : 200);
        wizard->next();
        ASSERT_EQ(wizard->currentId(), CWizNet::kEnd);
        wizard->configure_box->setChecked(configure);
        // The connection wizard runs modally once the network wizard is finished: its user
        // cancels it.
        int connection_wizards = 0;
        // Has to be queued before Finish is clicked. That click runs the connection wizard modally
        // and returns only when it ends, so the timer must fire inside its event loop to cancel
        // it. With the box unticked the timer finds no such wizard and the count stays 0.
        QTimer::singleShot(0, [&connection_wizards] {
            if (auto* next = qobject_cast<CWizConn*>(QApplication::activeModalWidget())) {
                ++connection_wizards;
                next->reject();
            }
        });
        wizard->button(QWizard::FinishButton)->click();
        // The wizard goes away through the event loop, so the test spins until the QPointer is
        // null and does not touch the wizard after the click.
        EXPECT_TRUE(SpinUntil([&] { return wizard.isNull(); })) << "the wizard deletes itself";
        EXPECT_EQ(connection_wizards, configure ? 1 : 0);
        auto* root = dynamic_cast<KT_DsTreeNodeGrpDs*>(Tree().find(KT_DS_NODE_GRP_DS, true));
        ASSERT_NE(root, nullptr);
        EXPECT_DOUBLE_EQ(root->opts_trans().bwt_speed_in(), configure ? 300.0 : 200.0);
    }
}

}  // namespace dialogs_test

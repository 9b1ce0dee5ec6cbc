// The FTP, HTTP and SFTP data-source sheets over a data-source tree of the library: the server
// pages with a login typed into the address, the FTP port ranges and LIST boxes, the HTTP site
// map and protocol version, the SSH cipher choice with its defaults, range checks on leaving a
// page, and the sheets reached through the registry of sheets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QApplication>
#include <QTreeWidget>
#include <type_traits>
#include <vector>

#include "ds_rig.h"
#include "shot_checks.h"
#include "transfer/client/dsprop/ds_server_addr.h"
#include "transfer/client/dsprop/ds_site_map.h"
#include "transfer/client/dsprop/ds_ssh_ciphers.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop_ftp.h"
#include "transfer/client/dsprop/ui/ds_prop_http.h"
#include "transfer/client/dsprop/ui/ds_prop_sftp.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace ds_proto_sheets_test {

using namespace tarvex;
using ds_rig::ku;

// Returns the first page of the sheet whose dynamic type is P or derived from it, or null if there
// is none. It goes by class, so a test does not depend on the position or caption of a page.
template <class P>
P* PageOf(const CDsProp& sheet) {
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        if (auto* page = dynamic_cast<P*>(sheet.GetPage(i))) return page;
    }
    return nullptr;
}

// Looks a control up by its id and casts it to the class the test needs. The cast gives null when
// the control is of another class and passes a null on as null.
template <class W = QWidget>
W* Ctrl(const CDsPropPage* page, std::string_view id) {
    return qobject_cast<W*>(page->Control(id));
}

// Names of the ticked ciphers in the order of the rows. The ticks belong to the items of the
// combo's model, because a QComboBox itself has no check state per row.
QStringList CheckedCiphers(const QComboBox* combo) {
    QStringList names;
    const auto* model = qobject_cast<const QStandardItemModel*>(combo->model());
    for (int i = 0; i < model->rowCount(); ++i) {
        if (model->item(i)->checkState() == Qt::Checked) names << model->item(i)->text();
    }
    return names;
}

// Common ground of the sheet tests. source_ sits in the tree, clone_ is the copy a sheet loads
// from and writes to on OK, and the tests read their results from clone_. The tree's own node
// changes only in the test that goes through EditDsProperties.
class DsProtoSheets : public ds_rig::DsRig {
protected:
    // The registry of sheets is the process's: other suites expect it without these sheets.
    void TearDown() override {
        // The runner is cleared here as well as in the test that sets it, because a failed ASSERT
        // leaves a test early. Both changes are undone before the base class takes its own setup
        // down.
        ClientServices::Replace(&ClientServices::ds_sheet_runner, nullptr);
        RegisterDsProtoSheets(false);
        DsRig::TearDown();
    }
    // A data source of that kind below its protocol group, and a clone of it that inherits
    // nothing (unless `inherit`).
    template <class N>
    void MakeSource(KT_DS_NODE_TYPE kind, bool inherit = false) {
        // N must be the node class that belongs to `kind`, since the static_casts here and in the
        // tests rely on it. The function returns void because ASSERT_NE can only be used in such a
        // function.
        source_ = AddSource<N>(group(kind), "Site");
        ASSERT_NE(source_, nullptr);
        // Assigning the new clone destroys the one before it, so a sheet made over the old clone
        // has to be gone by now.
        clone_ = tree().clone(source_, false);
        // With inheritance off, the pages show and edit the clone's own records. If it stayed on,
        // a protocol page would show the group's values in disabled fields.
        if (!inherit) clone_->set_inh_params(KT_INH_ALL, false);
        // A server and a user, so that the server page passes OK.
        auto* node = static_cast<N*>(clone_.get());
        // The choice is made at compile time, so N needs just the accessor of its own protocol. A
        // class that is neither FTP nor HTTP takes the SFTP branch.
        if constexpr (std::is_same_v<N, KT_DsTreeNodeFtp>) {
            node->params_ftp().set_addr_dst(ku("host"));
        } else if constexpr (std::is_same_v<N, KT_DsTreeNodeHttp>) {
            node->params_http().set_addr_dst(ku("host"));
        } else {
            node->params_sftp().set_addr_dst(ku("host"));
        }
        clone_->params()->set_ldata(KT_LoginData(ku("me"), ku("pw")), true);
    }
    // Call this after MakeSource. The arguments hold plain pointers to the clone, the source and
    // the tree, so these must outlive the sheet. sheet_flag is true for a data source; the group
    // sheets further down are made with false.
    DsSheetArgs Args() {
        return DsSheetArgs{.parent = nullptr,
                           .clone = clone_.get(),
                           .tree_node = source_,
                           .tree = &tree(),
                           .editable = true,
                           .in_use = false,
                           .sheet_flag = true};
    }
    // The newest message shown, or an empty text when there was none, so it can be streamed into a
    // failed assertion at any time. Tests that expect a refusal clear errors_ first, so that an
    // older message cannot pass for the new one.
    QString LastError() const { return errors_.empty() ? QString() : errors_.back(); }

    KT_DsTreeNode* source_ = nullptr;
    std::unique_ptr<KT_DsTreeNode> clone_;
};

// ---- FTP

TEST_F(DsProtoSheets, EveryPagesControlsAreFoundByTheirOwnNames) {
    // Each sheet goes before the next source replaces the clone it edits.
    {
        MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
        CDsPropFtp sheet(Args());
        sheet.Init();
        // The faults are joined into one text and compared with "", so a failure prints the names
        // concerned instead of a count.
        EXPECT_EQ(ds_rig::ControlNameFaults(sheet).join(QStringLiteral(", ")).toStdString(), "");
    }
    {
        MakeSource<KT_DsTreeNodeSftp>(KT_DS_NODE_SFTP);
        CDsPropSftp sheet(Args());
        sheet.Init();
        EXPECT_EQ(ds_rig::ControlNameFaults(sheet).join(QStringLiteral(", ")).toStdString(), "");
    }
    MakeSource<KT_DsTreeNodeHttp>(KT_DS_NODE_HTTP);
    CDsPropHttp sheet(Args());
    sheet.Init();
    EXPECT_EQ(ds_rig::ControlNameFaults(sheet).join(QStringLiteral(", ")).toStdString(), "");
}

TEST_F(DsProtoSheets, FtpLoginTypedIntoTheAddressFillsTheFieldsAndOnlyTheHostIsStored) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    CDsPropFtp sheet(Args());
    sheet.Init();
    CDsPropFtpMain* page = sheet.server_page();
    ASSERT_EQ(sheet.GetActivePage(), page);
    // Anonymous login is ticked first, so the test can see that a login typed into the address
    // takes the tick away and opens the user field again.
    page->anonymous_box()->setChecked(true);
    page->address_edit()->clear();
    // The keys arrive one at a time, so the page passes through half-typed addresses such as
    // "user" and "user:pw@". The fields must be right at the end, whatever they showed on the way.
    QTest::keyClicks(page->address_edit(), QStringLiteral("user:pw@host:2121"));
    EXPECT_EQ(page->user_edit()->text(), QStringLiteral("user"));
    EXPECT_EQ(page->password_edit()->text(), QStringLiteral("pw"));
    EXPECT_FALSE(page->anonymous_box()->isChecked());
    EXPECT_TRUE(page->user_edit()->isEnabled());

    // A new user name is written back into the address.
    page->user_edit()->selectAll();
    // Typing over the selected old name changes the address with each key. The password and port
    // in the address have to survive all these steps.
    QTest::keyClicks(page->user_edit(), QStringLiteral("anna"));
    EXPECT_EQ(page->address_edit()->text(), QStringLiteral("anna:pw@host:2121"));

    ASSERT_TRUE(sheet.PressOk()) << LastError().toStdString();
    const auto* ftp = static_cast<KT_DsTreeNodeFtp*>(clone_.get());
    // The address field still shows the login, but OK takes it apart: the host and port go into
    // the address, the user and password into the login record.
    EXPECT_EQ(ToQString(ftp->params_ftp().addr_dst()), QStringLiteral("host:2121"));
    EXPECT_EQ(ToQString(ftp->params_ftp().ldata_ftp().user()), QStringLiteral("anna"));
    EXPECT_EQ(ToQString(ftp->params_ftp().ldata_ftp().pass()), QStringLiteral("pw"));
    EXPECT_FALSE(ftp->params_ftp().anonymous());
}

TEST_F(DsProtoSheets, FtpUnknownSecurityAndServerTypeAreKept) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    auto* ftp = static_cast<KT_DsTreeNodeFtp*>(clone_.get());
    // The values are put into the clone before the sheet is made, because the pages load from it.
    ftp->params_ftp().set_security(9);
    ftp->params_ftp().set_srv_type(2);
    CDsPropFtp sheet(Args());
    sheet.Init();
    EXPECT_EQ(Ctrl<QComboBox>(sheet.server_page(), CDsPropFtpMain::kIdcServerType)->currentText(),
              QStringLiteral("Unix"));
    // OK without an edit must write back what was loaded, so 9 and 2 come out as they went in and
    // opening a sheet does not change a site by itself.
    ASSERT_TRUE(sheet.PressOk()) << LastError().toStdString();
    EXPECT_EQ(ftp->params_ftp().security(), 9u);
    EXPECT_EQ(ftp->params_ftp().srv_type(), 2u);
}

TEST_F(DsProtoSheets, FtpServerChecksRefuseOk) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    CDsPropFtp sheet(Args());
    sheet.Init();
    CDsPropFtpMain* page = sheet.server_page();
    // Each row has a single reason for refusal, so the message tells which check spoke. A user
    // name of one blank counts as missing, as long as anonymous login is off.
    const struct {
        QString address;
        QString user;
        bool anonymous;
        const char16_t* message;
    } rows[] = {
        {QStringLiteral("ftp://host"), QStringLiteral("u"), false, kMsgSchemeNotAllowed},
        {QStringLiteral("  "), QStringLiteral("u"), false, kMsgInvalidServer},
        {QStringLiteral("host"), QStringLiteral(" "), false, kMsgMissingLogin},
    };
    for (const auto& row : rows) {
        page->address_edit()->setText(row.address);
        page->user_edit()->setText(row.user);
        page->anonymous_box()->setChecked(row.anonymous);
        errors_.clear();
        // A refused OK leaves the sheet open and usable, so one sheet serves for all the rows and
        // for the accepted case after them.
        EXPECT_FALSE(sheet.PressOk()) << row.address.toStdString();
        EXPECT_EQ(LastError(), QStringOfU16(row.message));
    }
    // Anonymous login with an empty user is accepted.
    page->address_edit()->setText(QStringLiteral("host"));
    // The same empty user would be refused without the tick: the anonymous box lifts the demand
    // for a login, not the check of the address.
    page->user_edit()->clear();
    page->anonymous_box()->setChecked(true);
    EXPECT_TRUE(sheet.PressOk()) << LastError().toStdString();
}

TEST_F(DsProtoSheets, FtpPortRangesBelow256OrHeldByAListedOneCannotBeAdded) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    CDsPropFtp sheet(Args());
    sheet.Init();
    auto* page = PageOf<CDsPropFtpPorts>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(page));
    auto* limit = Ctrl<QCheckBox>(page, CDsPropFtpPorts::kIdcLimit);
    auto* add = Ctrl<QPushButton>(page, CDsPropFtpPorts::kIdcAdd);
    auto* min = Ctrl<QLineEdit>(page, CDsPropFtpPorts::kIdcNewMin);
    auto* max = Ctrl<QLineEdit>(page, CDsPropFtpPorts::kIdcNewMax);
    EXPECT_FALSE(min->isEnabled());
    // The test uses click() because it sends the button's clicked signal as a user's press does,
    // which setChecked() would not. The fields for a new range open with this tick.
    limit->click();
    ASSERT_TRUE(min->isEnabled());

    min->setText(QStringLiteral("100"));
    max->setText(QStringLiteral("200"));
    EXPECT_FALSE(add->isEnabled());
    // The method is called past the disabled button: it must refuse the range by itself and not
    // rely on the button's state.
    page->Add();
    EXPECT_EQ(page->list()->topLevelItemCount(), 0);

    min->setText(QStringLiteral("500"));
    max->setText(QStringLiteral("4000"));
    ASSERT_TRUE(add->isEnabled());
    add->click();
    ASSERT_EQ(page->list()->topLevelItemCount(), 1);
    // 2000-2100 lies inside 500-4000, which was listed a moment ago, so the button has to follow
    // the list as well as the two fields.
    min->setText(QStringLiteral("2000"));
    max->setText(QStringLiteral("2100"));
    EXPECT_FALSE(add->isEnabled());

    // The fields still hold the range that could not be added. It does not stop OK and is not
    // stored, since the record takes the ranges from the list.
    ASSERT_TRUE(sheet.PressOk()) << LastError().toStdString();
    const KT_FtpManOpts& opts =
        static_cast<KT_DsTreeNodeFtp*>(clone_.get())->params_ftp().opts_ftp().ftp();
    EXPECT_TRUE(opts.limit_ports());
    ASSERT_EQ(opts.list_port_ranges().size(), 1u);
    EXPECT_EQ(opts.list_port_ranges()[0], (KT_PortInt{.first = 500, .last = 4000}));
}

TEST_F(DsProtoSheets, FtpRemovingTheLastPortRangeClearsTheLimit) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    // The reference points into the clone's record, so after OK the same variable shows what the
    // sheet has written.
    KT_FtpManOpts& opts =
        static_cast<KT_DsTreeNodeFtp*>(clone_.get())->params_ftp().opts_ftp().ftp();
    opts.set_limit_ports(true);
    ASSERT_TRUE(opts.set_port_ranges(ku("1000-3000")));
    CDsPropFtp sheet(Args());
    sheet.Init();
    auto* page = PageOf<CDsPropFtpPorts>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(page));
    ASSERT_EQ(page->list()->topLevelItemCount(), 1);
    page->list()->topLevelItem(0)->setSelected(true);
    page->Remove();
    // Taking out the last range also clears the tick, so OK does not store a limit without a range
    // to choose ports from.
    EXPECT_FALSE(Ctrl<QCheckBox>(page, CDsPropFtpPorts::kIdcLimit)->isChecked());
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_FALSE(opts.limit_ports());
    EXPECT_TRUE(opts.list_port_ranges().empty());
}

TEST_F(DsProtoSheets, FtpListParamsFiveLoadsAsAllFilesAndSavesAsOne) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    KT_FtpManOpts& opts =
        static_cast<KT_DsTreeNodeFtp*>(clone_.get())->params_ftp().opts_ftp().ftp();
    // 5 is 1 + 4, the checked bit and the third-state bit of "all files" together. The checked bit
    // wins on loading.
    opts.set_list_flags(5);
    CDsPropFtp sheet(Args());
    sheet.Init();
    auto* page = PageOf<CDsPropFtpDet>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(page));
    EXPECT_EQ(Ctrl<QCheckBox>(page, CDsPropFtpDet::kIdcListAll)->checkState(), Qt::Checked);
    EXPECT_EQ(Ctrl<QCheckBox>(page, CDsPropFtpDet::kIdcListLinks)->checkState(), Qt::Unchecked);
    ASSERT_TRUE(sheet.PressOk());
    // The flags are built from the boxes, so 5 becomes 1 even though nobody touched the page. This
    // differs from the security and server type values, which are kept as loaded.
    EXPECT_EQ(opts.list_flags(), 1);
}

TEST_F(DsProtoSheets, FieldsOutOfRangeAreRefusedOnLeavingThePageAndOnOk) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    CDsPropFtp sheet(Args());
    sheet.Init();
    auto* page = PageOf<CDsPropFtpLowL>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(page));
    auto* resp = Ctrl<QLineEdit>(page, CDsPropFtpLowL::kIdcCmdResp);
    // The four texts are a value below the range, one just above it, a number too big for 64 bits
    // and digits followed by a letter. Each has to be refused, not cut down to something that
    // fits.
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("3601"),
                               QStringLiteral("99999999999999999999"), QStringLiteral("1x")}) {
        resp->setText(bad);
        errors_.clear();
        // Leaving a page checks its fields first. On a refusal the page stays active, so the user
        // still has the wrong field in view, and OK is refused for the same reason.
        EXPECT_FALSE(sheet.SetActivePage(sheet.server_page())) << bad.toStdString();
        EXPECT_FALSE(errors_.empty());
        EXPECT_EQ(sheet.GetActivePage(), page);
        EXPECT_FALSE(sheet.PressOk());
    }
    // The upper bound itself is accepted: 3600 passes where 3601 did not.
    resp->setText(QStringLiteral("3600"));
    Ctrl<QLineEdit>(page, SessRows::kIdcBuffSend)->setText(QStringLiteral("1024"));
    ASSERT_TRUE(sheet.PressOk()) << LastError().toStdString();
    const KT_FtpManOpts& opts =
        static_cast<KT_DsTreeNodeFtp*>(clone_.get())->params_ftp().opts_ftp().ftp();
    // The page works in seconds and the record in milliseconds, so 3600 is stored as 3600 * 1000 =
    // 3600000. The send buffer beside it is stored as typed.
    EXPECT_EQ(opts.tmout_cmd_resp(), 3600000u);
    EXPECT_EQ(opts.buff_send(), 1024u);
}

TEST_F(DsProtoSheets, FtpProtocolPageInheritsTheGroupsRecord) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP, true);
    KT_FtpManOpts& own =
        static_cast<KT_DsTreeNodeFtp*>(clone_.get())->params_ftp().opts_ftp().ftp();
    // The clone's own value differs from the group's, so the number in the field tells which
    // record the page is showing: 33 is its own, 180 the group's.
    own.set_keep_alive_int(33);
    CDsPropFtp sheet(Args());
    sheet.Init();
    auto* page = PageOf<CDsPropFtpDet>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(page));
    auto* keep = Ctrl<QLineEdit>(page, CDsPropFtpDet::kIdcKeepAliveInt);
    auto* inherit = Ctrl<QCheckBox>(page, kIdcInherit);
    ASSERT_NE(inherit, nullptr);
    EXPECT_TRUE(inherit->isChecked());
    EXPECT_EQ(keep->text(), QStringLiteral("180"));  // the group's (a new record's)
    EXPECT_FALSE(keep->isEnabled());
    // Ending the inheritance switches the page to the clone's own record at once, without OK, and
    // opens the field for editing.
    inherit->click();
    EXPECT_EQ(keep->text(), QStringLiteral("33"));
    EXPECT_TRUE(keep->isEnabled());
}

// ---- HTTP

TEST_F(DsProtoSheets, HttpSiteMapStoresADirectoryOnceAndRefusesARelativePath) {
    MakeSource<KT_DsTreeNodeHttp>(KT_DS_NODE_HTTP);
    CDsPropHttp sheet(Args());
    sheet.Init();
    CDsPropHttpDoc* page = sheet.site_map_page();
    ASSERT_TRUE(sheet.SetActivePage(page));
    auto* add = Ctrl<QPushButton>(page, CDsPropHttpDoc::kIdcAdd);
    page->location_edit()->setText(QStringLiteral("/docs"));
    page->kind_combo()->setCurrentIndex(1);  // "Directory (standard HTTP)"
    ASSERT_TRUE(add->isEnabled());
    add->click();
    ASSERT_EQ(page->list()->topLevelItemCount(), 1);
    // The list shows the path without its mark and names the kind in the second column. The stored
    // form "/docs/." appears again when the sheet is saved.
    EXPECT_EQ(page->list()->topLevelItem(0)->text(0), QStringLiteral("/docs/"));
    EXPECT_EQ(page->list()->topLevelItem(0)->text(1), QStringLiteral("Directory (HTTP)"));
    // The fields still hold the entry just added, so the button goes off. The direct call after it
    // shows that Add refuses the duplicate on its own.
    EXPECT_FALSE(add->isEnabled());
    page->Add();
    EXPECT_EQ(page->list()->topLevelItemCount(), 1);

    // As a file the text loses its closing "/" and becomes "docs", which does not begin with the
    // separator. It is therefore refused with a message, while a duplicate is passed over.
    page->location_edit()->setText(QStringLiteral("docs/"));
    page->kind_combo()->setCurrentIndex(3);  // "File"
    errors_.clear();
    page->Add();
    EXPECT_EQ(LastError(), QStringOfU16(kMsgInvalidDocument));
    EXPECT_EQ(page->list()->topLevelItemCount(), 1);

    // The refused location is still in the field. OK does not check it, because it takes the rows
    // of the list.
    ASSERT_TRUE(sheet.PressOk()) << LastError().toStdString();
    const auto& docs = static_cast<KT_DsTreeNodeHttp*>(clone_.get())->params_http().list_docs();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(ToQString(docs[0]), QStringLiteral("/docs/."));
}

// The sheet makes every page as it opens (to take its largest page's size): the site map follows
// the documents found while the sheet is open, also before its page is first shown.
TEST_F(DsProtoSheets, HttpSiteMapFollowsDocumentsFoundWhileOpen) {
    MakeSource<KT_DsTreeNodeHttp>(KT_DS_NODE_HTTP);
    CDsPropHttp sheet(Args());
    sheet.Init();
    // The site map page has not been active yet, but the entry must be there when the page is
    // first shown.
    sheet.OnDocAdded(ku("/early/"));
    CDsPropHttpDoc* page = sheet.site_map_page();
    ASSERT_TRUE(sheet.SetActivePage(page));
    EXPECT_EQ(page->list()->topLevelItemCount(), 1);
    sheet.OnDocAdded(ku("/found/"));
    // The same document reported twice gives one row: "/early/" and "/found/" make two together.
    sheet.OnDocAdded(ku("/found/"));
    ASSERT_EQ(page->list()->topLevelItemCount(), 2);
    // A closing "/" with neither "." nor "*" after it is the stored form of a WebDAV directory, so
    // the kind can be read from the path alone.
    EXPECT_EQ(page->list()->topLevelItem(1)->text(1), QStringLiteral("Directory (WebDAV)"));
    sheet.OnDocRemoved(ku("/found/"));
    sheet.OnDocRemoved(ku("/early/"));
    EXPECT_EQ(page->list()->topLevelItemCount(), 0);
}

TEST_F(DsProtoSheets, HttpOneZeroDisablesPersistentConnections) {
    MakeSource<KT_DsTreeNodeHttp>(KT_DS_NODE_HTTP);
    CDsPropHttp sheet(Args());
    sheet.Init();
    auto* page = PageOf<CDsPropHttpDet>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(page));
    EXPECT_TRUE(page->persistent()->isEnabled());
    // Choosing HTTP 1.0 turns the box for persistent connections off at once. The choice itself is
    // stored as minor version 0.
    page->http10()->click();
    EXPECT_FALSE(page->persistent()->isEnabled());
    ASSERT_TRUE(sheet.PressOk());
    const KT_HttpManOpts& opts =
        static_cast<KT_DsTreeNodeHttp*>(clone_.get())->params_http().opts_http().http();
    EXPECT_EQ(opts.ver_minor(), 0u);
}

TEST_F(DsProtoSheets, HttpServerRefusesASchemeAndStoresTheHost) {
    MakeSource<KT_DsTreeNodeHttp>(KT_DS_NODE_HTTP);
    CDsPropHttp sheet(Args());
    sheet.Init();
    CDsPropHttpMain* page = sheet.server_page();
    page->address_edit()->setText(QStringLiteral("http://web:8080/x"));
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(LastError(), QStringOfU16(kMsgSchemeNotAllowed));
    // The same address without its scheme passes. The path is cut and the port kept, as on the FTP
    // page.
    page->address_edit()->setText(QStringLiteral("web:8080/x"));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(ToQString(static_cast<KT_DsTreeNodeHttp*>(clone_.get())->params_http().addr_dst()),
              QStringLiteral("web:8080"));
}

// ---- SFTP

TEST_F(DsProtoSheets, SftpUntickingEveryCipherIsRefusedOnItsPage) {
    MakeSource<KT_DsTreeNodeSftp>(KT_DS_NODE_SFTP);
    CDsPropSftp sheet(Args());
    sheet.Init();
    // The server page is filled in first, so that the missing cipher is the one reason left for
    // refusing OK.
    CDsPropSftpMain* server = sheet.server_page();
    server->address_edit()->setText(QStringLiteral("host:22"));
    server->user_edit()->setText(QStringLiteral("me"));
    auto* page = PageOf<CDsPropSftpDet>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(page));
    auto* model = qobject_cast<QStandardItemModel*>(page->ciphers()->model());
    for (int i = 0; i < model->rowCount(); ++i) model->item(i)->setCheckState(Qt::Unchecked);
    // Leaving the page with no cipher ticked is allowed, unlike a number out of range. This check
    // waits until OK.
    ASSERT_TRUE(sheet.SetActivePage(server));
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(LastError(), QStringOfU16(kMsgNoCipher));
    // OK was pressed from the server page, and the sheet goes back to the page with the ciphers,
    // so the message appears next to what it is about.
    EXPECT_EQ(sheet.GetActivePage(), page);

    // A single ticked cipher is enough for OK.
    model->item(0)->setCheckState(Qt::Checked);
    ASSERT_TRUE(sheet.PressOk()) << LastError().toStdString();
    const KT_SftpManOpts& opts =
        static_cast<KT_DsTreeNodeSftp*>(clone_.get())->params_sftp().opts_sftp().sftp();
    // The stored list is read back through the same function that fills the combo, so item 0 is
    // the row ticked above and item 1 one of those left unticked.
    const std::vector<CipherItem> items = CipherItemsOf(opts.ciphers().view());
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].checked);
    EXPECT_FALSE(items[1].checked);
}

TEST_F(DsProtoSheets, SftpResetChecksTheDefaultCiphersAndSwitches) {
    MakeSource<KT_DsTreeNodeSftp>(KT_DS_NODE_SFTP);
    KT_SftpManOpts& opts =
        static_cast<KT_DsTreeNodeSftp*>(clone_.get())->params_sftp().opts_sftp().sftp();
    opts.set_ciphers(KT_String());  // every cipher allowed, the weak ones too
    // The switches are set opposite to their defaults, so that a reset which missed one would
    // show. The reset below turns the first two on and the third off.
    opts.set_compress(false);
    opts.set_aggressive_read(false);
    opts.set_preserve_tm(true);
    opts.set_tmout_msg_resp(7);
    opts.set_buff_send(3);
    opts.set_use_ipv6(true);
    CDsPropSftp sheet(Args());
    sheet.Init();
    auto* det = PageOf<CDsPropSftpDet>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(det));
    EXPECT_TRUE(CheckedCiphers(det->ciphers()).contains(QStringLiteral("arcfour")));
    // The button resets its own page. "arcfour" was ticked before, because the stored list was
    // empty, and has to lose its tick here.
    Ctrl<QPushButton>(det, kIdcResetDefaults)->click();
    const QStringList checked = CheckedCiphers(det->ciphers());
    for (const char* weak : {"des", "arcfour", "none"}) {
        EXPECT_FALSE(checked.contains(QString::fromLatin1(weak))) << weak;
    }
    EXPECT_TRUE(checked.contains(QStringLiteral("aes256-ctr")));
    EXPECT_TRUE(Ctrl<QCheckBox>(det, CDsPropSftpDet::kIdcCompress)->isChecked());
    EXPECT_TRUE(Ctrl<QCheckBox>(det, CDsPropSftpDet::kIdcAggrRead)->isChecked());
    EXPECT_FALSE(Ctrl<QCheckBox>(det, CDsPropSftpDet::kIdcPreserveTm)->isChecked());

    auto* low = PageOf<CDsPropSftpLowL>(sheet);
    ASSERT_TRUE(sheet.SetActivePage(low));
    // The reset on the other page has left this one alone: it still shows the 7 from the record
    // until its own button is pressed.
    EXPECT_EQ(Ctrl<QLineEdit>(low, CDsPropSftpLowL::kIdcMsgResp)->text(), QStringLiteral("7"));
    Ctrl<QPushButton>(low, kIdcResetDefaults)->click();
    EXPECT_EQ(Ctrl<QLineEdit>(low, CDsPropSftpLowL::kIdcMsgResp)->text(), QStringLiteral("120"));
    EXPECT_EQ(Ctrl<QLineEdit>(low, SessRows::kIdcBuffSend)->text(), QStringLiteral("24"));
    EXPECT_EQ(Ctrl<QComboBox>(low, SessRows::kIdcIpVersion)->currentIndex(), 0);

    sheet.server_page()->address_edit()->setText(QStringLiteral("host"));
    sheet.server_page()->user_edit()->setText(QStringLiteral("me"));
    ASSERT_TRUE(sheet.PressOk()) << LastError().toStdString();
    // The defaults reach the record with OK, and the default cipher choice is stored as the names
    // of the weak ones, in table order.
    EXPECT_EQ(ToQString(opts.ciphers()), QStringLiteral("arcfour,des,none"));
    EXPECT_EQ(opts.tmout_msg_resp_s(), 120u);
    EXPECT_FALSE(opts.use_ipv6());
}

TEST_F(DsProtoSheets, SftpLoginWithPasswordInTheAddressSwitchesFromKeyToPassword) {
    MakeSource<KT_DsTreeNodeSftp>(KT_DS_NODE_SFTP);
    CDsPropSftp sheet(Args());
    sheet.Init();
    CDsPropSftpMain* page = sheet.server_page();
    // MakeSource has put in a host and a user. Both are cleared, so that the login can come from
    // the typed address alone.
    page->address_edit()->clear();
    page->user_edit()->clear();
    // Key login is chosen on purpose, to show that a password in the address changes the choice.
    // Without a user the key file field stays disabled even then.
    page->key_radio()->click();
    EXPECT_FALSE(Ctrl(page, CDsPropSftpMain::kIdcKeyFile)->isEnabled());  // no user yet
    QTest::keyClicks(page->address_edit(), QStringLiteral("me:pw@host:2222/home"));
    EXPECT_TRUE(page->password_radio()->isChecked());
    EXPECT_TRUE(page->password_edit()->isEnabled());
    ASSERT_TRUE(sheet.PressOk()) << LastError().toStdString();
    const KT_FileManParamsSftp& params =
        static_cast<KT_DsTreeNodeSftp*>(clone_.get())->params_sftp();
    EXPECT_EQ(ToQString(params.addr_dst()), QStringLiteral("host:2222"));
    // The stored method has to follow the radio button. The path "/home" is dropped from the
    // address and the port 2222 kept.
    EXPECT_EQ(params.ldata_sftp().auth(), KT_SSH_AUTH_PASSWORD);
    EXPECT_EQ(ToQString(params.ldata_sftp().pass()), QStringLiteral("pw"));
}

TEST_F(DsProtoSheets, ServerOfADataSourceThatRequestsUseStaysAsItIs) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    DsSheetArgs args = Args();
    // While requests use the data source, the fields that say which server and which user are
    // locked. The password and the server type stay open, so they can still be changed.
    args.editable = false;
    args.in_use = true;
    CDsPropFtp sheet(args);
    sheet.Init();
    CDsPropFtpMain* page = sheet.server_page();
    EXPECT_FALSE(page->address_edit()->isEnabled());
    EXPECT_FALSE(page->user_edit()->isEnabled());
    EXPECT_FALSE(page->anonymous_box()->isEnabled());
    EXPECT_TRUE(page->password_edit()->isEnabled());
    EXPECT_TRUE(Ctrl(page, CDsPropFtpMain::kIdcServerType)->isEnabled());

    args.editable = false;
    args.in_use = false;  // read-only, but no request holds it
    // The second sheet differs from the first in in_use alone, so it is in_use and not editable
    // that locks the address. OK is pressed on neither, so both can stand over the same clone.
    CDsPropFtp free_sheet(args);
    free_sheet.Init();
    EXPECT_TRUE(free_sheet.server_page()->address_edit()->isEnabled());
}

TEST_F(DsProtoSheets, HttpSiteMapUpdateAndExportOfTheStoredList) {
    MakeSource<KT_DsTreeNodeHttp>(KT_DS_NODE_HTTP);
    auto* node = static_cast<KT_DsTreeNodeHttp*>(clone_.get());
    // The stored list is one text with a line break between locations: "/a" is a file and "/b/" a
    // WebDAV directory.
    ASSERT_TRUE(node->params_http().set_docs(ku("/a\r\n/b/")));
    QString exported;
    // The export service is replaced by a function that notes the list it is handed, so no window
    // opens and the text can be compared later.
    ClientServices::Replace(&ClientServices::site_map_export,
                            [&exported](const KT_String&, const KT_String& docs, QWidget*) {
                                exported = ToQString(docs);
                            });
    CDsPropHttp sheet(Args());
    sheet.Init();
    CDsPropHttpDoc* page = sheet.site_map_page();
    ASSERT_TRUE(sheet.SetActivePage(page));
    ASSERT_EQ(page->list()->topLevelItemCount(), 2);
    // Updating a row to a listed location leaves the list as it was.
    page->list()->topLevelItem(0)->setSelected(true);
    page->location_edit()->setText(QStringLiteral("/b/"));
    // Kind 0 is the WebDAV directory, so "/b/" keeps its form and matches row 1 exactly.
    page->kind_combo()->setCurrentIndex(0);
    EXPECT_FALSE(Ctrl(page, CDsPropHttpDoc::kIdcUpdate)->isEnabled());
    // Called past the disabled button, the method must leave both rows in place. Taking out row 0
    // before looking for the duplicate would lose "/a".
    page->Update();
    EXPECT_EQ(page->rows().Joined(), u"/a\r\n/b/");
    // A new location replaces the row.
    page->list()->topLevelItem(0)->setSelected(true);
    page->location_edit()->setText(QStringLiteral("/c"));
    page->kind_combo()->setCurrentIndex(3);
    page->Update();
    // The replaced row does not keep its place: "/a" is taken out and "/c" goes to the end, behind
    // "/b/".
    EXPECT_EQ(page->rows().Joined(), u"/b/\r\n/c");
    // The export takes the list as stored, without the edits of the page.
    page->Export();
    // The export reads the clone's record, which OK has not written yet, so it still shows "/a"
    // although the page already lists "/c".
    EXPECT_EQ(exported, QStringLiteral("/a\r\n/b/"));
    // The function refers to the local variable `exported`, so it is taken out of the services
    // before that variable ends.
    ClientServices::Replace(&ClientServices::site_map_export, nullptr);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(ToQString(node->params_http().docs()), QStringLiteral("/b/\r\n/c"));

    // "Remove All" (answered Yes, as a sheet without a user answers) empties the list.
    page->RemoveAll();
    EXPECT_EQ(page->list()->topLevelItemCount(), 0);
    // OK can be pressed again on the same sheet, and the second press stores the emptied list over
    // the first result.
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_TRUE(node->params_http().list_docs().empty());
}

// The picture is of an FTP site's server page: the page tree, the address, login, security and
// server type, and the sheet's buttons, all shown whole.
TEST_F(DsProtoSheets, Screenshot) {
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    clone_->set_name(ku("Mirror of the archive"));
    CDsPropFtp sheet(Args());
    sheet.Init();
    CDsPropFtpMain* page = sheet.server_page();
    page->address_edit()->setText(QStringLiteral("ftp.example.org:2121"));
    // The fixed size makes the picture independent of the size the sheet would choose for itself.
    sheet.resize(720, 480);
    sheet.show();
    // Showing a window queues its layout and paint work. The events are handled here, so that the
    // widgets have their final places before they are checked and drawn.
    QApplication::processEvents();
    ASSERT_EQ(sheet.GetActivePage(), page);
    const std::vector<const QWidget*> keys = {
        sheet.tree(),
        page->address_edit(),
        page->user_edit(),
        page->password_edit(),
        Ctrl(page, CDsPropFtpMain::kIdcSecurity),
        Ctrl(page, CDsPropFtpMain::kIdcServerType),
        page->anonymous_box(),
        sheet.button(CTreePropSheet::kOk),
        sheet.button(CTreePropSheet::kCancel)};
    // These controls have to be visible whole. The faults come back as lines of text, so an empty
    // text means that none was found.
    EXPECT_EQ(window_rules::Lines(shot_checks::PictureFaults(sheet, keys)), "");
    const QImage shot = sheet.grab().toImage();
    EXPECT_EQ(shot.size(), sheet.size());
    // The environment variable decides where the picture goes, and the folder set at build time is
    // used when it is unset or empty. mkpath also succeeds when the folder exists already.
    QString folder = qEnvironmentVariable("TARVEX_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = QStringLiteral(TARVEX_DSPROP_SHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("tarvex-ds-ftp-sheet.png"))));
}

// ---- the registry of sheets

TEST_F(DsProtoSheets, RegisteredSheetsOpenByNodeKindOnTheServerPage) {
    RegisterDsProtoSheets();
    MakeSource<KT_DsTreeNodeSftp>(KT_DS_NODE_SFTP);
    // The sheet class is chosen by the kind of the node, which works only after
    // RegisterDsProtoSheets. The caller gets the base class, hence the casts.
    std::unique_ptr<CDsProp> sheet = MakeDsSheet(Args());
    ASSERT_NE(dynamic_cast<CDsPropSftp*>(sheet.get()), nullptr);
    EXPECT_EQ(sheet->page_key(), QStringLiteral("DsTreePg(Sftp)"));
    sheet->Init();
    // The sheet opens on the server page, although in the FTP sheet, for example, that page stands
    // at index 2 behind the general ones.
    EXPECT_EQ(sheet->GetActivePage(), static_cast<CDsPropSftp*>(sheet.get())->server_page());
}

TEST_F(DsProtoSheets, PagesComeInTheirOrderAndGroupsGetTheProtocolPages) {
    RegisterDsProtoSheets();
    MakeSource<KT_DsTreeNodeFtp>(KT_DS_NODE_FTP);
    CDsPropFtp ftp(Args());
    QStringList captions;
    for (int i = 0; i < ftp.GetPageCount(); ++i) captions << ftp.GetPage(i)->caption();
    // The pages exist as soon as the sheet is made, so their order can be read before Init. Fixed
    // are the places of Layout and Server near the start and the last four pages; what lies
    // between is left open.
    EXPECT_EQ(captions.indexOf(QStringLiteral("Data Source::Layout")), 1);
    EXPECT_EQ(captions.indexOf(QStringLiteral("Server")), 2);
    const QStringList tail = captions.mid(captions.size() - 4);
    EXPECT_EQ(tail, (QStringList{QStringLiteral("FTP Protocol"),
                                 QStringLiteral("FTP Protocol::Data Connection"),
                                 QStringLiteral("FTP Protocol::Data Connection::Port Ranges"),
                                 QStringLiteral("FTP Protocol::Advanced")}));
    EXPECT_TRUE(captions.contains(QStringLiteral("Transfers::ASCII Mode")));
    ftp.Init();
    auto* ports = PageOf<CDsPropFtpPorts>(ftp);
    ASSERT_TRUE(ftp.SetActivePage(ports));
    EXPECT_EQ(ports->help_topic(), QStringLiteral("html\\dspropftp.htm#ports"));

    const struct {
        KT_DS_NODE_TYPE kind;
        const char* first_protocol_page;
    } groups[] = {{KT_DS_NODE_FTP, "FTP Protocol"},
                  {KT_DS_NODE_HTTP, "WebDAV Extensions"},
                  {KT_DS_NODE_SFTP, "SSH/SFTP Protocol::Advanced"}};
    for (const auto& row : groups) {
        KT_DsTreeNode* grp = group(row.kind);
        // Here the group itself is edited, so the clone is one of the group. It is declared before
        // the sheet and therefore destroyed after it.
        std::unique_ptr<KT_DsTreeNode> clone = tree().clone(grp, false);
        DsSheetArgs args{.parent = nullptr,
                         .clone = clone.get(),
                         .tree_node = grp,
                         .tree = &tree(),
                         .editable = true,
                         .in_use = false,
                         .sheet_flag = false};
        // A group has protocol pages too, since its data sources inherit from them. Each kind is
        // recognised by one caption that must be among its pages.
        std::unique_ptr<CDsProp> sheet = MakeDsSheet(args);
        ASSERT_NE(sheet, nullptr);
        bool found = false;
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            found = found ||
                    sheet->GetPage(i)->caption() == QString::fromLatin1(row.first_protocol_page);
        }
        EXPECT_TRUE(found) << row.first_protocol_page;
    }
}

TEST_F(DsProtoSheets, EditingAnSftpSourceAppliesTheServerAndCiphersToTheTree) {
    RegisterDsProtoSheets();
    // The source is added directly and not through MakeSource, because this test needs the
    // inheritance of a new source and looks at the node in the tree afterwards.
    KT_DsTreeNode* source = AddSource<KT_DsTreeNodeSftp>(group(KT_DS_NODE_SFTP), "Backup");
    ASSERT_NE(source, nullptr);
    // The runner stands in for showing the sheet to a user: it fills in the pages, presses OK and
    // returns the sheet's result. It returns 0 when a page or OK is refused.
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [](CDsProp& sheet) {
        sheet.Init();
        auto* server = static_cast<CDsPropSftp&>(sheet).server_page();
        server->address_edit()->setText(QStringLiteral("backup.example:2222"));
        server->user_edit()->setText(QStringLiteral("ops"));
        auto* det = PageOf<CDsPropSftpDet>(sheet);
        if (!sheet.SetActivePage(det)) return 0;
        // A new data source takes the protocol settings from its group: its own are edited.
        Ctrl<QCheckBox>(det, kIdcInherit)->click();
        auto* model = qobject_cast<QStandardItemModel*>(det->ciphers()->model());
        for (int i = 0; i < model->rowCount(); ++i) {
            // The row is found by its name, so the test does not depend on the order of the
            // ciphers.
            if (model->item(i)->text() == QStringLiteral("aes128-ctr")) {
                model->item(i)->setCheckState(Qt::Unchecked);
            }
        }
        return sheet.PressOk() ? sheet.result() : 0;
    });
    EXPECT_TRUE(EditDsProperties(source, nullptr, nullptr, false, tvx_.get()));
    ClientServices::Replace(&ClientServices::ds_sheet_runner, nullptr);
    const auto* sftp = static_cast<KT_DsTreeNodeSftp*>(source);
    EXPECT_EQ(ToQString(sftp->params_sftp().addr_dst()), QStringLiteral("backup.example:2222"));
    EXPECT_EQ(ToQString(sftp->params_sftp().ldata_sftp().user()), QStringLiteral("ops"));
    // The clone's own record began with the default list "arcfour,des,none". Unticking one more
    // cipher adds its name in table order, here at the front.
    EXPECT_EQ(ToQString(sftp->params_sftp().opts_sftp().sftp().ciphers()),
              QStringLiteral("aes128-ctr,arcfour,des,none"));
    // Inheritance was ended on the protocol page alone, so the low-level options still come from
    // the group. Both flags have to reach the tree's node along with the values.
    EXPECT_FALSE(source->iparams(KT_OPT_PROTOCOL));
    EXPECT_TRUE(source->iparams(KT_OPT_LOW_LEVEL));
}

}  // namespace ds_proto_sheets_test

// The sheet and page base: which sheet a node gets, the range check of numeric fields, the
// inheritance of an option group (the "Inherit" box), "Reset to Defaults", field errors that bring
// their page forward, the remembered page, and editing a node through EditDsProperties.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ds_rig.h"
#include "model/kt_fman_opts.h"
#include "model/kt_protocol.h"
#include "platform/registry.h"
#include "transfer/client/dsprop/ds_prop_rules.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dsprop/ui/ds_proto_sheet.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/start/program_folders.h"

namespace ds_prop_test {

using namespace tarvex;
using ds_rig::ku;

// ---- rules without windows

TEST(DsPropRules, EachNodeKindGetsItsSheetPageKeyAndHelpTopic) {
    // The nodes are built on their own, outside a tree, because DsSheetOf is given nothing but the
    // node: the choice of sheet must not depend on a parent or on a place in the library.
    KT_DsTreeNodeStd local;
    KT_DsTreeNodeFtp ftp;
    KT_DsTreeNodeSftp sftp;
    KT_DsTreeNodeHttp http;
    KT_DsTreeNodeGrpFtp grp_ftp;
    KT_DsTreeNodeGrpHttp grp_http;
    KT_DsTreeNodeGrpSftp grp_sftp;
    KT_DsTreeNodeGrpDs grp_ds;
    KT_DsTreeNodeGrpFvrt grp_fvrt;
    const DsSheetForm* none = nullptr;
    const struct {
        const KT_DsTreeNode* node;
        const DsSheetForm* sheet;
        std::string_view key;
        std::string_view topic;
    } rows[] = {
        {.node = &local,
         .sheet = DsProtoSheetOf(KT_DS_NODE_STD)->source,
         .key = "DsTreePg(Std)",
         .topic = "html\\dspropstd.htm"},
        {.node = &ftp,
         .sheet = DsProtoSheetOf(KT_DS_NODE_FTP)->source,
         .key = "DsTreePg(Ftp)",
         .topic = "html\\dspropftp.htm"},
        {.node = &sftp,
         .sheet = DsProtoSheetOf(KT_DS_NODE_SFTP)->source,
         .key = "DsTreePg(Sftp)",
         .topic = "html\\dspropsftp.htm"},
        {.node = &http,
         .sheet = DsProtoSheetOf(KT_DS_NODE_HTTP)->source,
         .key = "DsTreePg(Http)",
         .topic = "html\\dsprophttp.htm"},
        {.node = &grp_ftp,
         .sheet = DsProtoSheetOf(KT_DS_NODE_FTP)->group,
         .key = "DsTreePg(GrpFtp)",
         .topic = "html\\dspropftp.htm"},
        {.node = &grp_http,
         .sheet = DsProtoSheetOf(KT_DS_NODE_HTTP)->group,
         .key = "DsTreePg(GrpHttp)",
         .topic = "html\\dsprophttp.htm"},
        {.node = &grp_sftp,
         .sheet = DsProtoSheetOf(KT_DS_NODE_SFTP)->group,
         .key = "DsTreePg(GrpSftp)",
         .topic = "html\\dspropsftp.htm"},
        {.node = &grp_ds,
         .sheet = &kDsOptionsSheet,
         .key = "DsTreePg(GrpDs)",
         .topic = "html\\dspropmain.htm"},
        {.node = &grp_fvrt, .sheet = none, .key = "", .topic = ""},
        {.node = nullptr, .sheet = none, .key = "", .topic = ""},
    };
    // Sheets are compared by address, so a row passes just for the very same form object. Key and
    // topic are read only from a sheet that is there; the favourites group and the null node,
    // which get none, take the other branch of each conditional.
    for (const auto& row : rows) {
        const DsSheetForm* sheet = DsSheetOf(row.node);
        EXPECT_EQ(sheet, row.sheet) << row.key;
        EXPECT_EQ(sheet ? sheet->page_key : std::string_view(), row.key);
        EXPECT_EQ(sheet ? sheet->help_topic : std::string_view(), row.topic) << row.key;
    }
}

// Every protocol of the library has its sheets row: a sheet of its data sources, and one of its
// groups exactly when it has groups.
TEST(DsPropRules, EveryProtocolHasItsSheetsRow) {
    for (const KT_Protocol& protocol : KT_Protocols::all()) {
        const DsProtoSheet* row = DsProtoSheetOf(&protocol);
        // The row is dereferenced straight after this, so a protocol without one has to end the
        // test here instead of merely being noted.
        ASSERT_NE(row, nullptr) << protocol.type;
        EXPECT_EQ(row->type, protocol.type);
        ASSERT_NE(row->source, nullptr) << protocol.type;
        EXPECT_NE(row->make_source, nullptr) << protocol.type;
        // The group sheet and the proxy entry hang on the same condition: a protocol able to
        // create groups needs both, one that isn't must have neither. Giving a protocol a
        // new_group therefore means filling in two entries of its row.
        EXPECT_EQ(row->group != nullptr, protocol.new_group != nullptr) << protocol.type;
        EXPECT_EQ(row->proxy != nullptr, protocol.new_group != nullptr) << protocol.type;
    }
}

// The optional keeps a valid 0 apart from a refusal. Blanks around the digits are accepted, while
// a plus sign, a trailing unit and an empty text are refused. 5368709120 doesn't fit 32 bits and
// must come back whole, and a number too long for 64 bits is refused, not cut down to INT64_MAX.
TEST(DsPropRules, NumbersAreCheckedAgainstTheirRange) {
    const struct {
        std::string_view text;
        DsFieldRange range;
        std::optional<std::int64_t> value;
    } rows[] = {
        {.text = "0", .range = kBandwidthRange, .value = 0},
        {.text = " 32767 ", .range = kBandwidthRange, .value = 32767},
        {.text = "32768", .range = kBandwidthRange, .value = std::nullopt},
        {.text = "-1", .range = kBandwidthRange, .value = std::nullopt},
        {.text = "", .range = kBandwidthRange, .value = std::nullopt},
        {.text = "12kb", .range = kBandwidthRange, .value = std::nullopt},
        {.text = "+5", .range = kBandwidthRange, .value = std::nullopt},
        {.text = "5368709120", .range = {.min = 0, .max = INT64_MAX}, .value = 5368709120LL},
        {.text = "99999999999999999999",
         .range = {.min = 0, .max = INT64_MAX},
         .value = std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ParseInRange(row.text, row.range), row.value) << row.text;
    EXPECT_EQ(RangeMessage(kBandwidthRange), "Please enter an integer between 0 and 32767.");
}

TEST(DsPropRules, TheRecordInViewFollowsDefaultsThenInheritance) {
    // The first flag outranks the other two. The parent's record needs both of the others: with
    // just one of them set, as in the last two lines, the node's own record stays in view.
    EXPECT_EQ(RecordInView(true, true, true), DsRecordInView::Default);
    EXPECT_EQ(RecordInView(false, true, true), DsRecordInView::Parent);
    EXPECT_EQ(RecordInView(false, true, false), DsRecordInView::Own);
    EXPECT_EQ(RecordInView(false, false, true), DsRecordInView::Own);
}

// ---- the page base over a tree

// A page of the connections group that edits the scan cache, as the shared pages do.
class ScanPage : public CDsPropPage {
public:
    static constexpr std::string_view kIdcScan = "scan";
    // The page edits node, which the tests pass as a detached clone; tree_node is the original in
    // the tree. With a null tree_node there is no group to inherit from.
    ScanPage(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
        : CDsPropPage(KT_OPT_CONNECTIONS, node, tree_node, tree, QStringLiteral("Connections")) {}
    // The controls are made before the base's OnInitDialog runs, so that they exist by the time
    // anything looks them up by name, as Load and Save do with the scan field.
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        edit = MakeNumberEdit(kIdcScan, DsFieldRange{.min = 0, .max = 32767});
        layout->addWidget(edit);
        layout->addWidget(MakeResetButton());
        layout->addWidget(MakeInheritBox());
        CDsPropPage::OnInitDialog();
    }
    // Gives RecordOf the three candidates: the node's own options, those of the supplying group
    // (null if there is none) and the page's defaults. Load and Save ask again each time and don't
    // keep the pointer, because ticking Inherit or pressing Reset changes which record is in view.
    KT_FileManOpts* Record() {
        KT_FileManOpts* parent = parent_grp() ? parent_grp()->opts() : nullptr;
        return RecordOf<KT_FileManOpts>(node()->opts(), parent, &defaults);
    }
    // Shows whichever record is in view at the moment. With the fixture's values that is 5 for the
    // node's own record, 77 while it inherits and 0 after a reset.
    void Load() override {
        SetNumber(kIdcScan, Record()->scan_cache());
        CDsPropPage::Load();
    }
    void Save() override {
        CDsPropPage::Save();
        // Writes to the record in view, so an edit has to be saved before the inherit bit changes,
        // or it would miss the node's own record. The field's upper bound of 32767 fits the 32-bit
        // setter, so the cast loses nothing of an accepted value.
        Record()->set_scan_cache(static_cast<std::uint32_t>(NumberOf(kIdcScan)));
    }
    QCheckBox* Inherit() const { return qobject_cast<QCheckBox*>(Control(kIdcInherit)); }
    QPushButton* Reset() const { return qobject_cast<QPushButton*>(Control(kIdcResetDefaults)); }

    QLineEdit* edit = nullptr;
    KT_FileManFtpOpts defaults;
};

// A page that adds no controls; it gives the tests somewhere to go when they leave the scan page.
class OtherPage : public CDsPropPage {
public:
    using CDsPropPage::CDsPropPage;
};

// A two-page sheet whose pages are members, so they live exactly as long as the sheet and AddPage
// is handed their addresses. The order of the AddPage calls makes first index 0 and scan index 1.
// The key names the kind of sheet under which the last page is remembered.
struct ScanSheet : CDsProp {
    ScanSheet(KT_DsTreeNode* clone, const KT_DsTreeNode* tree_node, const KT_DsTree* tree,
              const QString& key = QStringLiteral("DsTreePg(Test)"))
        : CDsProp(clone, key),
          first(0, clone, tree_node, tree, QStringLiteral("Data Source")),
          scan(clone, tree_node, tree) {
        AddPage(&first);
        AddPage(&scan);
    }
    OtherPage first;
    ScanPage scan;
};

// Puts an FTP source below its group with different scan cache values, 77 on the group and 5 on
// the source, so that a test can tell from the number alone which record a page is showing. The
// sheets edit clone_, which the fixture owns; source_ and ftp_group_ are plain pointers that it
// doesn't free.
class DsPropBase : public ds_rig::DsRig {
protected:
    void SetUp() override {
        DsRig::SetUp();
        KT_DsTreeNode* ftp = group(KT_DS_NODE_FTP);
        ASSERT_NE(ftp, nullptr);
        ftp_group_ = ftp;
        source_ = AddSource<KT_DsTreeNodeFtp>(ftp, "Mirror");
        ASSERT_NE(source_, nullptr);
        // The group's value and the node's own value differ.
        auto group_copy = tree().clone(ftp, false);
        // Nodes of the tree are changed by editing a clone and passing it to update_ds, not by
        // writing to them directly.
        group_copy->opts()->set_scan_cache(77);
        ASSERT_TRUE(tvx_->update_ds(ftp, group_copy.get(), 0, nullptr));
        auto own = tree().clone(source_, false);
        own->opts()->set_scan_cache(5);
        // With the bit cleared the source starts on its own value, and the tests tick the box
        // themselves.
        own->set_inh_params(KT_OPT_CONNECTIONS, false);
        ASSERT_TRUE(tvx_->update_ds(source_, own.get(), 0, nullptr));
        // Taken after both updates, so the clone carries the 5 and the cleared inherit bit.
        clone_ = tree().clone(source_, false);
    }
    KT_DsTreeNode* ftp_group_ = nullptr;
    KT_DsTreeNode* source_ = nullptr;
    std::unique_ptr<KT_DsTreeNode> clone_;
};

TEST_F(DsPropBase, InheritShowsTheGroupsValuesGreyedAndKeepsTheOwnOnOk) {
    ScanSheet sheet(clone_.get(), source_, &tree());
    sheet.Init();
    ASSERT_TRUE(sheet.SetActivePage(&sheet.scan));
    ScanPage& page = sheet.scan;
    ASSERT_NE(page.Inherit(), nullptr);
    EXPECT_FALSE(page.Inherit()->isHidden());
    EXPECT_EQ(page.Inherit()->text(),
              QStringLiteral("Inherit properties from the parent node (%1).")
                  .arg(ToQString(ftp_group_->name())));
    EXPECT_EQ(page.edit->text(), QStringLiteral("5"));
    page.edit->setText(QStringLiteral("9"));

    // Ticking first stores the 9 in the node's own record and then shows the group's value. In the
    // other order the edit would be lost, or would land in the wrong record.
    page.Inherit()->setChecked(true);
    EXPECT_EQ(page.edit->text(), QStringLiteral("77"));
    EXPECT_FALSE(page.edit->isEnabled());
    EXPECT_FALSE(page.Reset()->isEnabled());
    // The box itself must stay enabled while the rest is greyed, or the inheritance could not be
    // switched off again.
    EXPECT_TRUE(page.Inherit()->isEnabled());
    // The bit reaches the clone on the tick itself, before OK is pressed.
    EXPECT_TRUE(clone_->iparams(KT_OPT_CONNECTIONS));

    ASSERT_TRUE(sheet.PressOk());
    // The own value keeps the edit made before ticking; the bit stays set.
    EXPECT_EQ(clone_->opts()->scan_cache(), 9u);
    EXPECT_TRUE(clone_->iparams(KT_OPT_CONNECTIONS));
    EXPECT_EQ(ftp_group_->opts()->scan_cache(), 77u);
}

TEST_F(DsPropBase, UntickingBringsBackTheOwnValuesWithEarlierEdits) {
    ScanSheet sheet(clone_.get(), source_, &tree());
    sheet.Init();
    ASSERT_TRUE(sheet.SetActivePage(&sheet.scan));
    ScanPage& page = sheet.scan;
    page.edit->setText(QStringLiteral("12"));
    page.Inherit()->setChecked(true);
    // An edit of the greyed value would only reach the group's private copy.
    page.Inherit()->setChecked(false);
    // 12 and not the 5 the sheet was opened with: the edit was stored when the box was ticked and
    // is read back from the node's own record.
    EXPECT_EQ(page.edit->text(), QStringLiteral("12"));
    EXPECT_TRUE(page.edit->isEnabled());
    EXPECT_FALSE(clone_->iparams(KT_OPT_CONNECTIONS));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(clone_->opts()->scan_cache(), 12u);
}

TEST_F(DsPropBase, ANodeWithoutSupplyingGroupShowsNoInheritBox) {
    // The bit is set but the null tree node leaves no group to supply values, so the page must
    // fall back to the node's own 5 and keep it editable.
    clone_->set_inh_params(KT_OPT_CONNECTIONS, true);
    ScanSheet sheet(clone_.get(), nullptr, &tree());
    sheet.Init();
    ASSERT_TRUE(sheet.SetActivePage(&sheet.scan));
    EXPECT_TRUE(sheet.scan.Inherit()->isHidden());
    EXPECT_EQ(sheet.scan.edit->text(), QStringLiteral("5"));
    EXPECT_TRUE(sheet.scan.edit->isEnabled());
}

TEST_F(DsPropBase, ResetToDefaultsReachesTheRecordOnlyOnOk) {
    {
        ScanSheet sheet(clone_.get(), source_, &tree());
        sheet.Init();
        ASSERT_TRUE(sheet.SetActivePage(&sheet.scan));
        sheet.scan.Reset()->click();
        EXPECT_EQ(sheet.scan.edit->text(), QStringLiteral("0"));
        // The reset has so far changed what the field shows, not the clone: the defaults are a
        // record of the page's own.
        EXPECT_EQ(clone_->opts()->scan_cache(), 5u);
        sheet.PressCancel();
    }
    EXPECT_EQ(clone_->opts()->scan_cache(), 5u);
    // A new sheet over the same clone starts from the stored 5 again; the reset in the cancelled
    // sheet leaves no trace.
    ScanSheet sheet(clone_.get(), source_, &tree());
    sheet.Init();
    ASSERT_TRUE(sheet.SetActivePage(&sheet.scan));
    sheet.scan.Reset()->click();
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(clone_->opts()->scan_cache(), 0u);
}

TEST_F(DsPropBase, AFieldOutOfRangeKeepsThePageAndFocusesTheField) {
    ScanSheet sheet(clone_.get(), source_, &tree());
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(&sheet.scan));
    sheet.scan.edit->setText(QStringLiteral("40000"));
    // Leaving the page is refused.
    EXPECT_FALSE(sheet.SetActivePage(&sheet.first));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Please enter an integer between 0 and 32767."));
    EXPECT_EQ(sheet.GetActivePage(), &sheet.scan);
    // OK meets the same bad field and is refused too, so 40000 never reaches the record and the 5
    // stays.
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(clone_->opts()->scan_cache(), 5u);
    // Qt's focusWidget names the child that would get the focus once the window is active, so the
    // check holds even if the window system never activates the sheet.
    EXPECT_EQ(sheet.focusWidget(), sheet.scan.edit);
}

TEST_F(DsPropBase, AFieldErrorOnAnotherPageBringsThatPageForward) {
    ScanSheet sheet(clone_.get(), source_, &tree());
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(&sheet.scan));
    // The first page is active again when the error is reported, so the change back to the scan
    // page can only come from ReportFieldError.
    ASSERT_TRUE(sheet.SetActivePage(&sheet.first));
    CDsPropPage::ReportFieldError(ScanPage::kIdcScan, &sheet.scan, QStringLiteral("Bad."));
    EXPECT_EQ(sheet.GetActivePage(), &sheet.scan);
    EXPECT_EQ(sheet.focusWidget(), sheet.scan.edit);
    ASSERT_EQ(errors_.size(), 1u);
}

TEST_F(DsPropBase, ThePageLeftLastIsRememberedPerSheetKind) {
    EXPECT_EQ(CTarvexApp::Get().open_ds_sheet, nullptr);
    {
        ScanSheet sheet(clone_.get(), source_, &tree());
        // The sheet is registered as the open one by its construction, before Init, and is no
        // longer registered once it has gone out of scope.
        EXPECT_EQ(CTarvexApp::Get().open_ds_sheet, &sheet);
        sheet.Init();
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        ASSERT_TRUE(sheet.SetActivePage(&sheet.scan));
        // Cancel discards edits, yet the page index is remembered all the same.
        sheet.PressCancel();
    }
    EXPECT_EQ(CTarvexApp::Get().open_ds_sheet, nullptr);
    ScanSheet sheet(clone_.get(), source_, &tree());
    sheet.Init();
    EXPECT_EQ(sheet.GetActivePage(), &sheet.scan);
    // A sheet of another kind keeps its own index.
    ScanSheet other(clone_.get(), source_, &tree(), QStringLiteral("DsTreePg(Std)"));
    other.Init();
    EXPECT_EQ(other.GetActivePage(), &other.first);
}

// ---- EditDsProperties

class DsEdit : public ds_rig::DsRig {
protected:
    void TearDown() override {
        // The runner is set process-wide, so it is taken out here before it can answer for a sheet
        // in a later test.
        ClientServices::Replace(&ClientServices::ds_sheet_runner, nullptr);
        DsRig::TearDown();
    }
    // The sheet's run: the description typed on the first page, then OK or Cancel.
    static void Describe(const QString& text, bool ok) {
        // Stands in for the user's session with the sheet. Text and flag are captured by value
        // because the runner is called later, from EditDsProperties, when Describe has already
        // returned. It needs a sheet whose page 0 is a CDsPropPage with a description line edit.
        ClientServices::Replace(&ClientServices::ds_sheet_runner, [text, ok](CDsProp& sheet) {
            sheet.Init();
            auto* edit = qobject_cast<QLineEdit*>(
                static_cast<CDsPropPage*>(sheet.GetPage(0))->Control(kIdcDescription));
            edit->setText(text);
            // An OK that the sheet refuses is returned as 0, since the sheet then has no result of
            // its own to give.
            if (ok) return sheet.PressOk() ? sheet.result() : 0;
            sheet.PressCancel();
            return sheet.result();
        });
    }
};

TEST_F(DsEdit, OkAppliesTheCloneAndCancelChangesNothing) {
    KT_DsTreeNode* local = tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    const KT_String before = local->comment();
    Describe(QStringLiteral("scratch disk"), false);
    // True even after Cancel: the return value says that the node had a sheet to run, not that
    // something was changed.
    EXPECT_TRUE(EditDsProperties(local, nullptr, nullptr, false, tvx_.get()));
    EXPECT_EQ(local->comment(), before);

    Describe(QStringLiteral("scratch disk"), true);
    EXPECT_TRUE(EditDsProperties(local, nullptr, nullptr, false, tvx_.get()));
    EXPECT_EQ(local->comment(), ku("scratch disk"));
}

TEST_F(DsEdit, ADetachedCopyTakesTheEditAndTheTreeDoesNot) {
    KT_DsTreeNode* local = tree().find(KT_DS_NODE_STD, false);
    auto copy = tree().clone(local, false);
    Describe(QStringLiteral("copy only"), true);
    // With a copy as second argument the accepted edit goes into that copy, and the node in the
    // tree keeps its description.
    EXPECT_TRUE(EditDsProperties(local, copy.get(), nullptr, false, tvx_.get()));
    EXPECT_EQ(copy->comment(), ku("copy only"));
    EXPECT_NE(local->comment(), ku("copy only"));
}

TEST_F(DsEdit, NoNodeOrANodeWithoutSheetGivesFalse) {
    EXPECT_FALSE(EditDsProperties(nullptr, nullptr, nullptr, false, tvx_.get()));
    KT_DsTreeNode* favourites = tree().find(KT_DS_NODE_FVRT, true);
    ASSERT_NE(favourites, nullptr);
    // The favourites group exists but DsSheetOf has no sheet for it, so the call ends like the one
    // without a node.
    EXPECT_FALSE(EditDsProperties(favourites, nullptr, nullptr, false, tvx_.get()));
}

}  // namespace ds_prop_test

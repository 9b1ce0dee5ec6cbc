// The file properties sheets off screen: the Main page's texts, the permission boxes from the
// listed access texts, the value and mask fields both ways, the lock list, and what the
// Properties command queues after OK (against the library's local data source for the rename).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "lib_rig.h"
#include "model/kt_ds_tree.h"
#include "model/kt_protocol.h"
#include "transfer/client/browse/ui/browse_proto.h"
#include "transfer/client/browse/ui/file_prop.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace fileprop_sheets_test {

using namespace tarvex;
using lib_rig::ku;

// The type picks the browse row and so the sheet. The host text is the same for each type and the
// two remaining strings stay empty, since the sheets built with this id are driven by their
// selection and not by a connection.
KT_FileManId Ds(std::uint16_t type) {
    return KT_FileManId(KT_DsId(type, KT_String(u"host"), KT_String(), KT_String()), 0);
}
constexpr std::uint16_t kLocal = KT_DS_NODE_STD, kFtp = KT_DS_NODE_FTP, kSftp = KT_DS_NODE_SFTP,
                        kHttp = KT_DS_NODE_HTTP;

// The permission page of a protocol's sheet, as its browse row names it.
const PermPage& PageOf(std::uint16_t type) {
    // Both the row and its permissions pointer are dereferenced without a check, so call this with
    // a type whose browse row has a permission page. The box numbering used by Box comes from the
    // page returned here.
    return *BrowseProtocolOf(KT_Protocols::find(static_cast<KT_DS_NODE_TYPE>(type)))
                ->file_prop.permissions;
}

// Looks a control up by object name anywhere below the parent. A missing control is recorded as a
// failure but still returned as null, because ASSERT macros cannot be used in a function that
// returns a value. Callers dereference the result directly, so use findChild itself when a control
// is expected to be absent.
template <class W>
W* Control(const QWidget& parent, const char* name) {
    W* widget = parent.findChild<W*>(QLatin1StringView(name));
    EXPECT_NE(widget, nullptr) << "control " << name;
    return widget;
}

// Builds a listed entry whose date text is fixed and whose owner, group and size have defaults.
// Two entries made with the defaults therefore differ in name and access text alone, which keeps
// the permission tests independent of the other columns.
std::unique_ptr<KT_FileData> Ext(const char* name, const char* accf, const char* owner = "ftp",
                                 const char* group = "ftp", std::int64_t size = 10) {
    auto e =
        std::make_unique<KT_FileDataExt>(ku(name), ku("Dec 14 22:00"), size, ku(accf), ku(owner),
                                         ku(group), KT_Time(), KT_String(), KT_String());
    e->set_accf(ku(accf));
    // Marks the size as exact. The Main page test relies on this entry showing its full byte
    // count, "1024 byte(s)" for a size of 1024.
    e->add_flags(KT_FD_SZ_EXACT);
    return e;
}

// Takes the entries over and fills the name list and the entry list in the same order, so index i
// means the same file in both. The selection claims a directory by default; AttributeBySheet
// resets that for its plain files.
FilePropSelection Sel(std::vector<std::unique_ptr<KT_FileData>> entries) {
    FilePropSelection s;
    s.sel.has_dir = true;
    for (auto& e : entries) {
        (void)s.sel.names.append(e->name());
        // The name has to be appended before this move, which leaves e null.
        s.entries.push_back(std::move(e));
    }
    return s;
}

// Uses the access texts as the variable part: both entries share owner, group and size, so a
// grayed box on the sheet can come only from a difference between a and b.
std::vector<std::unique_ptr<KT_FileData>> Two(const char* a, const char* b) {
    std::vector<std::unique_ptr<KT_FileData>> v;
    v.push_back(Ext("a", a));
    v.push_back(Ext("b", b));
    return v;
}

class FileSheets : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed, and the tests here
    // build sheets straight away.
    void SetUp() override { qt_test::App(); }

    // Gives back a sheet that is already shown, or null with a recorded failure. Tests keep the
    // selection in a variable declared before the sheet, so it outlives the sheet. The parameter
    // record is a fresh default one; a test that needs its own record calls NewFilePropSheet
    // directly.
    std::unique_ptr<CFileProp> Sheet(std::uint16_t type, const FilePropSelection& sel,
                                     FilePropTexts texts = {}) {
        auto sheet = NewFilePropSheet(nullptr, KT_FileReqTransParamsSetPerm(), sel, Ds(type),
                                      nullptr, texts);
        EXPECT_NE(sheet, nullptr);
        if (sheet) sheet->show();
        return sheet;
    }
    // The index counts boxes on the page of the given type, so the same number can mean different
    // things: 2 is owner execute for SFTP, while 1 is Hidden for local files. Pass the type the
    // sheet was made with.
    static QCheckBox* Box(const CFileProp& sheet, std::uint16_t type, std::size_t i) {
        return Control<QCheckBox>(*sheet.perm_page(), CFilePropPermBoxes::BoxName(PageOf(type), i));
    }
};

// The two texts are 755 and 644. Bits set in both give the value 644, and the bits that differ,
// 111, drop out of the mask. SFTP starts from nine boxes, so 777 without 111 is 666; FTP has three
// special bits more, so 7777 without 111 is 7666.
TEST_F(FileSheets, MixedExecuteGivesValue644AndAMaskOfTheDecidedBoxes) {
    struct Case {
        std::uint16_t type;
        const char* mask;
    };
    for (const Case& c : {Case{kSftp, "666"}, Case{kFtp, "7666"}}) {
        SCOPED_TRACE(c.mask);
        const FilePropSelection sel = Sel(Two("-rwxr-xr-x", "-rw-r--r--"));
        auto sheet = Sheet(c.type, sel);
        std::uint32_t value = 0, mask = 0;
        // Read before the permission page is activated, so the result has to come from the listed
        // texts. The fields compared further down must then show the same two numbers.
        sheet->GetPermMask(value, mask);
        EXPECT_EQ(OctalText(value), "644");
        EXPECT_EQ(OctalText(mask), c.mask);
        ASSERT_TRUE(sheet->SetActivePage(sheet->perm_page()));
        EXPECT_EQ(Control<QLineEdit>(*sheet->perm_page(), CFilePropPermBoxes::kValue)->text(),
                  QStringLiteral("644"));
        EXPECT_EQ(Control<QLineEdit>(*sheet->perm_page(), CFilePropPermBoxes::kMask)->text(),
                  QString::fromUtf8(c.mask));
        EXPECT_EQ(Box(*sheet, c.type, 0)->checkState(), Qt::Checked);           // owner read
        // Bit 100 is set in 755 and clear in 644, so it is outside the mask and the box is gray. A
        // clear box, such as group write below, means the bit is in the mask with value 0.
        EXPECT_EQ(Box(*sheet, c.type, 2)->checkState(), Qt::PartiallyChecked);  // owner execute
        EXPECT_EQ(Box(*sheet, c.type, 4)->checkState(), Qt::Unchecked);         // group write
        // The special bits are inside the FTP mask 7666 and neither text sets them, so set UID is
        // decided and clear. SFTP has no such box, which is why its mask stops at three digits.
        if (c.type == kFtp)
            EXPECT_EQ(Box(*sheet, c.type, 9)->checkState(), Qt::Unchecked);  // set UID
        else
            EXPECT_EQ(sheet->perm_page()->findChild<QCheckBox*>(QStringLiteral("setUid")), nullptr);
    }
}

TEST_F(FileSheets, FieldsAndBoxesFollowEachOther) {
    const FilePropSelection sel = Sel(Two("-rw-r--r--", "-rw-r--r--"));
    auto sheet = Sheet(kSftp, sel);
    ASSERT_TRUE(sheet->SetActivePage(sheet->perm_page()));
    auto* value = Control<QLineEdit>(*sheet->perm_page(), CFilePropPermBoxes::kValue);
    auto* mask = Control<QLineEdit>(*sheet->perm_page(), CFilePropPermBoxes::kMask);
    // A bit shows as checked or clear only while the mask contains it. With all nine bits in the
    // mask, 755 checks owner execute (100) and group execute (010) and leaves group write (020)
    // clear.
    mask->setText(QStringLiteral("777"));
    value->setText(QStringLiteral("755"));
    EXPECT_EQ(Box(*sheet, kSftp, 2)->checkState(), Qt::Checked);
    EXPECT_EQ(Box(*sheet, kSftp, 4)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Box(*sheet, kSftp, 5)->checkState(), Qt::Checked);
    // An empty mask leaves all nine bits undecided, so the boxes turn gray even though the value
    // field was last set to 755.
    mask->setText(QStringLiteral("0"));
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(Box(*sheet, kSftp, i)->checkState(), Qt::PartiallyChecked) << i;
    // A click writes both fields at once, without a leading zero: grayed, then cleared, then set.
    Box(*sheet, kSftp, 0)->click();
    // The click moved owner read from gray to clear: its bit 400 enters the mask, and the value
    // counts checked boxes alone. The old 755 is gone from the field because the other eight boxes
    // are gray.
    EXPECT_EQ(mask->text(), QStringLiteral("400"));
    EXPECT_EQ(value->text(), QStringLiteral("0"));
    // Two clicks take owner write from gray through clear to checked. Its bit 200 joins the mask,
    // 400 + 200 = 600, and is the one bit set in the value.
    Box(*sheet, kSftp, 1)->click();
    Box(*sheet, kSftp, 1)->click();
    EXPECT_EQ(mask->text(), QStringLiteral("600"));
    EXPECT_EQ(value->text(), QStringLiteral("200"));
    // OK carries the page's state into the parameter record, so params() is read after it. The
    // expected numbers are octal literals matching the field texts 200 and 600.
    ASSERT_TRUE(sheet->PressOk());
    EXPECT_EQ(sheet->params().perm(), 0200u);
    EXPECT_EQ(sheet->params().mask(), 0600u);
}

TEST_F(FileSheets, LocalAttributesAndTheConditionalSecondPage) {
    std::vector<std::unique_ptr<KT_FileData>> v;
    v.push_back(Ext(".x.txt", "-r--r--r--"));
    const FilePropSelection sel = Sel(std::move(v));
    auto sheet = Sheet(kLocal, sel);
    std::uint32_t value = 0, mask = 0;
    sheet->GetPermMask(value, mask);
    // Local files have two boxes, one bit each. The text lacks owner write, so read-only is set,
    // and the name starts with a dot, so hidden is set: 1 + 2 = 3. With one entry nothing can
    // differ, so the mask is 3 as well.
    EXPECT_EQ(OctalText(value), "3");
    EXPECT_EQ(OctalText(mask), "3");
    EXPECT_EQ(sheet->perm_page()->caption(), QStringLiteral("Attributes"));
    ASSERT_TRUE(sheet->SetActivePage(sheet->perm_page()));
    // Hidden is the name's leading dot; there is no System or Archive.
    EXPECT_EQ(Box(*sheet, kLocal, 1)->checkState(), Qt::Checked);
    // Absence is the expected outcome here, so the lookup goes through findChild; Control would
    // record a failure for the null result.
    EXPECT_EQ(sheet->perm_page()->findChild<QCheckBox*>(QStringLiteral("system")), nullptr);
    EXPECT_EQ(sheet->perm_page()->findChild<QCheckBox*>(QStringLiteral("archive")), nullptr);
    EXPECT_EQ(
        sheet->main_page()->findChild<QLineEdit*>(QLatin1StringView(CFilePropBaseMain::kServer)),
        nullptr);

    // Entries without an access text: no second page.
    FilePropSelection plain;
    plain.entries.push_back(std::make_unique<KT_FileData>(ku("y"), false));
    (void)plain.sel.names.append(ku("y"));
    EXPECT_EQ(Sheet(kFtp, plain)->perm_page(), nullptr);
    // No entries at all: the page shows the record's value and mask.
    FilePropSelection none;
    KT_FileReqTransParamsSetPerm params;
    // The second argument is the mask, 770: the rights of others are left undecided. Both numbers
    // have to reach the fields unchanged, as there is no listed text to derive them from.
    params.set_perm(0640, 0770);
    auto empty = NewFilePropSheet(nullptr, params, none, Ds(kSftp), nullptr, {});
    ASSERT_NE(empty->perm_page(), nullptr);
    empty->show();
    ASSERT_TRUE(empty->SetActivePage(empty->perm_page()));
    EXPECT_EQ(Control<QLineEdit>(*empty->perm_page(), CFilePropPermBoxes::kValue)->text(),
              QStringLiteral("640"));
    EXPECT_EQ(Control<QLineEdit>(*empty->perm_page(), CFilePropPermBoxes::kMask)->text(),
              QStringLiteral("770"));
}

// A field shows a text when the whole selection agrees on it and is empty otherwise. The first
// half uses one entry with an editable name, the second half two entries that agree on the group
// alone.
TEST_F(FileSheets, MainPageShowsTheSelectionsCommonTexts) {
    FilePropTexts texts;
    texts.name = QStringLiteral("a");
    texts.server = QStringLiteral("ftp.example");
    texts.name_editable = true;
    std::vector<std::unique_ptr<KT_FileData>> same;
    same.push_back(Ext("a", "-rw-r--r--", "joe", "staff", 1024));
    const FilePropSelection one = Sel(std::move(same));
    auto sheet = Sheet(kFtp, one, texts);
    const QWidget& main = *sheet->main_page();
    EXPECT_TRUE(Control<QLineEdit>(main, CFilePropBaseMain::kFile)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(main, CFilePropBaseMain::kUser)->text(), QStringLiteral("joe"));
    EXPECT_EQ(Control<QLineEdit>(main, CFilePropBaseMain::kSize)->text(),
              QStringLiteral("1024 byte(s)"));
    EXPECT_EQ(Control<QLineEdit>(main, CFilePropBaseMain::kServer)->text(),
              QStringLiteral("ftp.example"));

    std::vector<std::unique_ptr<KT_FileData>> differ;
    differ.push_back(Ext("a", "-rw-r--r--", "joe", "staff", 1));
    differ.push_back(Ext("b", "-rw-r--r--", "ann", "staff", 2));
    const FilePropSelection two = Sel(std::move(differ));
    // No texts are passed, so name_editable keeps its default and the File field is disabled. The
    // owners joe and ann and the sizes 1 and 2 differ, which empties those fields, while the
    // shared group staff is still shown.
    auto several = Sheet(kSftp, two);
    const QWidget& main2 = *several->main_page();
    EXPECT_FALSE(Control<QLineEdit>(main2, CFilePropBaseMain::kFile)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(main2, CFilePropBaseMain::kUser)->text().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(main2, CFilePropBaseMain::kGroup)->text(),
              QStringLiteral("staff"));
    EXPECT_TRUE(Control<QLineEdit>(main2, CFilePropBaseMain::kSize)->text().isEmpty());
}

TEST_F(FileSheets, LockListOrderedByTokenWithDuplicates) {
    FilePropSelection sel;
    for (const char* name : {"a", "b"}) {
        auto dav = std::make_unique<KT_FileDataDav>(ku(name), false);
        // The locks are added with tok-b first, so a list in insertion order would fail the row
        // checks below. Both entries carry the same two tokens.
        dav->add(KT_FileDavLock(ku("tok-b"), ku("me"), ku("exclusive"), ku("0"), KT_String()));
        dav->add(KT_FileDavLock(ku("tok-a"), KT_String(), ku("shared"), ku("0"), ku("Second-60")));
        (void)sel.sel.names.append(ku(name));
        sel.entries.push_back(std::move(dav));
    }
    auto sheet = Sheet(kHttp, sel);
    std::uint32_t value = 0, mask = 0;
    sheet->GetPermMask(value, mask);
    // A lock page has no permission bits to offer, so value and mask both stay 0 and nothing is
    // marked as decided.
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(mask, 0u);
    ASSERT_TRUE(sheet->SetActivePage(sheet->perm_page()));
    auto* list = Control<QTreeWidget>(*sheet->perm_page(), CFilePropHttpLock::kList);
    // Two entries with two locks each give four rows: equal tokens from different entries are kept
    // apart, not merged. Sorting by token puts the two tok-a rows in front of the two tok-b rows.
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("tok-a"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("tok-a"));
    // The brackets hold scope, owner and timeout, and an empty timeout is left out. The tok-a rows
    // have no owner and show the bare token, even though that lock has a scope and a timeout.
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("tok-b (exclusive, me)"));
    EXPECT_EQ(CFilePropHttpLock::RowText(
                  KT_FileDavLock(ku("t"), ku("o"), ku("s"), ku("0"), ku("Infinite"))),
              QStringLiteral("t (s, o, Infinite)"));

    FilePropSelection bare;
    bare.entries.push_back(std::make_unique<KT_FileDataDav>(ku("c"), false));
    (void)bare.sel.names.append(ku("c"));
    auto empty = Sheet(kHttp, bare);
    ASSERT_TRUE(empty->SetActivePage(empty->perm_page()));
    // Without locks the column starts at 100 pixels; laid out in its sheet, the list's one
    // column stretches over the list's width.
    EXPECT_GE(Control<QTreeWidget>(*empty->perm_page(), CFilePropHttpLock::kList)->columnWidth(0),
              100);
}

// ---- the Properties command over the library

class FileProperties : public lib_rig::LibRig {};

// Properties over one FTP entry listed as `accf`: the permission page opened when `show_page`,
// `box` (a box's object name, null for none) clicked on it, then OK.
FilePropResult PermsBySheet(KT_Tvx& tvx, const char* accf, bool show_page, const char* box) {
    std::vector<std::unique_ptr<KT_FileData>> v;
    v.push_back(Ext("f", accf));
    const FilePropSelection sel = Sel(std::move(v));
    // The callback plays the user: it gets the sheet, works its controls and returns whether OK
    // went through. If the page cannot be opened it returns false before OK is pressed.
    return ShowFileProperties(nullptr, tvx, Ds(kFtp), sel, {}, [&](CFileProp& sheet) {
        sheet.show();
        if (show_page && !sheet.SetActivePage(sheet.perm_page())) return false;
        if (box) Control<QCheckBox>(*sheet.perm_page(), box)->click();
        return sheet.PressOk();
    });
}

// The listed text has a trailing dot as its eleventh character, which must not disturb the reading
// of 644. The loop also proves that merely opening the permission page does not count as an edit:
// in both rounds perm_changed stays false and no request number is returned.
TEST_F(FileProperties, UneditedElevenCharacterTextQueuesNoPermissionChange) {
    KT_Tvx& tvx = StartFacade();
    for (bool show_page : {false, true}) {
        SCOPED_TRACE(show_page);
        const FilePropResult r = PermsBySheet(tvx, "-rw-r--r--.", show_page, nullptr);
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.perm_changed);
        EXPECT_EQ(r.set_perm, 0u);
        EXPECT_EQ(OctalText(r.perm_value), "644");
        // One entry decides all twelve FTP bits, so the mask is full even though no change is
        // queued. The value and mask alone therefore do not tell whether something was edited;
        // perm_changed does.
        EXPECT_EQ(OctalText(r.perm_mask), "7777");
    }
    // A box clicked on the page (owner execute) is a change.
    const FilePropResult r = PermsBySheet(tvx, "-rw-r--r--.", true, "ownerExecute");
    EXPECT_TRUE(r.perm_changed);
    // Owner execute adds 100 to the listed 644.
    EXPECT_EQ(OctalText(r.perm_value), "744");
}

// Properties over local files of `dir` (name and listed mode text each), with the Attributes
// page's box `box` ("readOnly", "hidden") set to `state` before OK.
FilePropResult AttributeBySheet(KT_Tvx& tvx, const KT_FileManId& id, const std::string& dir,
                                const std::vector<std::pair<const char*, const char*>>& files,
                                const char* box, Qt::CheckState state) {
    std::vector<std::unique_ptr<KT_FileData>> v;
    for (const auto& [name, mode] : files) v.push_back(Ext(name, mode));
    FilePropSelection sel = Sel(std::move(v));
    // Sel marks a directory in the selection; these entries are plain files.
    sel.sel.has_dir = false;
    // The folder text is split by the path rules of the manager behind id, so id must already be
    // registered with tvx when this runs.
    EXPECT_TRUE(tvx.man_path(id).split_path(ku(dir), sel.sel.dir));
    return ShowFileProperties(nullptr, tvx, id, sel, {}, [box, state](CFileProp& s) {
        s.show();
        if (!s.SetActivePage(s.perm_page())) return false;
        Control<QCheckBox>(*s.perm_page(), box)->setCheckState(state);
        // setCheckState does not emit clicked, so the signal is emitted by hand to make the page
        // treat the new state as a user's choice. A real click() would step to the next state
        // instead of reaching the wanted one directly.
        Control<QCheckBox>(*s.perm_page(), box)->clicked();
        return s.PressOk();
    });
}
constexpr const char* kReadOnlyBox = "readOnly";
constexpr const char* kHiddenBox = "hidden";

TEST_F(FileProperties, HiddenAddsOrTakesAwayTheLeadingDot) {
    namespace fs = std::filesystem;
    KT_Tvx& tvx = StartFacade();
    const std::string dir = root_ + "/hidden";
    fs::create_directories(dir);
    for (const char* name : {"a.txt", ".b.txt", "c.txt"}) std::ofstream(dir + "/" + name) << name;
    KT_DsTreeNode* local = tvx.tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    // The sheet's commands need a registered manager. The id returned here is used for the whole
    // test and is given back with unreg_man at the end.
    const KT_FileManId id = tvx.reg_man(KT_FileManId(local->id(), 0));
    ASSERT_TRUE(id.valid_man());
    // Mixed at the start, ticked: the one without a dot gets one, no permission changes.
    const FilePropResult hide = AttributeBySheet(
        tvx, id, dir, {{"a.txt", "-rw-r--r--"}, {".b.txt", "-rw-r--r--"}}, kHiddenBox, Qt::Checked);
    EXPECT_EQ(hide.set_perm, 0u);
    EXPECT_NE(hide.rename, 0u);
    // OK only queues the rename, so the result on disk is waited for. Once .a.txt exists, the
    // checks that follow can look at the folder directly.
    EXPECT_TRUE(lib_rig::SpinUntil([&] { return fs::exists(dir + "/.a.txt"); }));
    EXPECT_FALSE(fs::exists(dir + "/a.txt"));
    EXPECT_TRUE(fs::exists(dir + "/.b.txt"));
    // Unticked: the dots go.
    const FilePropResult show =
        AttributeBySheet(tvx, id, dir, {{".a.txt", "-rw-r--r--"}, {".b.txt", "-rw-r--r--"}},
                         kHiddenBox, Qt::Unchecked);
    // This step builds on the files left by the previous one, where both names have a dot. Both
    // must be renamed, so the wait covers the two new names together.
    EXPECT_NE(show.rename, 0u);
    EXPECT_TRUE(lib_rig::SpinUntil(
        [&] { return fs::exists(dir + "/a.txt") && fs::exists(dir + "/b.txt"); }));
    // Left as it was: no rename.
    const FilePropResult same =
        AttributeBySheet(tvx, id, dir, {{"c.txt", "-rw-r--r--"}}, kHiddenBox, Qt::Unchecked);
    // The box is set to the state it already had and clicked is emitted all the same. What counts
    // is the comparison with the file's own name, so no request is made.
    EXPECT_EQ(same.rename, 0u);
    EXPECT_EQ(same.set_perm, 0u);
    tvx.unreg_man(id);
}

TEST(LocalAttributes, HiddenIsTheLeadingDot) {
    EXPECT_EQ(LocalNameHidden(u"a.txt", true), u".a.txt");
    EXPECT_EQ(LocalNameHidden(u".a.txt", true), u".a.txt");
    EXPECT_EQ(LocalNameHidden(u".a.txt", false), u"a.txt");
    // All leading dots go, not just one: "..a" turned into ".a" would still be hidden. By the same
    // rule "..." becomes empty, and a name without a dot is returned unchanged.
    EXPECT_EQ(LocalNameHidden(u"..a", false), u"a");
    EXPECT_EQ(LocalNameHidden(u"a", false), u"a");
    EXPECT_EQ(LocalNameHidden(u"...", false), u"");
    // Hiding adds a dot only where there is none, so names that already start with one stay as
    // they are.
    EXPECT_EQ(LocalNameHidden(u"..", true), u"..");
}

// Reads the rights from disk and keeps the permission bits alone, so they can be compared for
// equality with the perms values in the test table.
std::filesystem::perms PermsOf(const std::string& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

TEST_F(FileProperties, ReadOnlyChangesOnlyTheOwnersWritePermission) {
    namespace fs = std::filesystem;
    using P = fs::perms;
    KT_Tvx& tvx = StartFacade();
    const std::string dir = root_ + "/attrs";
    fs::create_directories(dir);
    KT_DsTreeNode* local = tvx.tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    const KT_FileManId id = tvx.reg_man(KT_FileManId(local->id(), 0));
    ASSERT_TRUE(id.valid_man());
    struct Case {
        const char* name;
        P before;
        const char* listed;
        bool read_only;
        P after;
    };
    const P rw_r_r = P::owner_read | P::owner_write | P::group_read | P::others_read;
    const P r_r_r = P::owner_read | P::group_read | P::others_read;
    const P r_rw_ = P::owner_read | P::group_read | P::group_write;
    // The listed text must describe the same rights as the before column, because the sheet works
    // from the text. In octal the rows are 644 to 444, 444 to 644 and 460 to 660. The last one
    // shows that clearing read-only adds owner write and leaves the group's write right and the
    // empty rights of others alone.
    for (const Case& c : {Case{"plain.txt", rw_r_r, "-rw-r--r--", true, r_r_r},
                          Case{"locked.txt", r_r_r, "-r--r--r--", false, rw_r_r},
                          Case{".hidden", r_rw_, "-r--rw----", false, r_rw_ | P::owner_write}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        // The temporary stream closes at the end of this statement, so the file is written before
        // the next line may take its write permission away.
        std::ofstream(path) << "x";
        fs::permissions(path, c.before);
        const FilePropResult r = AttributeBySheet(tvx, id, dir, {{c.name, c.listed}}, kReadOnlyBox,
                                                  c.read_only ? Qt::Checked : Qt::Unchecked);
        EXPECT_TRUE(r.perm_changed);
        EXPECT_NE(r.set_perm, 0u);
        // The change is carried out after OK has returned, so the test waits for the exact set of
        // rights. Comparing the whole set also catches a bit changed by mistake for group or
        // others.
        EXPECT_TRUE(lib_rig::SpinUntil([&] { return PermsOf(path) == c.after; }))
            << std::oct << static_cast<unsigned>(PermsOf(path));
    }
    tvx.unreg_man(id);
}

// Properties over one local entry of `dir` whose File field is set to `to` before OK.
FilePropResult RenameBySheet(KT_Tvx& tvx, const KT_FileManId& id, const std::string& dir,
                             const char* from, const char* to) {
    std::vector<std::unique_ptr<KT_FileData>> v;
    v.push_back(Ext(from, "A"));
    FilePropSelection sel = Sel(std::move(v));
    EXPECT_TRUE(tvx.man_path(id).split_path(ku(dir), sel.sel.dir));
    FilePropTexts texts;
    // The field starts with the old name and has to be editable, so the text put in by the
    // callback differs from the starting text and counts as a rename.
    texts.name = QString::fromUtf8(from);
    texts.name_editable = true;
    return ShowFileProperties(nullptr, tvx, id, sel, texts, [to](CFileProp& s) {
        s.show();
        Control<QLineEdit>(*s.main_page(), CFilePropBaseMain::kFile)
            ->setText(QString::fromUtf8(to));
        return s.PressOk();
    });
}

TEST_F(FileProperties, RenameThroughPropertiesMakesOneRenameRequest) {
    KT_Tvx& tvx = StartFacade();
    const std::string dir = root_ + "/local";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/old.txt") << "x";
    KT_DsTreeNode* local = tvx.tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    const KT_FileManId id = tvx.reg_man(KT_FileManId(local->id(), 0));
    ASSERT_TRUE(id.valid_man());

    const FilePropResult r = RenameBySheet(tvx, id, dir, "old.txt", "new.txt");
    EXPECT_TRUE(r.ok);
    // The permission page was not touched, so the rename is the one request made: its number is
    // nonzero while set_perm stays 0.
    EXPECT_FALSE(r.perm_changed);
    EXPECT_EQ(r.set_perm, 0u);
    EXPECT_NE(r.rename, 0u);
    EXPECT_TRUE(lib_rig::SpinUntil([&] { return std::filesystem::exists(dir + "/new.txt"); }));
    EXPECT_FALSE(std::filesystem::exists(dir + "/old.txt"));

    // A name with a separator would leave the folder: refused, nothing queued.
    std::ofstream(dir + "/keep.txt") << "k";
    const FilePropResult bad = RenameBySheet(tvx, id, dir, "keep.txt", "../out.txt");
    EXPECT_TRUE(bad.name_refused);
    EXPECT_EQ(bad.rename, 0u);
    // This can be checked without waiting, because a refused name leaves no request behind that
    // could still move the file.
    EXPECT_TRUE(std::filesystem::exists(dir + "/keep.txt"));
    tvx.unreg_man(id);
}

}  // namespace fileprop_sheets_test

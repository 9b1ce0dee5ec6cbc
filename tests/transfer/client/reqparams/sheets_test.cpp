// The request parameter sheets off screen: the pages each sheet has and the page it opens on, the
// remembered page, what the pages store on OK, and the checks that keep a sheet open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimeEdit>
#include <QTreeWidget>

#include <map>

#include "core/kt_informer.h"
#include "model/kt_trans_file_set.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_file_req_trans_watch.h"
#include "shot_path.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/image_store.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/start/program_folders.h"

namespace reqparams_sheets_test {

using namespace tarvex;

// This is more than 32 bits can hold. Cut down to 32 bits it would turn into 1073741824, so a
// narrow type anywhere between record, field and record shows up as a wrong number.
constexpr std::int64_t kFiveGiB = 5368709120LL;

// Builds a data source of the given type number with a fixed host. The tests use 1 for the local
// computer and 2 for FTP.
KT_FileManId Ds(std::uint16_t type) {
    return KT_FileManId(KT_DsId(type, KT_String(u"host"), KT_String(), KT_String()), 0);
}

// Finds a control at any depth below the parent by object name and widget type. The object names
// are therefore part of what these tests rely on. A miss is reported with the name but does not
// end the test, and the caller receives null.
template <class W>
W* Control(const QWidget& parent, const char* name) {
    W* widget = parent.findChild<W*>(QLatin1StringView(name));
    EXPECT_NE(widget, nullptr) << "control " << name;
    return widget;
}

// Deletes the stored page index so that a sheet starts without a memory. The result is dropped
// because the value need not exist.
void ForgetPage(const std::string& name) {
    (void)platform::Registry::delete_value(platform::Hive::CurrentUser, kProfileUiKey,
                                           name.c_str());
}

// Reads the page index straight from the registry, past the sheet's own code, so a test can see
// what was really stored. A missing value gives an empty result.
std::optional<std::uint32_t> StoredPage(const std::string& name) {
    const auto value =
        platform::Registry::read(platform::Hive::CurrentUser, kProfileUiKey, name.c_str());
    return value ? value->as_dword() : std::nullopt;
}

// Sets up what the sheets share beyond a single test: the Qt application, the informer's mode and
// the remembered pages in the registry. Pages are stored under the user's profile and outlive a
// sheet, so an earlier test could otherwise decide where the next sheet opens.
class ReqSheets : public ::testing::Test {
protected:
    // No user: errors are logged, not shown in boxes.
    void SetUp() override {
        // Qt needs its application object before the first widget is created, so this comes first.
        qt_test::App();
        KT_Informer::set_interactive(false);
        // These captions must cover the sheets whose opening page a test depends on; a new sheet
        // kind with such a test belongs in this list.
        for (const char* caption : {"Copy File(s)", "Compare Files", "Rename File(s)",
                                    "Convert File Name(s)", "Watch Server Status"})
            ForgetPage(PageSettingName(caption));
    }
    // The mode is static and would carry over into the tests of other fixtures.
    void TearDown() override { KT_Informer::set_interactive(true); }
};

// A copy sheet (local to FTP) over the record, without file sets.
std::unique_ptr<CTransParCp> CopySheet(const KT_FileReqTransParamsCp& p,
                                       KT_REQ_STAT status = KT_REQ_STAT_QUEUED,
                                       KT_FILEOP op = KT_FILEOP_NONE) {
    // The constructor takes the destination before the source, so Ds(2) is the FTP side and Ds(1)
    // the local one. The two null pointers are the file sets.
    auto sheet =
        std::make_unique<CTransParCp>(nullptr, Ds(2), status, op, Ds(1), p, nullptr, nullptr);
    sheet->show();
    return sheet;
}

TEST_F(ReqSheets, CopySheetHasItsPagesAndFilterHangsUnderSelectedFiles) {
    auto sheet = CopySheet(KT_FileReqTransParamsCp());
    // No source set: no selected-files page; the filter still sits under its parent item.
    ASSERT_EQ(sheet->GetPageCount(), 7);
    // The top item has no page behind it here, yet it must exist because the filter hangs below
    // it. The number of tree items and the number of pages are therefore not the same.
    QTreeWidgetItem* first = sheet->tree()->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("Selected File(s)"));
    ASSERT_EQ(first->childCount(), 1);
    EXPECT_EQ(first->child(0)->text(0), QStringLiteral("Filter"));
    EXPECT_EQ(sheet->property("helpTopic").toString(), QStringLiteral("html\\transparcp.htm"));
    // At least the sheets' tree width, wider where an entry needs it ("Name Conversions").
    EXPECT_GE(sheet->tree()->width(), CTransPar::kTreeWidth);
    // Pages take their topics from the sheet's; F1 finds them from the focus upwards.
    ASSERT_TRUE(sheet->SetActivePage(sheet->op_mode_page()));
    // The operating mode has an anchor inside the sheet's own topic, while the filter names a
    // topic file of its own.
    EXPECT_EQ(sheet->op_mode_page()->property(HelpWindow::kTopicProperty).toString(),
              QStringLiteral("html\\transparcp.htm#opmode"));
    EXPECT_EQ(sheet->filter_page()->property(HelpWindow::kTopicProperty).toString(),
              QStringLiteral("html\\transparff.htm"));
}

// The common pages have an image each; every page of the request's own settings shares one.
TEST_F(ReqSheets, PagesShowTheirImagesInTheTreeAndTheSheetItsIcon) {
    auto sheet = CopySheet(KT_FileReqTransParamsCp());
    // QIcon has no comparison, so both icons are drawn at 16 by 16 and compared by their pixels.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const std::map<QString, CImageStore::PageIcon> own = {
        {QStringLiteral("Filter"), CImageStore::kPageFilter},
        {QStringLiteral("Operating Mode"), CImageStore::kPageOpMode},
        {QStringLiteral("Name Conversions"), CImageStore::kPageConvName},
        {QStringLiteral("Overwrite Rules"), CImageStore::kPageRules},
        {QStringLiteral("Schedule"), CImageStore::kPageSchedule},
        {QStringLiteral("Custom Name"), CImageStore::kPageName}};
    int common = 0;
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        const CTreePropPage* page = sheet->GetPage(i);
        // Pages are looked up by title, and a title outside the map is expected to carry the
        // shared request image.
        const auto found = own.find(page->title());
        common += found != own.end() ? 1 : 0;
        const CImageStore::PageIcon expected =
            found != own.end() ? found->second : CImageStore::kPageRequest;
        EXPECT_EQ(picture(page->tree_image()), picture(CImageStore::PageImage(expected)))
            << page->title().toStdString();
    }
    // Makes sure the map was really used: if the titles no longer matched, the loop would compare
    // pages with the shared image only.
    EXPECT_GE(common, 4);
    // The tree shows them.
    const QTreeWidgetItem* filter = sheet->tree()->topLevelItem(0)->child(0);
    EXPECT_EQ(picture(filter->icon(0)), picture(CImageStore::PageImage(CImageStore::kPageFilter)));
    // Two equal or empty images would make the comparisons above pass without proving anything, so
    // these two must differ.
    EXPECT_NE(picture(CImageStore::PageImage(CImageStore::kPageFilter)),
              picture(CImageStore::PageImage(CImageStore::kPageRequest)));
    EXPECT_EQ(picture(sheet->windowIcon()), picture(CImageStore::SheetIcon()));
}

TEST_F(ReqSheets, MirrorNormalClearsDeleteSource) {
    KT_FileReqTransParamsCp p;
    // Starts from the combination that mirroring forbids: delete source on and forced execution in
    // its third state.
    p.set_del_src(true);
    p.set_forced_exec(KT_FEXEC_UNDEF);
    auto sheet = CopySheet(p);
    // The main page is opened first so that its controls are loaded from the record. Their change
    // from the other page can then be followed.
    ASSERT_TRUE(sheet->SetActivePage(sheet->main_page()));
    auto* del_src = Control<QCheckBox>(*sheet->main_page(), "deleteSource");
    auto* forced = Control<QCheckBox>(*sheet->main_page(), "forced");
    EXPECT_TRUE(del_src->isChecked());
    EXPECT_EQ(forced->checkState(), Qt::PartiallyChecked);

    ASSERT_TRUE(sheet->SetActivePage(sheet->op_mode_page()));
    // Setting the index sends the same change signal as a choice by the user. Index 2 is one of
    // the two modes that MirrorRule treats as mirroring.
    Control<QComboBox>(*sheet->op_mode_page(), "mode")->setCurrentIndex(2);
    // The main page is not the active one now, yet its boxes must change, because the rule spans
    // both pages. Delete source is also disabled, so it cannot be checked again while mirroring.
    EXPECT_FALSE(del_src->isChecked());
    EXPECT_FALSE(del_src->isEnabled());
    EXPECT_EQ(forced->checkState(), Qt::Unchecked);
    // The record follows at once, before OK.
    EXPECT_FALSE(sheet->params().del_src());
    ASSERT_TRUE(sheet->PressOk());
    // OK stores the pages once more and must not bring the old values back.
    EXPECT_EQ(sheet->params().op_mode(), 2);
    EXPECT_FALSE(sheet->params().del_src());
    EXPECT_EQ(sheet->params().forced_exec(), KT_FEXEC_OFF);
}

TEST_F(ReqSheets, MirrorModeClearsDeleteSourceOfAMainPageNeverShown) {
    KT_FileReqTransParamsCp p;
    p.set_del_src(true);
    p.set_forced_exec(KT_FEXEC_UNDEF);
    auto sheet = CopySheet(p);
    // The main page is skipped on purpose. Its controls have never been shown, so the rule has to
    // reach the record without relying on them.
    ASSERT_TRUE(sheet->SetActivePage(sheet->op_mode_page()));
    // Index 3 is the other mirroring mode, so the two tests together cover both.
    Control<QComboBox>(*sheet->op_mode_page(), "mode")->setCurrentIndex(3);
    ASSERT_TRUE(sheet->PressOk());
    // A main page that wrote its loaded state back on OK would turn delete source on again here.
    EXPECT_FALSE(sheet->params().del_src());
    EXPECT_EQ(sheet->params().forced_exec(), KT_FEXEC_OFF);
}

TEST_F(ReqSheets, DeleteSourceAsksForTheThirdStateOfForcedExecution) {
    auto sheet = CopySheet(KT_FileReqTransParamsCp());
    ASSERT_TRUE(sheet->SetActivePage(sheet->main_page()));
    auto* del_src = Control<QCheckBox>(*sheet->main_page(), "deleteSource");
    auto* forced = Control<QCheckBox>(*sheet->main_page(), "forced");
    // The click follows ForcedExecOnDelSrc: from off, checking gives the third state, and
    // unchecking takes it back to off. No root preset applies, or the first step would give a
    // plain check.
    del_src->click();
    EXPECT_EQ(forced->checkState(), Qt::PartiallyChecked);
    del_src->click();
    EXPECT_EQ(forced->checkState(), Qt::Unchecked);
    // Without delete source the third state is skipped: checked, then unchecked.
    forced->click();
    EXPECT_EQ(forced->checkState(), Qt::Checked);
    forced->click();
    EXPECT_EQ(forced->checkState(), Qt::Unchecked);
}

TEST_F(ReqSheets, MirrorTimingStoresDayAndTimeOfDay) {
    // A row holds the choices made on the page, then the values expected in the record. A day of
    // -1 means that the timing has no day to choose.
    struct Row {
        const char* radio;
        int day;
        QTime time;
        std::uint8_t mirror_tm;
        std::uint16_t dayspec;
        std::uint32_t tm_def;
    };
    const Row rows[] = {
        {"weekly", 6, QTime(1, 30, 0), 3, 6, 5400},        // Weekly, Saturday, 01:30:00
        {"monthly", 30, QTime(23, 59, 59), 4, 31, 86399},  // Monthly, the 31st
        {"daily", -1, QTime(0, 0, 1), 2, 0, 1},            // Daily
    };
    for (const Row& row : rows) {
        // Each row gets a new sheet, so no day or time is left over from the row before.
        auto sheet = CopySheet(KT_FileReqTransParamsCp());
        CTransParCpOpMode* page = sheet->op_mode_page();
        ASSERT_TRUE(sheet->SetActivePage(page));
        Control<QComboBox>(*page, "mode")->setCurrentIndex(2);
        // The timing is clicked before the day is chosen, because it decides what the day list
        // holds and switching it resets the selection.
        Control<QRadioButton>(*page, row.radio)->click();
        if (row.day >= 0) Control<QComboBox>(*page, "day")->setCurrentIndex(row.day);
        Control<QTimeEdit>(*page, "time")->setTime(row.time);
        ASSERT_TRUE(sheet->PressOk());
        EXPECT_EQ(sheet->params().mirror_tm(), row.mirror_tm) << row.radio;
        // The list index and the stored day differ for a month: index 30 is stored as 31, while
        // the weekly index 6 stays 6. Daily has no day and stores 0.
        EXPECT_EQ(sheet->params().dayspec(), row.dayspec) << row.radio;
        EXPECT_EQ(sheet->params().tm_def(), row.tm_def) << row.radio;
    }
}

TEST_F(ReqSheets, TimingLoadsAndSwitchingResetsTheDay) {
    KT_FileReqTransParamsCp p;
    p.set_op_mode(2);
    // Loads a weekly timing. Weekdays count from Sunday as 0, so the stored 4 must show as
    // Thursday, and 5400 seconds as 01:30.
    p.set_mirror_tm(3);
    p.set_dayspec(4);
    p.set_tm_def(5400);
    auto sheet = CopySheet(p);
    CTransParCpOpMode* page = sheet->op_mode_page();
    ASSERT_TRUE(sheet->SetActivePage(page));
    auto* day = Control<QComboBox>(*page, "day");
    EXPECT_EQ(day->currentText(), QStringLiteral("Thursday"));
    EXPECT_EQ(Control<QTimeEdit>(*page, "time")->time(), QTime(1, 30, 0));
    // The weekly index 4 would mean the 5th in a month's list. It is not carried over; the list
    // starts again at its first entry.
    Control<QRadioButton>(*page, "monthly")->click();
    EXPECT_EQ(day->currentText(), QStringLiteral("1."));
    // A running request keeps its mode.
    auto running = CopySheet(p, KT_REQ_STAT_RUNNING);
    ASSERT_TRUE(running->SetActivePage(running->op_mode_page()));
    EXPECT_FALSE(Control<QComboBox>(*running->op_mode_page(), "mode")->isEnabled());
}

// Copy parameters whose include element tests sizes up to `to`.
KT_FileReqTransParamsCp SizeFiltered(std::int64_t to) {
    KT_FileReqTransParamsCp p;
    KT_FileFilter filter;
    KT_FileFilterElem elem;
    // The bound belongs to a test that has its own switch, so both are set for the size to count.
    elem.set_test_sz(true);
    elem.set_sz_to(to);
    // Element 0 is the include part of the filter; the exclude part is element 1.
    filter.set_elem(0, elem);
    p.set_filter(filter);
    return p;
}

TEST_F(ReqSheets, FilterSizeBoundsHold64BitValues) {
    // The first half opens the filter and presses OK without an edit. The bound must come through
    // loading, showing and storing unchanged, and the switch of the size test must stay on.
    const KT_FileReqTransParamsCp p = SizeFiltered(kFiveGiB);
    auto sheet = CopySheet(p);
    ASSERT_TRUE(sheet->SetActivePage(sheet->filter_page()));
    auto* to = Control<QLineEdit>(*sheet->filter_page(), "sizeTo");
    EXPECT_EQ(to->text(), QStringLiteral("5368709120"));
    ASSERT_TRUE(sheet->PressOk());
    EXPECT_EQ(sheet->params().filter().elem(0).sz_to(), kFiveGiB);
    EXPECT_TRUE(sheet->params().filter().elem(0).test_sz());

    auto edited = CopySheet(p);
    ASSERT_TRUE(edited->SetActivePage(edited->filter_page()));
    // The second half types a value, 6 GiB, which takes the path from text to record that an
    // untouched field might not prove.
    Control<QLineEdit>(*edited->filter_page(), "sizeFrom")->setText(QStringLiteral("6442450944"));
    ASSERT_TRUE(edited->PressOk());
    EXPECT_EQ(edited->params().filter().elem(0).sz_from(), 6442450944LL);
}

TEST_F(ReqSheets, OutOfRangeFieldsKeepTheSheetOnTheirPage) {
    // The stored bound starts at 0, so a refused value that slipped into the record would be seen.
    auto sheet = CopySheet(SizeFiltered(0));
    CTransParFilter* page = sheet->filter_page();
    ASSERT_TRUE(sheet->SetActivePage(page));
    auto* to = Control<QLineEdit>(*page, "sizeTo");
    // Twenty digits exceed any 64-bit number, so the field cannot be stored even in a cut form.
    to->setText(QStringLiteral("99999999999999999999"));
    // Leaving the page and OK are both refused; the stored filter is untouched.
    EXPECT_FALSE(sheet->SetActivePage(sheet->main_page()));
    // The refused change must leave the same page active, so the user still sees the field that
    // needs correcting.
    EXPECT_EQ(sheet->GetActivePage(), page);
    EXPECT_FALSE(sheet->PressOk());
    EXPECT_EQ(sheet->params().filter().elem(0).sz_to(), 0);
    // The largest allowed value is accepted in the same sheet, which shows that a refusal does not
    // block it for good.
    to->setText(QStringLiteral("9223372036854775807"));
    EXPECT_TRUE(sheet->PressOk());
    EXPECT_EQ(sheet->params().filter().elem(0).sz_to(), 9223372036854775807LL);
}

TEST_F(ReqSheets, OverwriteRuleSizesHold64BitValues) {
    KT_FileReqTransParamsCp p;
    KT_DstFileNameMan names;
    KT_DstFileRules skip;
    skip.set_sz(kFiveGiB);
    // The size only counts together with a comparison type, so the rule sets both. The overwrite
    // rule is left without one, which is why its size field is disabled further down.
    skip.set_sz_type(KT_DST_SZ_OR_ABOVE);
    skip.set_file_types(KT_String(u".tmp, *dummy*"));
    names.set_rules_skip(skip);
    p.set_dfnm(names);
    auto sheet = CopySheet(p);
    // The page is fetched by its index, and the caption check stops the test if the order of pages
    // changes.
    CTreePropPage* rules = sheet->GetPage(4);
    ASSERT_EQ(rules->caption(), QStringLiteral("Advanced::Overwrite Rules"));
    ASSERT_TRUE(sheet->SetActivePage(rules));
    EXPECT_EQ(Control<QLineEdit>(*rules, "skipSize")->text(), QStringLiteral("5368709120"));
    EXPECT_FALSE(
        Control<QLineEdit>(*rules, "overwriteSize")->isEnabled());  // "-----": no size condition
    ASSERT_TRUE(sheet->PressOk());
    // The whole rule is compared, so the comparison type and the list of file types must survive
    // along with the size.
    EXPECT_EQ(sheet->params().dfnm_rules().rules_skip(), skip);

    // Uses a new sheet, as the first has already been closed with OK. The value typed below is one
    // past the largest signed 64-bit number. The field is disabled, but setText still fills it and
    // its range is still checked.
    auto refused = CopySheet(p);
    ASSERT_TRUE(refused->SetActivePage(4));
    Control<QLineEdit>(*refused->GetPage(4), "overwriteSize")
        ->setText(QStringLiteral("9223372036854775808"));
    EXPECT_FALSE(refused->PressOk());
}

TEST_F(ReqSheets, CopyPageEnablesByDataSourceTypes) {
    // Both ends are local here, so there is no transfer mode, no parts and no direct transfer to
    // offer, just as CpOptions answers for that pair.
    auto local = std::make_unique<CTransParCp>(nullptr, Ds(1), KT_REQ_STAT_QUEUED, KT_FILEOP_NONE,
                                               Ds(1), KT_FileReqTransParamsCp(), nullptr, nullptr);
    local->show();
    ASSERT_TRUE(local->SetActivePage(local->main_page()));
    EXPECT_FALSE(Control<QComboBox>(*local->main_page(), "transferMode")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(*local->main_page(), "multiPart")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(*local->main_page(), "directTransfer")->isEnabled());
    auto upload = CopySheet(KT_FileReqTransParamsCp());  // local to FTP
    ASSERT_TRUE(upload->SetActivePage(upload->main_page()));
    // The entry reads plain "ASCII" because an FTP server converts the text itself on an upload.
    // Where the conversion is emulated, CpOptions raises a flag for it.
    EXPECT_EQ(Control<QComboBox>(*upload->main_page(), "transferMode")->itemText(2),
              QStringLiteral("ASCII"));
}

TEST_F(ReqSheets, CompareCheckboxesExcludeEachOther) {
    KT_FileReqTransParamsCp p;
    // The method is a set of bits: what is compared, joined with an option that refines it.
    p.set_cmp_method(kCmpBytes | kCmpIgnoreCase);
    auto sheet = CopySheet(p, KT_REQ_STAT_QUEUED, KT_FILEOP_COMPARE);
    // A new compare request opens on its main page.
    ASSERT_EQ(sheet->GetActivePage(), sheet->main_page());
    CTransParCpMain* page = sheet->main_page();
    auto* options = Control<QComboBox>(*page, "compareOptions");
    EXPECT_TRUE(options->isEnabled());
    // Comparing sizes and comparing bytes exclude each other, so checking one clears the other.
    // The options go with the byte comparison and are disabled together with it.
    Control<QCheckBox>(*page, "compareSizes")->click();
    EXPECT_FALSE(Control<QCheckBox>(*page, "compareBytes")->isChecked());
    EXPECT_FALSE(options->isEnabled());
    ASSERT_TRUE(sheet->PressOk());
    // Only the kind of comparison changes. The ignore-case bit is kept although its list is
    // disabled, so going back to bytes finds the earlier choice.
    EXPECT_EQ(sheet->params().cmp_method(), kCmpSizes | kCmpIgnoreCase);
}

TEST_F(ReqSheets, ReplaceNeedsASearchText) {
    auto sheet = CopySheet(KT_FileReqTransParamsCp(), KT_REQ_STAT_QUEUED, KT_FILEOP_REPLACE);
    ASSERT_EQ(sheet->GetActivePage(), sheet->main_page());
    // The search text is empty in a new record, and OK must be refused until there is something to
    // look for.
    EXPECT_FALSE(sheet->PressOk());
    Control<QLineEdit>(*sheet->main_page(), "search")->setText(QStringLiteral("old"));
    Control<QLineEdit>(*sheet->main_page(), "replace")->setText(QStringLiteral("new"));
    ASSERT_TRUE(sheet->PressOk());
    // The same sheet is accepted after the correction, and the text reaches the record.
    EXPECT_EQ(sheet->params().repl_srch(), KT_String(u"old"));
}

TEST_F(ReqSheets, RememberedPageByCaption) {
    const std::string name = PageSettingName("Copy File(s)");
    {
        // The sheet lives in its own block so that it is closed and gone before the registry is
        // read.
        auto sheet = CopySheet(KT_FileReqTransParamsCp());
        ASSERT_TRUE(sheet->SetActivePage(2));
        // The page is remembered even though the sheet is cancelled; cancelling gives up the
        // edited values, not the position.
        sheet->PressCancel();
    }
    // The value is the page index stored under the caption's name, and the next sheet with that
    // caption must start from it.
    EXPECT_EQ(StoredPage(name), 2U);
    auto next = CopySheet(KT_FileReqTransParamsCp());
    EXPECT_EQ(next->GetActiveIndex(), 2);

    // A compare sheet remembers on its own; new, it opens on its main page anyway.
    const std::string compare = PageSettingName("Compare Files");
    (void)platform::Registry::write(platform::Hive::CurrentUser, kProfileUiKey, compare.c_str(),
                                    platform::RegValue::dword(3));
    auto fresh = CopySheet(KT_FileReqTransParamsCp(), KT_REQ_STAT_QUEUED, KT_FILEOP_COMPARE);
    // A queued compare request has a fixed opening page, which wins over the remembered one.
    EXPECT_EQ(fresh->GetActivePage(), fresh->main_page());
    auto running = CopySheet(KT_FileReqTransParamsCp(), KT_REQ_STAT_RUNNING, KT_FILEOP_COMPARE);
    // A running request has no fixed page, so the remembered index 3 is used.
    EXPECT_EQ(running->GetActiveIndex(), 3);
    // A remembered index past the pages opens the first page.
    (void)platform::Registry::write(platform::Hive::CurrentUser, kProfileUiKey, name.c_str(),
                                    platform::RegValue::dword(9));
    // The sheet has 7 pages, so index 9 is out of range. RememberedPage turns it into -1, and the
    // sheet falls back to index 0.
    auto past = CopySheet(KT_FileReqTransParamsCp());
    EXPECT_EQ(past->GetActiveIndex(), 0);
}

TEST_F(ReqSheets, ConvertNamesAndRenameSheets) {
    KT_FileReqTransParamsRen p;
    KT_DstFileNameMan names;
    // Starts with the command for no conversion, which the convert-names sheet has no button for.
    names.set_cmd(KT_DST_REN_KEEP);
    p.set_dfnm(names);
    // The third argument picks the kind of sheet: true converts names, false renames. Both work on
    // the same type of record.
    CTransParRen convert(nullptr, Ds(1), true, p, KT_REQ_STAT_QUEUED, nullptr, nullptr);
    convert.show();
    ASSERT_EQ(convert.GetActivePage(), convert.main_page());
    // No conversion shows as "Replace:", which needs both texts.
    auto* replace = Control<QRadioButton>(*convert.main_page(), "firstConversion");
    EXPECT_TRUE(replace->isChecked());
    // "Replace:" is only checked because there was no conversion, and both of its texts are still
    // empty, so OK is refused.
    EXPECT_FALSE(convert.PressOk());
    // The buttons are found in the order they were created under their parent. Position 2 is
    // command 3, since this sheet starts at command 1.
    replace->parentWidget()->findChildren<QRadioButton*>().at(2)->click();  // "To uppercase"
    ASSERT_TRUE(convert.PressOk());
    EXPECT_EQ(convert.params().dfnm_rules().cmd(), KT_DST_REN_UPPER);

    CTransParRen rename(nullptr, Ds(1), false, p, KT_REQ_STAT_QUEUED, nullptr, nullptr);
    rename.show();
    ASSERT_TRUE(rename.SetActivePage(rename.main_page()));
    auto* forced = Control<QCheckBox>(*rename.main_page(), "forced");
    // Sets the third state directly on the box, past the clicks. Renaming has no delete source to
    // go with it, so the record gets a plain on and not the undecided value.
    forced->setCheckState(Qt::PartiallyChecked);
    ASSERT_TRUE(rename.PressOk());
    EXPECT_EQ(rename.params().forced_exec(), KT_FEXEC_ON);
    EXPECT_EQ(rename.page_setting(), PageSettingName("Rename File(s)"));
    // Both kinds use one class but different captions, so each remembers its own page.
    EXPECT_NE(rename.page_setting(), convert.page_setting());
}

TEST_F(ReqSheets, UnlockStoresTheSelectedTokens) {
    KT_FileReqTransParamsSetPerm p;
    // The first text lists the known tokens and the second the selected ones. An empty selection
    // stands for all locks, which is why that button starts checked and the list is disabled.
    p.set_tkns(KT_String(u"t1\r\nt2\r\nt3"), KT_String());
    CTransParUnlock sheet(nullptr, KT_REQ_STAT_QUEUED, Ds(4), p, nullptr);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(sheet.main_page()));
    auto* list = Control<QTreeWidget>(*sheet.main_page(), "list");
    EXPECT_TRUE(Control<QRadioButton>(*sheet.main_page(), "allLocks")->isChecked());
    EXPECT_FALSE(list->isEnabled());
    Control<QRadioButton>(*sheet.main_page(), "selectedLocks")->click();
    EXPECT_TRUE(list->isEnabled());
    // Selects the middle row, so a mix-up of rows or a stored full list would be noticed.
    list->topLevelItem(1)->setSelected(true);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(sheet.params().tkn_sel(), KT_String(u"t2"));

    // Now the record already holds a selection, and opening the sheet must find the row of t2
    // again.
    p.set_tkns(KT_String(u"t1\r\nt2\r\nt3"), KT_String(u"t2"));
    CTransParUnlock all(nullptr, KT_REQ_STAT_QUEUED, Ds(4), p, nullptr);
    all.show();
    ASSERT_TRUE(all.SetActivePage(all.main_page()));
    EXPECT_TRUE(Control<QTreeWidget>(*all.main_page(), "list")->topLevelItem(1)->isSelected());
    // Choosing all locks must empty the stored selection. Otherwise the earlier t2 would still
    // limit which locks are removed.
    Control<QRadioButton>(*all.main_page(), "allLocks")->click();
    ASSERT_TRUE(all.PressOk());
    EXPECT_TRUE(all.params().tkn_sel().empty());
}

TEST_F(ReqSheets, RemoveOffersTheRecycleBinLocallyWhileNotActive) {
    struct Row {
        std::uint16_t type;
        KT_REQ_STAT status;
        bool enabled;
    };
    // Two conditions have to hold together: the second row fails by its source type, the third by
    // its status. A paused request counts as active here, while a ready one does not.
    for (const Row& row : {Row{1, KT_REQ_STAT_QUEUED, true}, Row{2, KT_REQ_STAT_QUEUED, false},
                           Row{1, KT_REQ_STAT_PAUSED, false}, Row{4, KT_REQ_STAT_READY, true}}) {
        CTransParRm sheet(nullptr, row.status, Ds(row.type), KT_FileReqTransParamsRm(), nullptr);
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(sheet.main_page()));
        EXPECT_EQ(Control<QCheckBox>(*sheet.main_page(), "deleteAtOnce")->isEnabled(), row.enabled)
            << row.type << " " << row.status;
    }
}

TEST_F(ReqSheets, WatchIntervalAndServerCheck) {
    KT_FileReqTransParamsWatch p;
    // The record asks for the password, but this source does not offer the choice. The box must
    // show it as off and disabled, and OK must store it as off, not keep the old value.
    p.set_use_pwd(true);
    CTransParWatch http(nullptr, Ds(4), p, KT_REQ_STAT_QUEUED, true);
    http.show();
    ASSERT_EQ(http.GetActivePage(), http.main_page());
    auto* pwd = Control<QCheckBox>(*http.main_page(), "usePwd");
    EXPECT_FALSE(pwd->isChecked());
    EXPECT_FALSE(pwd->isEnabled());
    auto* interval = Control<QLineEdit>(*http.main_page(), "interval");
    // The interval allows 0 to 9999, so this is the first value past its end.
    interval->setText(QStringLiteral("10000"));
    EXPECT_FALSE(http.SetActivePage(1));  // leaving the page checks it
    EXPECT_FALSE(http.PressOk());
    // The field takes a single address. The comma, and the hyphen that starts the second part, are
    // both refused by MailAddressAcceptable.
    Control<QLineEdit>(*http.main_page(), "email")
        ->setText(QStringLiteral("ops@example.org, -x@y"));
    // The interval is made valid first, so the next refusal can come only from the mail address.
    interval->setText(QStringLiteral("0"));
    EXPECT_FALSE(http.PressOk());  // not one address
    Control<QLineEdit>(*http.main_page(), "email")->setText(QStringLiteral("ops@example.org"));
    ASSERT_TRUE(http.PressOk());
    EXPECT_FALSE(http.params().use_pwd());
    EXPECT_EQ(http.params().tm_poll(), 0U);
    // The request waits at least one second between two checks.
    KT_TransLogTransWatch log(KT_String(), http.params());
    EXPECT_EQ(log.tm_poll(), 1U);
}

TEST_F(ReqSheets, CrawlStoreFlagEnablesTheFileControls) {
    KT_FileReqTransParamsCrawl p;
    p.set_export_file(true);
    p.set_export_path(KT_String(u"/tmp/map.xml"));
    // The request is running, a status that opens a copy sheet on its remembered page. The crawl
    // sheet goes to its main page all the same.
    CTransParCrawl sheet(nullptr, KT_REQ_STAT_RUNNING, Ds(4), p, nullptr);
    sheet.show();
    ASSERT_EQ(sheet.GetActivePage(), sheet.main_page());  // in every status
    auto* store = Control<QCheckBox>(*sheet.main_page(), "storeSiteMap");
    // The flag was on in the record, so a single click turns the storing off.
    store->click();
    for (const char* id : {"siteMapFormat", "siteMapPath", "browse", "webPagesOnly"})
        EXPECT_FALSE(sheet.main_page()->findChild<QWidget*>(QLatin1StringView(id))->isEnabled())
            << id;
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_FALSE(sheet.params().export_file());
    // Turning the storing off leaves the path in the record, so turning it on later does not need
    // the path typed again.
    EXPECT_EQ(sheet.params().export_path(), KT_String(u"/tmp/map.xml"));
}

TEST_F(ReqSheets, ScheduleAndCustomName) {
    KT_FileReqTransParamsMkdir p;
    // A time of 1 counts as no scheduled start, so the box must come up unchecked.
    p.set_tm_start(KT_Time(1));
    p.set_name(KT_String(u"nightly"));
    CTransParMkdir sheet(nullptr, Ds(1), p, KT_REQ_STAT_QUEUED, true, nullptr);
    sheet.show();
    ASSERT_EQ(sheet.GetPageCount(), 3);  // no path page without a set
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_FALSE(Control<QCheckBox>(*sheet.GetPage(1), "startAt")->isChecked());
    // The box is checked before the time is set, so the schedule is in use when the time is
    // entered.
    Control<QCheckBox>(*sheet.GetPage(1), "startAt")->click();
    Control<QTimeEdit>(*sheet.GetPage(1), "startTime")->setTime(QTime(3, 4, 5));
    ASSERT_TRUE(sheet.SetActivePage(2));
    EXPECT_EQ(Control<QLineEdit>(*sheet.GetPage(2), "name")->text(), QStringLiteral("nightly"));
    Control<QLineEdit>(*sheet.GetPage(2), "name")->setText(QStringLiteral("renamed"));
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(sheet.params().name(), KT_String(u"renamed"));
    // Only the time was typed, not the date, so the checks look at the hour and the second and
    // leave the day open.
    EXPECT_TRUE(StartScheduled(sheet.params().tm_start()));
    EXPECT_EQ(sheet.params().tm_start().hour(), 3U);
    EXPECT_EQ(sheet.params().tm_start().second(), 5U);
}

TEST_F(ReqSheets, AnActiveRequestKeepsItsStart) {
    KT_FileReqTransParamsMkdir p;
    // The start lies in the past, as it does for a request that has already begun. The box still
    // shows it as scheduled but cannot be changed.
    const KT_Time past = LocalTime(2020, 5, 6, 7, 8, 9);
    p.set_tm_start(past);
    CTransParMkdir sheet(nullptr, Ds(1), p, KT_REQ_STAT_RUNNING, true, nullptr);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(1));
    auto* start_at = Control<QCheckBox>(*sheet.GetPage(1), "startAt");
    EXPECT_TRUE(start_at->isChecked());
    EXPECT_FALSE(start_at->isEnabled());
    ASSERT_TRUE(sheet.PressOk());
    // OK stores the pages, but the start must come back to the second as it was and not be
    // replaced by the present time.
    EXPECT_EQ(sheet.params().tm_start(), past);
}

TEST_F(ReqSheets, SelectedFilesEditTheCallersSetsOnlyOnOk) {
    KT_TransFileSet src;
    KT_TransFileSet dst;
    ASSERT_TRUE(src.add(KT_String(u"a.txt")));
    ASSERT_TRUE(src.add(KT_String(u"b.txt")));
    // The empty name keeps the destinations in step with the sources: index 0 has no new name, and
    // index 1 renames b.txt to B.txt.
    ASSERT_TRUE(dst.add(KT_String()));
    ASSERT_TRUE(dst.add(KT_String(u"B.txt")));
    // A copy of the whole set, to compare with after the cancelled edit.
    const KT_TransFileSet src_before = src;
    {
        // The sheet gets pointers to the caller's sets. It must edit its own rows and write to the
        // sets only on OK, so both sets have to outlive the sheet.
        CTransParRen sheet(nullptr, Ds(1), false, KT_FileReqTransParamsRen(), KT_REQ_STAT_QUEUED,
                           &src, &dst);
        sheet.show();
        CTreePropPage* page = sheet.GetPage(0);
        auto* list = Control<QTreeWidget>(*page, "list");
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // Column 1 shows the destination. The first row has none of its own and shows the source
        // name.
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("a.txt"));
        EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("B.txt"));
        // Adding a listed name is impossible; a new one is added.
        auto* name = Control<QLineEdit>(*page, "sourceName");
        name->setText(QStringLiteral("a.txt"));
        // setText sends textChanged but not textEdited, which Qt keeps for typing by the user. The
        // signal is sent by hand so that the buttons are worked out anew.
        emit name->textEdited(name->text());
        EXPECT_FALSE(Control<QPushButton>(*page, "add")->isEnabled());
        name->setText(QStringLiteral("c.txt"));
        emit name->textEdited(name->text());
        Control<QPushButton>(*page, "add")->click();
        EXPECT_EQ(list->topLevelItemCount(), 3);
        sheet.PressCancel();
    }
    // The third row was in the list when the sheet was cancelled, and the caller's set must not
    // have it.
    EXPECT_EQ(src, src_before);
    CTransParRen sheet(nullptr, Ds(1), false, KT_FileReqTransParamsRen(), KT_REQ_STAT_QUEUED, &src,
                       &dst);
    sheet.show();
    auto* page = static_cast<CTransParFileSet*>(sheet.GetPage(0));
    auto* list = Control<QTreeWidget>(*page, "list");
    // Removes the first pair. Source and destination must go together, or B.txt would end up
    // beside the wrong source.
    list->topLevelItem(0)->setSelected(true);
    Control<QPushButton>(*page, "remove")->click();
    ASSERT_TRUE(sheet.PressOk());
    ASSERT_EQ(src.list_files().list_count(), 1U);
    EXPECT_EQ(src.list_files().at(0), KT_String(u"b.txt"));
    // The empty destination went with its row, so B.txt moves from index 1 to 0, level with b.txt.
    ASSERT_EQ(dst.list_files().list_count(), 1U);
    EXPECT_EQ(dst.list_files().at(0), KT_String(u"B.txt"));

    // A running request shows its files read-only.
    CTransParRm running(nullptr, KT_REQ_STAT_RUNNING, Ds(1), KT_FileReqTransParamsRm(), &src);
    running.show();
    CTreePropPage* shown = running.GetPage(0);
    EXPECT_TRUE(Control<QLineEdit>(*shown, "sourcePath")->isReadOnly());
    for (const char* id : {"add", "update", "remove", "removeAll"})
        EXPECT_FALSE(Control<QPushButton>(*shown, id)->isEnabled()) << id;
}

TEST_F(ReqSheets, RunRequestSheetHandsBackTheEditedRecord) {
    KT_FileReqTransParamsWatch p;
    p.set_tm_poll(5);
    // The runner normally shows the sheet and waits for the user. This one fills in a field and
    // presses OK itself, then returns whether the sheet was accepted, so the test needs no event
    // loop.
    ClientServices::Replace(&ClientServices::request_sheet_runner, [](CTransPar& sheet) {
        sheet.show();
        Control<QLineEdit>(*sheet.GetPage(0), "interval")->setText(QStringLiteral("15"));
        return sheet.PressOk();
    });
    RequestSheetInput input;
    input.id_src = Ds(2);
    const auto edited = RunRequestSheet(nullptr, nullptr, p, input);
    // Stops the test here on a null result, as the lines below read the record through the
    // pointer.
    ASSERT_NE(edited, nullptr);
    ASSERT_EQ(edited->type(), KT_FileReqTransParamsWatch::kType);
    // The cast relies on the type check just above it. The value shows that the edit came back in
    // a record of its own, while the caller's record is passed in with 5.
    EXPECT_EQ(static_cast<const KT_FileReqTransParamsWatch&>(*edited).tm_poll(), 15U);

    ClientServices::Replace(&ClientServices::request_sheet_runner, [](CTransPar& sheet) {
        sheet.show();
        sheet.PressCancel();
        return false;
    });
    // A runner that returns false stands for a cancelled sheet, and the caller gets no record at
    // all. That is how it tells a cancel from an unchanged OK.
    EXPECT_EQ(RunRequestSheet(nullptr, nullptr, p, input), nullptr);
    // Permissions have no request sheet.
    input.fileop = KT_FILEOP_NONE;
    EXPECT_EQ(MakeRequestSheet(nullptr, nullptr, KT_FileReqTransParamsSetPerm(), input), nullptr);
    // The runner is shared by the whole process, so it is reset for the tests that follow.
    ClientServices::Replace(&ClientServices::request_sheet_runner, nullptr);
}

}  // namespace reqparams_sheets_test

namespace reqparams_sheets_test {

// An off-screen picture of the copy sheet on its operating mode (mirroring weekly), written to
// TARVEX_SCREENSHOT_DIR (docs/screenshots keeps the committed copy).
TEST_F(ReqSheets, CopySheetPicture) {
    auto sheet = CopySheet(KT_FileReqTransParamsCp());
    // A fixed size keeps the picture the same from run to run.
    sheet->resize(640, 440);
    CTransParCpOpMode* page = sheet->op_mode_page();
    ASSERT_TRUE(sheet->SetActivePage(page));
    Control<QComboBox>(*page, "mode")->setCurrentIndex(2);
    // The mode, the timing, the day and the time are set in this order because the timing fills
    // the day list. The result is weekly on Saturday at 01:30.
    Control<QRadioButton>(*page, "weekly")->click();
    Control<QComboBox>(*page, "day")->setCurrentIndex(6);
    Control<QTimeEdit>(*page, "time")->setTime(QTime(1, 30, 0));
    const QImage shot = sheet->grab().toImage();
    // The size check runs with or without a file to write, so the drawing is tested even when no
    // picture is wanted.
    EXPECT_EQ(shot.size(), sheet->size());
    // An empty path means that no picture is asked for, and saving is skipped without failing the
    // test.
    if (const QString path = shot_path::ShotPath("tarvex-copy-sheet.png"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
    sheet->PressCancel();
}

}  // namespace reqparams_sheets_test

namespace reqparams_sheets_test {

TEST_F(ReqSheets, FilterDatesCoverWholeDaysAndCaseFollowsTheContentText) {
    auto sheet = CopySheet(KT_FileReqTransParamsCp());
    CTransParFilter* page = sheet->filter_page();
    ASSERT_TRUE(sheet->SetActivePage(page));
    // The time test is switched on first; the choice of which file time it applies to is only
    // enabled along with it.
    Control<QCheckBox>(*page, "testTime")->setChecked(true);
    EXPECT_TRUE(Control<QComboBox>(*page, "applyTo")->isEnabled());
    // Both ends get the same date, which must still describe a whole day and not an empty span.
    for (const char* id : {"dateFrom", "dateTo"})
        Control<QDateEdit>(*page, id)->setDate(QDate(2026, 3, 14));
    auto* content = Control<QLineEdit>(*page, "content");
    auto* case_box = Control<QCheckBox>(*page, "caseSensitive");
    content->setText(QStringLiteral("needle"));
    case_box->setChecked(true);
    // Case only matters for a content text. Clearing the text must both uncheck and disable the
    // box, or a setting that no longer applies would be stored.
    content->clear();
    EXPECT_FALSE(case_box->isChecked());
    EXPECT_FALSE(case_box->isEnabled());
    // The exclude element keeps its own values while the include element is edited.
    auto* tabs = Control<QTabBar>(*page, "filterTabs");
    // The two tabs share one set of controls. Switching has to store the values of the tab being
    // left before loading the other, or the checked time test would be lost or show up in the
    // exclude element.
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(Control<QCheckBox>(*page, "testTime")->isChecked());
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(Control<QCheckBox>(*page, "testTime")->isChecked());
    ASSERT_TRUE(sheet->PressOk());
    const KT_FileFilterElem& elem = sheet->params().filter().elem(0);
    EXPECT_TRUE(elem.test_tm());
    // The stored span runs from 00:00:00 to 23:59:59 of 14 March, which is 86399 seconds and
    // agrees with DayStart and DayEnd.
    EXPECT_EQ(elem.tm_to() - elem.tm_from(), 86399);
    EXPECT_EQ(elem.tm_from(), DayStart(2026, 3, 14));
    // Element 1 was shown but not edited, and must keep its meaning as the exclude part.
    EXPECT_EQ(sheet->params().filter().elem(1).intrpr(), KT_FF_EXCLUDE);
}

}  // namespace reqparams_sheets_test

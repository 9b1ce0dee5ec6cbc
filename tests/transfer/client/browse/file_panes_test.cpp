// The file list and folder tree of a browse side: the list's rules without windows (columns,
// texts, order, layout record, paste target), the file selection's common texts, and the panes
// off screen over the library: columns from the stored choice, the order of a clicked column,
// read-only entries kept out of commands, and the panes following the cached tree of vsftpd and
// sshd while a file is renamed in place, a folder is made and both are deleted.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QUrl>
#include <QMimeData>
#include <QDragEnterEvent>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "core/kt_storage.h"
#include "requests/kt_ds_params.h"
#include "transfer/client/browse/browse_dlg_rules.h"
#include "transfer/client/browse/file_list_rules.h"
#include "transfer/client/browse/file_sel.h"
#include "transfer/client/browse/ui/dir_tree_view.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/reqparams/ui/trans_par_base.h"
#include "transfer/client/shell/ui/client_services.h"

namespace browse_window_test {

using file_list::SortOrder;

namespace {

// A file entry of a listing: size and time known.
KT_FileDataExt File(const std::string& name, std::int64_t size, std::int64_t time,
                    const std::string& accf = "-rw-r--r--") {
    KT_FileDataExt entry(ku(name), ku("t" + std::to_string(time)), size, ku(accf), ku("ftp"),
                         ku("ftp"), KT_Time(time), KT_String(), KT_String());
    entry.set_flags(KT_FD_SZ_EXACT | KT_FD_TIME | KT_FD_ACCF);
    return entry;
}

KT_FileDataExt Dir(const std::string& name, std::int64_t time) {
    KT_FileDataExt entry = File(name, 0, time, "drwxr-xr-x");
    entry.set_flags(KT_FD_DIR | KT_FD_TIME | KT_FD_ACCF);
    return entry;
}

std::string Text(const KT_String& text) {
    return ToQString(text).toStdString();
}

// The names of the entries in the order the list shows them.
std::vector<std::string> Sorted(std::vector<KT_FileDataExt> entries, SortOrder order) {
    std::stable_sort(entries.begin(), entries.end(), [&order](const auto& a, const auto& b) {
        return file_list::Compare(a, b, order.key, order.ascending) < 0;
    });
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(Text(e.name()));
    return names;
}

}  // namespace

// ---- the rules

// The names give the columns after them room as far as each fits whole; none is cut at the edge.
TEST(FileListRules, TheFirstColumnGivesTheOthersRoomAtFirstSize) {
    const std::vector<int> rest{80, 180, 175};  // Size, Type, Time
    const struct {
        int room;
        int first;
    } cases[] = {
        {800, 365},  // every column whole, the names take the rest
        {585, 150},  // exactly room for all at the least
        {584, 324},  // Time does not fit: it begins at the right edge, scrolled to
        {232, 152},  // one side of a two-sided window: Size beside the names
        {229, 229},  // not even Size: the names fill the list
        {100, 150},  // narrower than the least: the least
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_list::FitFirstColumn(c.room, rest, 150), c.first) << c.room;
}

// What each column holds decides its width; where not every column shows whole, the type steps
// aside so that the time after it shows, and the names keep their least (or what they need).
TEST(FileListRules, ColumnsShareTheWidthByWhatTheyHold) {
    const std::vector<int> needs{110, 60, 100, 120};  // Name, Size, Type, Time
    const struct {
        int room;
        std::vector<int> widths;
    } cases[] = {
        {500, {220, 60, 100, 120}},  // every column whole, the names take the rest
        {390, {110, 60, 100, 120}},  // exactly room for all
        {389, {209, 60, 0, 120}},    // the type steps aside
        {290, {110, 60, 0, 120}},    // names, sizes and times exactly
        {289, {229, 60, 0, 120}},    // the time does not fit: it is scrolled to
        {100, {110, 60, 0, 120}},    // narrower than the names' need
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_list::FitColumnWidths(c.room, needs, 150, 2), c.widths) << c.room;
    // Names that need more than the least keep the least; without a column to step aside the
    // others are placed as the first column's rule places them.
    EXPECT_EQ(file_list::FitColumnWidths(300, {400, 60, 120}, 150, 0),
              (std::vector<int>{240, 60, 120}));
    EXPECT_EQ(file_list::FitColumnWidths(300, {400, 60, 100, 120}, 150, 0),
              (std::vector<int>{240, 60, 100, 120}));
}

TEST(FileListRules, StoredColumnChoiceAndDefaults) {
    EXPECT_EQ(file_list::ColumnChoiceName(2), "FileListCols2");
    const struct {
        std::string stored;
        std::vector<int> ids;
    } cases[] = {
        {"", {0, 1, 2, 3}}, {"0123", {0, 1, 2, 3}}, {"09", {0, 9}}, {"6543", {6, 5, 4, 3}}};
    for (const auto& c : cases)
        EXPECT_EQ(file_list::ParseColumnChoice(c.stored), c.ids) << c.stored;
    EXPECT_EQ(file_list::FormatColumnChoice({0, 1, 2, 3}), "0123");
    EXPECT_EQ(file_list::FormatColumnChoice({0, 9, 4}), "04");
    const std::vector<int> widths{200, 80, 180, 100, 100, 100, 100};
    for (const auto& column : file_list::kColumns) {
        EXPECT_EQ(column.width, widths[static_cast<std::size_t>(column.id)]) << column.title;
        // The column chooser's table says the same.
        EXPECT_EQ(column.width, FileListColumnAt(column.id).width) << column.title;
        EXPECT_STREQ(column.title, FileListColumnAt(column.id).title);
    }
}

TEST(FileListRules, SizeAndTypeTexts) {
    const struct {
        std::int64_t size;
        bool in_bytes;
        const char* text;
    } sizes[] = {{0, false, "0 byte(s)"},        {1024, false, "1024 byte(s)"},
                 {1025, false, "1.0 Kb"},        {1536, false, "1.5 Kb"},
                 {1025, true, "1025"},           {5LL << 30, false, "5.0 Gb"},
                 {5LL << 30, true, "5368709120"}};
    for (const auto& c : sizes)
        EXPECT_EQ(Text(file_list::SizeText(File("f", c.size, 0), c.in_bytes)), c.text) << c.size;
    KT_FileData unknown(ku("f"), false);
    EXPECT_EQ(Text(file_list::SizeText(unknown, false)), "");

    const struct {
        KT_FileData entry;
        const char* type;
    } types[] = {{KT_FileData(ku("readme"), false), "File"},
                 {KT_FileData(ku("a.xyz"), false), ".XYZ File"},
                 {KT_FileData(ku("a.tar.gz"), false), ".GZ File"},
                 // A numbered suffix is a rotation: the name before it tells the type.
                 {KT_FileData(ku("access.log.1"), false), ".LOG File"},
                 {KT_FileData(ku("access.log.12.gz"), false), ".GZ File"},
                 {KT_FileData(ku("messages.1"), false), "File"},
                 {KT_FileData(ku(".bash_history.2"), false), "File"},
                 {KT_FileData(ku("ls.1x"), false), ".1X File"},
                 {KT_FileData(ku(".."), true), "Parent Directory"},
                 {KT_FileData(ku("sub"), true), ""}};
    for (const auto& c : types)
        EXPECT_EQ(Text(file_list::FallbackTypeText(c.entry)), c.type) << Text(c.entry.name());
    // The permission, owner and group columns are for entries that carry them.
    EXPECT_EQ(Text(file_list::ColumnText(File("f", 1, 0), 4, false)), "-rw-r--r--");
    EXPECT_EQ(Text(file_list::ColumnText(File("f", 1, 0), 5, false)), "ftp");
    EXPECT_EQ(Text(file_list::ColumnText(KT_FileData(ku("f"), false), 4, false)), "");
    EXPECT_EQ(Text(file_list::ColumnText(File("f", 1, 0), 9, false)), "");
}

TEST(FileListRules, ARotatedFileTakesTheTypeOfTheNameBeforeItsNumber) {
    qt_test::App();
    const tarvex::EntryLook& rotated = tarvex::LookOf(KT_FileData(ku("access.log.1"), false));
    EXPECT_EQ(rotated.type, tarvex::LookOf(KT_FileData(ku("access.log"), false)).type);
    // No desktop type for the bare number: the list shows the fallback text.
    EXPECT_TRUE(tarvex::LookOf(KT_FileData(ku("messages.3"), false)).type.isEmpty());
}

TEST(FileListRules, OrderOfAClickedColumn) {
    // Clicking Time on a list by name ascending: time ascending; again: time descending.
    SortOrder order;
    order = file_list::ClickColumn(order, 3);
    EXPECT_EQ(order, (SortOrder{KT_SORT_FD_TIME, true}));
    order = file_list::ClickColumn(order, 3);
    EXPECT_EQ(order, (SortOrder{KT_SORT_FD_TIME, false}));
    // Another column keeps the direction; an unknown one changes nothing.
    EXPECT_EQ(file_list::ClickColumn(order, 1), (SortOrder{KT_SORT_FD_SIZE, false}));
    EXPECT_EQ(file_list::ClickColumn(order, 7), order);

    const std::vector<KT_FileDataExt> entries{
        File("new.log", 5, 300), Dir("old", 100),   Dir("..", 0),
        File("mid.log", 9, 200), Dir("young", 400), File("Alpha", 5, 50)};
    const struct {
        SortOrder order;
        std::vector<std::string> names;
    } cases[] = {
        {{KT_SORT_FD_NAME, true}, {"..", "old", "young", "Alpha", "mid.log", "new.log"}},
        {{KT_SORT_FD_TIME, true}, {"..", "old", "young", "Alpha", "mid.log", "new.log"}},
        // Descending turns everything: files above folders, ".." last.
        {{KT_SORT_FD_TIME, false}, {"new.log", "mid.log", "Alpha", "young", "old", ".."}},
        // Equal sizes by name ignoring case.
        {{KT_SORT_FD_SIZE, true}, {"..", "old", "young", "Alpha", "new.log", "mid.log"}},
        {{KT_SORT_FD_EXT, true}, {"..", "old", "young", "Alpha", "mid.log", "new.log"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sorted(entries, c.order), c.names)
            << c.order.key << (c.order.ascending ? " ascending" : " descending");
    // Permission texts compare with case.
    EXPECT_EQ(Sorted({File("b", 1, 0, "-rw-r--r--"), File("a", 1, 0, "-RW-r--r--")},
                     {KT_SORT_FD_ACCF, true}),
              (std::vector<std::string>{"a", "b"}));

    // A new entry goes after the entries it does not sort before.
    std::vector<KT_FileDataExt> rows{Dir("..", 0), Dir("a", 0), File("a", 0, 0), File("c", 0, 0)};
    const auto self = [](const KT_FileDataExt& e) -> const KT_FileData& { return e; };
    EXPECT_EQ(file_list::InsertPos(rows, File("b", 0, 0), KT_SORT_FD_NAME, true, self), 3U);
    EXPECT_EQ(file_list::InsertPos(rows, File("A", 0, 0), KT_SORT_FD_NAME, true, self), 3U);
    EXPECT_EQ(file_list::InsertPos(rows, Dir("z", 0), KT_SORT_FD_NAME, true, self), 2U);
    EXPECT_EQ(file_list::InsertPos(rows, File("z", 0, 0), KT_SORT_FD_NAME, true, self), 4U);
}

TEST(FileListRules, LayoutRecord) {
    const file_list::ListLayout layout{{{0, 250}, {3, 90}, {6, 40}}, {KT_SORT_FD_TIME, false}};
    KT_Stream stream;
    ASSERT_TRUE(file_list::WriteLayout(stream, layout));
    EXPECT_EQ(stream.length(), 4U + 3 * 8 + 4 + 1);
    const auto back = file_list::ReadLayout(stream);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->columns, layout.columns);
    EXPECT_EQ(back->order, layout.order);
    // A column id 7 or a record cut short changes nothing.
    KT_Stream bad;
    ASSERT_TRUE(file_list::WriteLayout(bad, {{{0, 200}, {7, 80}}, {}}));
    EXPECT_FALSE(file_list::ReadLayout(bad).has_value());
    KT_Stream full;
    ASSERT_TRUE(file_list::WriteLayout(full, layout));
    KT_Stream cut;
    ASSERT_TRUE(cut.write_nbo(full.data(), full.length() - 1));
    EXPECT_FALSE(file_list::ReadLayout(cut).has_value());
}

TEST(FileListRules, PasteTargetAndTypedNames) {
    EXPECT_EQ(file_list::PasteTarget(0, false), file_list::Target::kCurrent);
    EXPECT_EQ(file_list::PasteTarget(1, false), file_list::Target::kCurrent);
    EXPECT_EQ(file_list::PasteTarget(1, true), file_list::Target::kSelected);
    EXPECT_EQ(file_list::PasteTarget(2, true), file_list::Target::kNone);
    for (const char* blank : {"", " ", "\t \r\n"}) EXPECT_TRUE(file_list::BlankName(ku(blank)));
    EXPECT_FALSE(file_list::BlankName(ku(" a ")));
    // Operations that work on the folder itself when nothing is selected.
    for (const KT_FILEOP op : {KT_FILEOP_FIND, KT_FILEOP_REPLACE, KT_FILEOP_NL_TO_WIN,
                               KT_FILEOP_NL_TO_UNIX, KT_FILEOP_LOWER_CASE, KT_FILEOP_UPPER_CASE})
        EXPECT_TRUE(file_list::FileOpTakesFolder(op)) << op;
    for (const KT_FILEOP op : {KT_FILEOP_OPEN, KT_FILEOP_VIEW, KT_FILEOP_EDIT, KT_FILEOP_PRINT,
                               KT_FILEOP_COMPARE, KT_FILEOP_NAME_CONV})
        EXPECT_FALSE(file_list::FileOpTakesFolder(op)) << op;
}

// ".." carries the parent mark whatever its state; a locked WebDAV entry the lock mark before
// its listing's; an unlocked one, like any other entry, the mark of a queued or running listing.
TEST(FileListRules, MarksOfEntries) {
    using file_list::EntryMark;
    KT_FileDataDav locked(ku("locked"), true);
    locked.add(KT_FileDavLock(ku("opaquelocktoken:1"), ku("me"), ku("exclusive"), ku("0"),
                              ku("Second-60")));
    const KT_FileDataDav unlocked(ku("free"), true);
    const KT_FileData parent(ku(".."), true);
    const KT_FileDataExt file = File("a.txt", 1, 1);
    const struct {
        const KT_FileData* entry;
        int status;
        EntryMark mark;
    } cases[] = {
        {&parent, 0, EntryMark::kParent},   {&parent, 3, EntryMark::kParent},
        {&locked, 0, EntryMark::kLock},     {&locked, 2, EntryMark::kLock},
        {&unlocked, 0, EntryMark::kNone},   {&unlocked, 2, EntryMark::kQueued},
        {&unlocked, 3, EntryMark::kRunning}, {&file, 1, EntryMark::kNone},
        {&file, 2, EntryMark::kQueued},     {&file, 3, EntryMark::kRunning},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_list::MarkOf(*c.entry, c.status), c.mark)
            << Text(c.entry->name()) << " " << c.status;
}

// ---- the file selection

TEST(FileSelection, CommonTextsSkipMissingValuesOnlyBeforeTheFirst) {
    const auto sel_of = [](const std::vector<KT_FileData>& entries) {
        CFileSel sel;
        for (const auto& e : entries) EXPECT_TRUE(sel.Add(e, 0));
        return sel;
    };
    const auto sized = [](std::int64_t size) {
        KT_FileData e(ku("f"), false);
        KT_FileDataExt ext = File("f", size, 0);
        e.assign(ext);
        return e;
    };
    EXPECT_EQ(Text(sel_of({sized(10), sized(10)}).GetCommonSize()), "10 byte(s)");
    EXPECT_EQ(Text(sel_of({sized(10), sized(12)}).GetCommonSize()), "");
    const auto timed = [](const char* text) {
        KT_FileDataExt t(ku("f"), ku(text), 1, KT_String(), KT_String(), KT_String(), KT_Time(),
                         KT_String(), KT_String());
        t.set_flags(*text ? KT_FD_TIME : 0);
        return KT_FileData(t);
    };
    EXPECT_EQ(Text(sel_of({timed(""), timed("2006-01-02"), timed("2006-01-02")}).GetCommonTime()),
              "2006-01-02");
    EXPECT_EQ(Text(sel_of({timed("2006-01-02"), timed("")}).GetCommonTime()), "");
    // Plain entries carry no owner or group; entries of a listing do.
    EXPECT_EQ(Text(sel_of({KT_FileData(ku("a"), false)}).GetCommonUser()), "");
    CFileSel listed;
    ASSERT_TRUE(listed.Add(File("a", 1, 0), 0));
    ASSERT_TRUE(listed.Add(File("b", 2, 0), 0));
    EXPECT_EQ(Text(listed.GetCommonUser()), "ftp");
    EXPECT_EQ(Text(listed.GetCommonGroup()), "ftp");
    EXPECT_TRUE(listed.HasAccessFlags());
    EXPECT_FALSE(sel_of({KT_FileData(ku("a"), false)}).HasAccessFlags());
}

TEST(FileSelection, SingleNameAndFileSet) {
    CFileSel empty;
    bool is_dir = true;
    EXPECT_TRUE(empty.GetSingleName(is_dir).empty());
    EXPECT_TRUE(is_dir) << "the flag is left as it was";
    ASSERT_TRUE(empty.dir.append(ku("top")));
    EXPECT_EQ(empty.GetFileSet().list_files().list_count(), 0U);
    EXPECT_TRUE(empty.GetFileSet().path() == empty.dir);

    CFileSel one;
    ASSERT_TRUE(one.Add(Dir("sub", 0), 0x20));
    is_dir = false;
    EXPECT_EQ(Text(one.GetSingleName(is_dir)), "sub");
    EXPECT_TRUE(is_dir);
    EXPECT_TRUE(one.has_dir);
    ASSERT_TRUE(one.Add(File("f", 1, 0), 0));
    is_dir = false;
    EXPECT_TRUE(one.GetSingleName(is_dir).empty());
    EXPECT_FALSE(is_dir);
    const KT_TransFileSet set = one.GetFileSet();
    ASSERT_EQ(set.list_files().list_count(), 2U);
    EXPECT_EQ(Text(set.list_files().at(1)), "f");
}

// ---- the panes

class FilePanes : public BrowseWindow {
protected:
    static CFileTreeView* Tree(CBrowseSplt* window, int side) {
        CBrowseFrm* frame = window ? window->Side(side) : nullptr;
        return frame ? qobject_cast<CFileTreeView*>(
                           frame->splitter().FindPane({.class_name = browse_panes::kTree}))
                     : nullptr;
    }
    static void Select(CFileListView* list, const std::vector<QString>& names) {
        list->selectionModel()->clearSelection();
        for (const QString& name : names) {
            const int row = list->RowOf(name);
            ASSERT_GE(row, 0) << name.toStdString();
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    static std::vector<QString> Headers(CFileListView* list) {
        std::vector<QString> titles;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            titles.push_back(list->model()->headerData(c, Qt::Horizontal).toString());
        return titles;
    }
};

// A drag that rests on a closed folder of the tree for more than 750 ms opens it.
TEST_F(FilePanes, ADragRestingOnAClosedFolderOfTheTreeOpensIt) {
    fs::create_directories(root_ + "/local/deep/inner");
    CBrowseSplt* window = OpenBrowseWindow(*tvx_, Local(), ku(root_ + "/local"), KT_String());
    ASSERT_NE(window, nullptr);
    CFileTreeView* tree = Tree(window, 1);
    ASSERT_NE(tree, nullptr);
    QModelIndex deep;
    ASSERT_TRUE(WaitFor([tree, &deep] {
        const QModelIndexList found =
            tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                 QStringLiteral("deep"), 1, Qt::MatchRecursive);
        deep = found.isEmpty() ? QModelIndex() : found.front();
        return deep.isValid();
    }));
    ASSERT_FALSE(tree->isExpanded(deep));
    tree->scrollTo(deep);
    const QPoint at = tree->visualRect(deep).center();
    QMimeData desktop;
    desktop.setUrls({QUrl::fromLocalFile(QString::fromStdString(root_ + "/local/one.txt"))});
    QDragEnterEvent enter(at, Qt::CopyAction, &desktop, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent early(at, Qt::CopyAction, &desktop, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(tree->viewport(), &early);
    EXPECT_FALSE(tree->isExpanded(deep)) << "opened at once";
    Pump(CFileTreeView::kExpandAfterMs + 100);
    QDragMoveEvent rested(at, Qt::CopyAction, &desktop, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(tree->viewport(), &rested);
    EXPECT_TRUE(tree->isExpanded(deep));
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
}

TEST_F(FilePanes, ColumnsComeFromTheStoredChoice) {
    const std::string value = file_list::ColumnChoiceName(1);
    (void)Registry::delete_value(Hive::CurrentUser, CDlgAppInfo::kUiKey, value);
    CBrowseSplt* window = OpenBrowseWindow(*tvx_, Local(), ku(root_ + "/local"), KT_String());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Side(1)->data()->GetType(), 1U);
    CFileListView* list = List(window, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Headers(list),
              (std::vector<QString>{QStringLiteral("Name"), QStringLiteral("Size"),
                                    QStringLiteral("Type"), QStringLiteral("Time")}));
    // Before the listing, Size and Type as the table has them, Time as wide as its text at
    // least; the names take the room the others leave in the list. Where the list has no room for
    // them all whole, the type steps aside.
    const QHeaderView* header = list->header();
    EXPECT_EQ(header->sectionSize(1), 80);
    EXPECT_GE(header->sectionSize(3), 100);
    EXPECT_GE(header->sectionSize(0), 150);
    const bool room = list->viewport()->width() >= 150 + 80 + 180 + header->sectionSize(3);
    EXPECT_EQ(header->isSectionHidden(2), !room);
    if (room) {
        EXPECT_EQ(header->sectionSize(2), 180);
    }
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("one.txt")); }));
    // Texts are those of the entry: one byte, a type name from the desktop's database.
    const int row = list->RowOf(QStringLiteral("one.txt"));
    EXPECT_EQ(list->model()->index(row, 1).data().toString(), QStringLiteral("1 byte(s)"));
    EXPECT_FALSE(list->model()->index(row, 2).data().toString().isEmpty());
    window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 5));

    // "0" and an unknown "9": the name column alone (the closed window's layout, which would
    // bring its columns back, is forgotten first).
    (void)Registry::delete_key(Hive::CurrentUser, kBrowseLayoutRoot);
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, CDlgAppInfo::kUiKey, value,
                                platform::RegValue::string("09")));
    window = OpenBrowseWindow(*tvx_, Local(), ku(root_ + "/local"), KT_String());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Headers(List(window, 1)), std::vector<QString>{QStringLiteral("Name")});
    (void)Registry::delete_value(Hive::CurrentUser, CDlgAppInfo::kUiKey, value);
}

// A local file whose name tells no type but a rotation's number is judged by its first bytes:
// a plain text log is a text file, a compressed one an archive, never a manual page.
TEST_F(FilePanes, ALocalRotatedFileWithoutATypeNameIsJudgedByItsContent) {
    const std::string folder = root_ + "/local";
    std::ofstream(folder + "/messages.1") << "Dec 15 10:00:01 host cron[12]: job started\n";
    std::ofstream(folder + "/syslog.2", std::ios::binary)
        << std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    CBrowseSplt* window = OpenBrowseWindow(*tvx_, Local(), ku(folder), KT_String());
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] {
        return Lists(list, QStringLiteral("messages.1")) && Lists(list, QStringLiteral("syslog.2"));
    }));
    const auto type = [list](const char* name) {
        return list->model()->index(list->RowOf(QString::fromUtf8(name)), 2).data().toString();
    };
    EXPECT_EQ(type("messages.1"), tarvex::LookOf(KT_FileData(ku("a.txt"), false)).type);
    EXPECT_EQ(type("syslog.2"), tarvex::LookOf(KT_FileData(ku("a.gz"), false)).type);
    // A remote file, or one that cannot be read, is judged by its name alone.
    const KT_FileData rotated(ku("messages.1"), false);
    EXPECT_TRUE(LookOf(rotated, QString()).type.isEmpty());
    EXPECT_TRUE(LookOf(rotated, QString::fromStdString(folder + "/gone.1")).type.isEmpty());
    window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 5));
}

// The delete sheet that a browse window opens (Delete with options) shows the folder of the
// selected files in its Path field, by the side's path syntax.
TEST_F(FilePanes, TheDeleteSheetOfABrowseWindowShowsTheFilesFolder) {
    CBrowseSplt* window = OpenBrowseWindow(*tvx_, Local(), ku(root_ + "/local"), KT_String());
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("one.txt")); }));
    QString shown;
    tarvex::ClientServices::Replace(
        &tarvex::ClientServices::request_sheet_runner, [&shown](tarvex::CTransPar& sheet) {
            sheet.show();
            if (auto* path = sheet.GetPage(0)->findChild<QLineEdit*>(QStringLiteral("sourcePath")))
                shown = path->text();
            sheet.PressCancel();
            return false;
        });
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(ku("one.txt")));
    EXPECT_TRUE(window->Side(1)->data()->Remove(list, list->shown_path(), names));
    tarvex::ClientServices::Replace(&tarvex::ClientServices::request_sheet_runner, nullptr);
    EXPECT_EQ(shown, QString::fromStdString(root_ + "/local/"));
    EXPECT_TRUE(fs::exists(root_ + "/local/one.txt")) << "cancelled";
    window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 5));
}

TEST_F(FilePanes, TimeDescendingPutsFilesAboveFoldersAndTheParentLast) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(WaitFor([list] {
        return Lists(list, QStringLiteral("file.log")) && Lists(list, QStringLiteral(".."));
    }));
    EXPECT_EQ(Shown(list).front(), QStringLiteral(".."));
    list->ClickColumn(3);
    list->ClickColumn(3);
    EXPECT_EQ(list->order(), (SortOrder{KT_SORT_FD_TIME, false}));
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("file.log")); }));
    const auto names = Shown(list);
    EXPECT_EQ(names.front(), QStringLiteral("file.log"));
    EXPECT_EQ(names.back(), QStringLiteral(".."));
    EXPECT_EQ(list->header()->sortIndicatorSection(), 3);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // ".." is read-only: a selection holding it is not offered to commands that exclude such
    // entries; the file alone is.
    Select(list, {QStringLiteral(".."), QStringLiteral("file.log")});
    CFileSel sel;
    EXPECT_FALSE(list->GetSelection(KT_TREE_ITEM_RDONLY, &sel));
    EXPECT_TRUE(list->GetSelection(0, nullptr));
    Select(list, {QStringLiteral("file.log")});
    ASSERT_TRUE(list->GetSelection(KT_TREE_ITEM_RDONLY, &sel));
    ASSERT_EQ(sel.names.list_count(), 1U);
    EXPECT_EQ(Text(sel.names.at(0)), "file.log");
    EXPECT_TRUE(sel.dir == list->shown_path());
    // The paste target: one file, the folder; one folder, that folder; two entries, none.
    EXPECT_TRUE(list->GetTargetDir() == list->shown_path());
    Select(list, {QStringLiteral("a")});
    KT_PathDef into(list->shown_path());
    ASSERT_TRUE(into.append(ku("a")));
    EXPECT_TRUE(list->GetTargetDir() == into);
    Select(list, {QStringLiteral("a"), QStringLiteral("file.log")});
    EXPECT_TRUE(list->GetTargetDir().empty());
    EXPECT_FALSE(list->HasPath(true));
}

// One server of the peers rig with a fresh folder "panes" holding one file.
struct PanesServer {
    std::string uri;
    std::string folder;  // on the disk
    std::function<void(const std::string&)> give;
};

class FilePanesOnServers : public FilePanes {
protected:
    void MirrorsTheTree(const PanesServer& server) {
        std::filesystem::remove_all(server.folder);
        std::filesystem::create_directories(server.folder);
        std::ofstream(server.folder + "/first.txt") << "one\n";
        server.give(server.folder);
        server.give(server.folder + "/first.txt");
        CBrowseSplt* window = BrowseVerb(server.uri);
        ASSERT_NE(window, nullptr);
        CFileListView* list = List(window, 1);
        CFileTreeView* tree = Tree(window, 1);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("first.txt")); }));
        CFileManData* data = list->GetFileManData();
        // The tree shows the folder, selected; folders only while the list is shown.
        ASSERT_TRUE(WaitFor([tree, data] {
            const TreeNode* node = tree->SelectedNode();
            return node && node->text == QStringLiteral("panes") &&
                   tree->FindNode(data->GetPathCurr()) == node;
        }));
        EXPECT_EQ(tree->SelectedNode()->children.size(), 0U) << "no files in the tree";

        // Rename in place: one request, the row changes when the tree reports it.
        const int row = list->RowOf(QStringLiteral("first.txt"));
        ASSERT_GE(row, 0);
        list->EndEdit(row, QStringLiteral("renamed.txt"));
        EXPECT_TRUE(Lists(list, QStringLiteral("first.txt"))) << "the edit itself is not kept";
        ASSERT_TRUE(WaitFor([list] {
            return Lists(list, QStringLiteral("renamed.txt")) &&
                   !Lists(list, QStringLiteral("first.txt"));
        }));
        EXPECT_TRUE(std::filesystem::exists(server.folder + "/renamed.txt"));

        // A new folder: a temporary row, named in place, made by the server.
        ASSERT_TRUE(list->CanNewDirectory());
        list->NewDirectory(KT_DsParams::params_mkdir(tvx_->tree(), data->GetId()));
        ASSERT_NE(list->temp_item(), nullptr);
        const int temp = list->RowOf(QStringLiteral("New Directory"));
        ASSERT_GE(temp, 0);
        list->EndEdit(temp, QStringLiteral("made"));
        ASSERT_TRUE(WaitFor([list, tree, data] {
            KT_PathDef made = data->GetPathCurr();
            return made.append(ku("made")) && Lists(list, QStringLiteral("made")) &&
                   !Lists(list, QStringLiteral("New Directory")) && tree->FindNode(made);
        }));
        EXPECT_EQ(list->temp_item(), nullptr);
        EXPECT_TRUE(std::filesystem::is_directory(server.folder + "/made"));

        // Delete both: gone from the list, the tree and the disk.
        Select(list, {QStringLiteral("made"), QStringLiteral("renamed.txt")});
        // Each deletion is a question to the user, who says yes.
        KT_Informer::set_impl_block([] { return false; });
        KT_Informer::set_impl_ask(
            [](KT_Informer* informer, bool) { informer->set_ans(KT_ANS_YES); });
        list->Delete(false);
        const bool gone = WaitFor([list, tree, data] {
            KT_PathDef made = data->GetPathCurr();
            return made.append(ku("made")) && !Lists(list, QStringLiteral("made")) &&
                   !Lists(list, QStringLiteral("renamed.txt")) && !tree->FindNode(made);
        });
        KT_Informer::set_impl_ask(nullptr);
        KT_Informer::set_impl_block(nullptr);
        ASSERT_TRUE(gone);
        EXPECT_FALSE(std::filesystem::exists(server.folder + "/made"));
        EXPECT_FALSE(std::filesystem::exists(server.folder + "/renamed.txt"));
    }
};

TEST_F(FilePanesOnServers, FollowTheCachedTreeOfVsftpd) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    MirrorsTheTree(
        {FtpUri(server, "/x/panes"), setup.work + "/x/panes", [&setup](const std::string& path) {
             EXPECT_EQ(::chown(path.c_str(), setup.uid, setup.gid), 0);
         }});
}

TEST_F(FilePanesOnServers, FollowTheCachedTreeOfSshd) {
    peers::Peer* server = Sftp();
    if (!server) GTEST_SKIP() << "sshd did not start";
    peers::SshdSetup& setup = Sshd().setup;
    MirrorsTheTree({"sftp://" + setup.user + ":" + setup.password +
                        "@127.0.0.1:" + std::to_string(server->port()) + setup.work + "/y/panes",
                    setup.work + "/y/panes",
                    [&setup](const std::string& path) { setup.give(path); }});
}

}  // namespace browse_window_test

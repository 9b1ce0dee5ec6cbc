// The file list's styles, marks and info tips and the status bar's message pane, off screen over a
// local side: the style commands switch the list between large icons, small icons, the list and
// details with the radio mark on the chosen one; every style shares the list's rows and selection
// and takes Enter and names typed in place as the details do; ".." is drawn with the parent mark;
// tips give an entry's properties after a second; an error in the status bar is drawn in red
// without the count the window keeps in front of it. The tips' and marks' rules without windows.
#include <QAbstractItemDelegate>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "browse_fixture.h"
#include "transfer/client/browse/ui/browse_cmds.h"
#include "transfer/client/browse/ui/dir_tree_view.h"
#include "transfer/client/browse/ui/entry_marks.h"
#include "transfer/client/browse/ui/file_icon_view.h"
#include "transfer/client/browse/ui/info_tips.h"
#include "transfer/client/browse/ui/status_message_pane.h"

namespace list_styles_test {

using namespace browse_window_test;

// ---- without a window

TEST(InfoTips, LinesStayLinesAndNamesShowAsTheyAre) {
    const QString tip = InfoTipText(ku("<b>a&b</b>.txt\r\nsize: 1 byte(s)"), 0);
    QTextDocument shown;
    shown.setHtml(tip);
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>a&b</b>.txt\nsize: 1 byte(s)"));
    EXPECT_TRUE(tip.contains(QStringLiteral("white-space:pre")));
}

TEST(InfoTips, TheListCutsItsTipsToTheirRoom) {
    const struct {
        std::u16string info;
        int max;
        int kept;
    } cases[] = {
        {std::u16string(2000, u'x'), kListTipChars, kListTipChars},
        {std::u16string(kListTipChars, u'x'), kListTipChars, kListTipChars},
        {std::u16string(2000, u'x'), 0, 2000},
        // A cut inside a surrogate pair drops its first half.
        {std::u16string(3, u'x') + u"\U0001F600", 4, 3},
    };
    for (const auto& c : cases) {
        QTextDocument shown;
        shown.setHtml(InfoTipText(KT_String(c.info), c.max));
        EXPECT_EQ(shown.toPlainText().size(), c.kept) << c.max;
    }
}

TEST(EntryMarkGlyphs, EveryMarkHasAGlyphAndNoneHasNone) {
    qt_test::App();
    using file_list::EntryMark;
    EXPECT_TRUE(MarkGlyph(EntryMark::kNone).isNull());
    std::vector<QImage> seen;
    for (EntryMark mark :
         {EntryMark::kParent, EntryMark::kLock, EntryMark::kQueued, EntryMark::kRunning}) {
        const QPixmap& glyph = MarkGlyph(mark);
        ASSERT_FALSE(glyph.isNull());
        EXPECT_EQ(glyph.deviceIndependentSize().toSize(), QSize(kMarkSize, kMarkSize));
        const QImage image = glyph.toImage();
        for (const QImage& other : seen) EXPECT_NE(image, other) << "two marks look alike";
        seen.push_back(image);
    }
}

// The delegate puts a mark over the item's icon: the list's 3 pixels inside the icon's corner,
// the tree's 16 pixels left of the text, which is where the icon stands; an item without a mark
// is drawn as it is.
TEST(EntryMarkGlyphs, TheDelegateDrawsTheMarkOverTheIcon) {
    qt_test::App();
    using file_list::EntryMark;
    QStandardItemModel model;
    QPixmap plain(16, 16);
    plain.fill(Qt::white);
    for (const char* name : {"marked", "plain"})
        model.appendRow(new QStandardItem(QIcon(plain), QString::fromUtf8(name)));
    const QImage glyph = MarkGlyph(EntryMark::kRunning).toImage();
    const QColor fill = glyph.pixelColor(2, 5);
    ASSERT_EQ(fill.alpha(), 255);
    for (const auto anchor : {EntryMarkDelegate::Anchor::kIcon, EntryMarkDelegate::Anchor::kText}) {
        QTreeView view;
        view.setModel(&model);
        view.setHeaderHidden(true);
        view.setRootIsDecorated(false);
        view.setItemDelegate(new EntryMarkDelegate(
            anchor,
            [](const QModelIndex& index) {
                return index.row() == 0 ? EntryMark::kRunning : EntryMark::kNone;
            },
            &view));
        view.resize(200, 100);
        const QImage shot = view.viewport()->grab().toImage();
        const auto count = [&shot, &fill](const QRect& rect) {
            int found = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    found += shot.pixelColor(x, y) == fill ? 1 : 0;
            return found;
        };
        const QRect marked = view.visualRect(model.index(0, 0));
        // The mark lies within the first 16 + 3 pixels of the item, where its icon is.
        EXPECT_GT(count(QRect(marked.left(), marked.top(), 24, marked.height())), 6)
            << static_cast<int>(anchor);
        EXPECT_EQ(count(view.visualRect(model.index(1, 0))), 0) << static_cast<int>(anchor);
    }
}

// ---- over a local side

class ListStyles : public BrowseWindow {
protected:
    void TearDown() override {
        QToolTip::hideText();
        BrowseWindow::TearDown();
    }
    // A window on the local "local" folder whose list shows it and has the focus; null when it
    // did not get there.
    CBrowseSplt* LocalWindow() {
        auto* window = new CBrowseSplt(*tvx_, LocalId(), 0x0003, ku(root_ + "/local"), KT_String(),
                                       KT_FileManId());
        if (!window->CreateFrame(true)) return nullptr;
        CFileListView* list = List(window, 1);
        if (!list || !WaitFor([list] { return Lists(list, QStringLiteral("one.txt")); }))
            return nullptr;
        window->activateWindow();
        list->setFocus();
        return WaitFor([list] { return list->hasFocus(); }, 5) ? window : nullptr;
    }
    static FileIconView* Icons(CFileListView* list) {
        return list->findChild<FileIconView*>(QStringLiteral("fileIcons"));
    }
    // Pixels of about that colour inside the rectangle of a grabbed picture (a selected row's
    // highlight tints what is drawn on it).
    static int Count(const QImage& image, const QRect& rect, const QColor& colour) {
        const auto near = [&colour](const QColor& c) {
            return std::abs(c.red() - colour.red()) < 10 &&
                   std::abs(c.green() - colour.green()) < 10 &&
                   std::abs(c.blue() - colour.blue()) < 10;
        };
        int found = 0;
        const QRect inside = rect.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                found += near(image.pixelColor(x, y)) ? 1 : 0;
        return found;
    }
};

// Each style command switches the list, marks its own entry and sets the other commands' states:
// arranging only in the two icon styles, the column chooser only in details.
TEST_F(ListStyles, TheStyleCommandsSwitchTheListAndMarkTheirEntry) {
    const QString long_name = QString(80, QLatin1Char('n')) + QStringLiteral(".txt");
    std::ofstream(root_ + "/local/" + long_name.toStdString()) << "x";
    CBrowseSplt* window = LocalWindow();
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(WaitFor([list, &long_name] { return Lists(list, long_name); }));
    EXPECT_EQ(list->GetListStyle(), ListStyle::kDetails);
    EXPECT_EQ(Icons(list), nullptr);
    const struct {
        int command;
        ListStyle style;
        QListView::ViewMode mode;
        QListView::Flow flow;
    } rows[] = {
        {kBcLargeIcons, ListStyle::kLargeIcons, QListView::IconMode, QListView::LeftToRight},
        {kBcSmallIcons, ListStyle::kSmallIcons, QListView::ListMode, QListView::LeftToRight},
        {kBcListStyle, ListStyle::kList, QListView::ListMode, QListView::TopToBottom},
        {kBcDetails, ListStyle::kDetails, QListView::ListMode, QListView::TopToBottom},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(window->RunCommand(row.command));
        EXPECT_EQ(list->GetListStyle(), row.style);
        for (const auto& other : rows)
            EXPECT_EQ(window->command(other.command)->isChecked(), other.command == row.command)
                << other.command;
        const bool icon_style =
            row.style == ListStyle::kLargeIcons || row.style == ListStyle::kSmallIcons;
        EXPECT_EQ(window->commands()->State(kBcArrange).enabled, icon_style);
        EXPECT_EQ(window->commands()->State(kBcColumns).enabled, row.style == ListStyle::kDetails);
        FileIconView* icons = Icons(list);
        ASSERT_NE(icons, nullptr);
        if (row.style == ListStyle::kDetails) {
            EXPECT_FALSE(icons->isVisible());
            EXPECT_TRUE(list->hasFocus());
            EXPECT_EQ(QApplication::focusWidget(), list);
            continue;
        }
        // The icon view covers the whole list, keeps the focus in its place and shows the rows.
        EXPECT_TRUE(icons->isVisible());
        EXPECT_EQ(icons->geometry(), list->rect());
        EXPECT_EQ(icons->viewMode(), row.mode);
        EXPECT_EQ(icons->flow(), row.flow);
        EXPECT_TRUE(list->hasFocus());
        EXPECT_EQ(QApplication::focusWidget(), icons);
        EXPECT_EQ(icons->model(), list->model());
        EXPECT_EQ(icons->selectionModel(), list->selectionModel());
        EXPECT_EQ(icons->model()->index(list->RowOf(QStringLiteral("one.txt")),
                                        icons->modelColumn())
                      .data()
                      .toString(),
                  QStringLiteral("one.txt"));
        // Small icons stand in columns of one width: a long name is cut short to fit its own.
        if (row.style == ListStyle::kSmallIcons) {
            EXPECT_LE(icons->visualRect(icons->model()->index(list->RowOf(long_name),
                                                              icons->modelColumn()))
                          .width(),
                      icons->gridSize().width());
        }
    }
    // The list pane resized keeps the icon view over all of it.
    ASSERT_TRUE(window->RunCommand(kBcSmallIcons));
    list->resize(list->width() + 40, list->height() + 20);
    EXPECT_EQ(Icons(list)->geometry(), list->rect());
}

// A selection made in an icon style is the list's: the window's commands see it, the focus pane
// is the list, and Enter enters the selected folder.
TEST_F(ListStyles, IconStylesShareTheSelectionAndEnterFolders) {
    CBrowseSplt* window = LocalWindow();
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(window->RunCommand(kBcLargeIcons));
    FileIconView* icons = Icons(list);
    ASSERT_NE(icons, nullptr);
    const int row = list->RowOf(QStringLiteral("one.txt"));
    ASSERT_GE(row, 0);
    icons->setCurrentIndex(icons->model()->index(row, icons->modelColumn()));
    EXPECT_TRUE(list->GetSelection(0, nullptr));
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    bool has_dir = true;
    ASSERT_TRUE(list->GetSelNames(dir, names, has_dir));
    ASSERT_EQ(names.list_count(), 1U);
    EXPECT_EQ(ToQString(names.at(0)), QStringLiteral("one.txt"));
    EXPECT_FALSE(has_dir);
    EXPECT_TRUE(window->commands()->State(kBcDelete).enabled);

    const int sub = list->RowOf(QStringLiteral("sub"));
    ASSERT_GE(sub, 0);
    icons->setCurrentIndex(icons->model()->index(sub, icons->modelColumn()));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(icons, &enter);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("two.txt")); }));
    EXPECT_FALSE(Lists(list, QStringLiteral("one.txt")));
    EXPECT_EQ(list->GetListStyle(), ListStyle::kLargeIcons);
}

// A name typed in place in the list style renames the file as in details.
TEST_F(ListStyles, ANameTypedInTheListStyleRenamesTheFile) {
    CBrowseSplt* window = LocalWindow();
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(window->RunCommand(kBcListStyle));
    FileIconView* icons = Icons(list);
    ASSERT_NE(icons, nullptr);
    ASSERT_TRUE(Select(list, QStringLiteral("one.txt")));
    list->Rename();
    ASSERT_TRUE(list->Editing());
    EXPECT_FALSE(list->CanRename()) << "a second editor while one is open";
    auto* editor = icons->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("one.txt"));
    editor->setText(QStringLiteral("renamed.txt"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/local/renamed.txt"); }));
    EXPECT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("renamed.txt")); }));
    EXPECT_FALSE(fs::exists(root_ + "/local/one.txt"));
}

// ".." is drawn with the parent mark in details and over its large icon; another folder, with
// the same icon, and a file without.
TEST_F(ListStyles, TheParentEntryIsDrawnWithItsMark) {
    CBrowseSplt* window = LocalWindow();
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("..")); }));
    const int parent = list->RowOf(QStringLiteral(".."));
    const int folder = list->RowOf(QStringLiteral("sub"));
    const int file = list->RowOf(QStringLiteral("one.txt"));
    EXPECT_EQ(list->MarkOfRow(parent), file_list::EntryMark::kParent);
    EXPECT_EQ(list->MarkOfRow(folder), file_list::EntryMark::kNone);
    EXPECT_EQ(list->MarkOfRow(file), file_list::EntryMark::kNone);
    const QImage glyph = MarkGlyph(file_list::EntryMark::kParent).toImage();
    const QColor fill = glyph.pixelColor(glyph.width() / 2, glyph.height() * 3 / 4);
    ASSERT_EQ(fill.alpha(), 255);
    for (const int command : {kBcDetails, kBcLargeIcons}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(window->RunCommand(command));
        QAbstractItemView* view = list->ShownView();
        const int column = command == kBcDetails ? 0 : Icons(list)->modelColumn();
        const auto rect = [view, column](int row) {
            return view->visualRect(view->model()->index(row, column));
        };
        view->scrollTo(view->model()->index(parent, column));
        const QImage shot = view->viewport()->grab().toImage();
        EXPECT_GT(Count(shot, rect(parent), fill), Count(shot, rect(folder), fill) + 6);
        EXPECT_EQ(Count(shot, rect(file), fill), 0);
    }
}

// An entry's tip is its properties: name and size for a file, the shown folder for ".."; the
// tips wait a second and show over the list in every style and over the tree.
TEST_F(ListStyles, TipsGiveTheEntrysProperties) {
    CBrowseSplt* window = LocalWindow();
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("..")); }));
    const auto tip = [list](const QString& name) {
        QTextDocument text;
        text.setHtml(
            list->model()->index(list->RowOf(name), 0).data(Qt::ToolTipRole).toString());
        return text.toPlainText();
    };
    EXPECT_TRUE(tip(QStringLiteral("one.txt")).startsWith(QStringLiteral("one.txt\n")));
    EXPECT_TRUE(tip(QStringLiteral("one.txt")).contains(QStringLiteral("\nsize: 1 byte(s)")));
    EXPECT_TRUE(tip(QStringLiteral("..")).startsWith(QStringLiteral("Current directory: ")));
    EXPECT_TRUE(tip(QStringLiteral("..")).contains(QStringLiteral("local")));
    EXPECT_EQ(list->viewport()->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr,
                                                   list->viewport()),
              kInfoTipDelayMs);

    for (const int command : {kBcDetails, kBcSmallIcons}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(window->RunCommand(command));
        QAbstractItemView* view = list->ShownView();
        const int column = command == kBcDetails ? 0 : Icons(list)->modelColumn();
        const QPoint at =
            view->visualRect(view->model()->index(list->RowOf(QStringLiteral("one.txt")), column))
                .center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        EXPECT_TRUE(WaitFor([] { return QToolTip::isVisible(); }, 5));
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("size: 1 byte(s)")));
        QToolTip::hideText();
    }

    // The tree's tips: the folder's properties, not cut.
    auto* tree = qobject_cast<CFileTreeView*>(
        window->Side(1)->splitter().FindPane({.class_name = browse_panes::kTree}));
    ASSERT_NE(tree, nullptr);
    QModelIndex sub;
    ASSERT_TRUE(WaitFor([tree, &sub] {
        const QModelIndexList found =
            tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                 QStringLiteral("sub"), 1, Qt::MatchRecursive);
        sub = found.isEmpty() ? QModelIndex() : found.front();
        return sub.isValid();
    }));
    QTextDocument text;
    text.setHtml(sub.data(Qt::ToolTipRole).toString());
    EXPECT_TRUE(text.toPlainText().startsWith(QStringLiteral("sub\n")));
    EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("last changed: ")));
}

// An error in the status bar is drawn in red without the count kept in front of it; a message
// is drawn in the pane's text colour.
TEST_F(ListStyles, StatusErrorsAreDrawnInRedWithoutTheirCount) {
    CBrowseSplt* window = LocalWindow();
    ASSERT_NE(window, nullptr);
    auto* pane = window->findChild<StatusMessagePane*>(QStringLiteral("statusMessage"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Ready"));
    const QColor red(255, 0, 0);
    const auto red_pixels = [pane, red] {
        const QImage shot = pane->grab().toImage();
        int found = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) found += shot.pixelColor(x, y) == red ? 1 : 0;
        return found;
    };
    window->SetStatusText(1, QStringLiteral("Listing failed."));
    EXPECT_EQ(ToQString(pane->kept_text()), QStringLiteral("\r\n1\r\nListing failed."));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Listing failed."));
    EXPECT_TRUE(window->StatusIsError());
    EXPECT_GT(red_pixels(), 5);
    window->SetStatusText(0, QStringLiteral("Listing failed."));
    EXPECT_FALSE(window->StatusIsError());
    EXPECT_EQ(red_pixels(), 0);
    // The text starts one pixel from the pane's left edge.
    window->SetStatusText(1, QStringLiteral("|||"));
    const QImage shot = pane->grab().toImage();
    int first = shot.width();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y).red() > 200 &&
                shot.pixelColor(x, y).red() - shot.pixelColor(x, y).green() > 60)
                first = std::min(first, x);
    EXPECT_GE(first, 1);
    EXPECT_LT(first, 6);
    window->SetStatusReady();
    EXPECT_EQ(window->StatusText(), QStringLiteral("Ready"));
    EXPECT_FALSE(window->StatusIsError());
}

}  // namespace list_styles_test

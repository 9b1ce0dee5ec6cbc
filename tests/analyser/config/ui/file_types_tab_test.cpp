// The File Types tab and the File Type dialog, off screen: the ten bold categories, rules shown
// under their category and moved by an edit, the buttons, the defaults of technologies, and the
// dialog's own rules (Script ticks the script box, no type no OK, control characters refused).
#include "analyser/ui/config/uc_file_types.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "analyser/config/cls_file_types.h"
#include "analyser/ui/config/form_file_type.h"
#include "analyser/ui/config/form_tech_file_types.h"
#include "tests/analyser/config/config_test_support.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"

namespace {

using config_ui_test::WhenShown;

// Checks that the rules in a ClsFileTypes, the tree of the tab and the dialogs stay in step.
// FileTypes is set before Init, which fills the tree; later clicks on the tab's buttons change the
// rules, and the tree is read again through Listing and RowOf. The dialogs open modally inside a
// click, so a test arms its answer with WhenShown first and keeps it in a variable until the click
// returns. The names below stand in tree order, and the dialog's type rows used here follow it:
// row 0 is Page and lands in Pages, row 3 is Script and lands in Scripts.
const QStringList kCategories = {QStringLiteral("Pages"),         QStringLiteral("Images"),
                                 QStringLiteral("Downloads"),     QStringLiteral("Scripts"),
                                 QStringLiteral("Media files"),   QStringLiteral("Support files"),
                                 QStringLiteral("Private files"), QStringLiteral("Web services"),
                                 QStringLiteral("Attacks"),       QStringLiteral("Ignored files")};

// Sets neither description nor script flag, so what the tab shows for these comes from the rule's
// own defaults, such as "ASP file" for asp.
std::shared_ptr<ClsFileType> Rule(const std::string& ext, std::int32_t type) {
    auto rule = std::make_shared<ClsFileType>();
    rule->SetExt(ext);
    rule->SetContentType(type);
    return rule;
}

// The extensions listed under each category, as "Category: ext ext".
QStringList Listing(const QTreeWidget* tree) {
    // A category without rules ends in its colon, as in "Scripts:", which the tests use to
    // recognise an empty one.
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = tree->topLevelItem(i);
        QString line = category->text(0) + QLatin1Char(':');
        for (int j = 0; j < category->childCount(); ++j)
            line += QLatin1Char(' ') + category->child(j)->text(0);
        lines << line;
    }
    return lines;
}

// Searches categories and the rows under them for an exact text and returns null when there is
// none. Callers look a row up again after a change instead of keeping the pointer.
QTreeWidgetItem* RowOf(const QTreeWidget* tree, const QString& ext) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems(ext, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Fills the File Type dialog the tab opens and confirms it.
[[nodiscard]] config_ui_test::PendingAnswer AnswerFileType(const QString& ext, int type_row,
                                                           bool script) {
    // The values are captured by copy because the action runs from a timer, after this function
    // has returned. The box is set after the type, so that the script argument has the last word
    // before OK is clicked.
    return WhenShown<FormFileType>([ext, type_row, script](FormFileType& form) {
        form.EditExt()->setText(ext);
        form.ListTypes()->setCurrentRow(type_row);
        form.CheckScript()->setChecked(script);
        form.ButOK()->click();
    });
}

// The order of the members matters. state_ creates the Qt application before tab_, a widget, is
// built; and tab_, declared last, is destroyed first, while the file_types_ it points to still
// exists.
class FileTypesTab : public ::testing::Test {
protected:
    config_ui_test::ProgramState state_;
    config_ui_test::Boxes boxes_;
    ClsFileTypes file_types_;
    UcFileTypes tab_;
};

TEST_F(FileTypesTab, TenBoldCategoriesWithTheRulesUnderThem) {
    file_types_.Add(Rule("gif", 3));
    file_types_.Add(Rule("asp", 5));
    file_types_.Add(Rule("htm", 2));
    file_types_.Add(Rule("odd", 1));  // a type no category has: listed last
    tab_.FileTypes = &file_types_;
    tab_.Init();
    QTreeWidget* tree = tab_.ListMain();
    ASSERT_EQ(tree->topLevelItemCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tree->topLevelItem(i)->text(0), kCategories[i]);
        EXPECT_TRUE(tree->topLevelItem(i)->font(0).bold()) << i;
    }
    EXPECT_EQ(tree->headerItem()->text(2), QStringLiteral("Can Be Script?"));
    const QStringList listing = Listing(tree);
    EXPECT_EQ(listing[0], QStringLiteral("Pages: htm"));
    EXPECT_EQ(listing[1], QStringLiteral("Images: gif"));
    EXPECT_EQ(listing[3], QStringLiteral("Scripts: asp"));
    // Type 1 belongs to none of the ten categories, yet the rule stays visible instead of
    // vanishing from the tree.
    EXPECT_EQ(listing[9], QStringLiteral("Ignored files: odd"));
    const QTreeWidgetItem* asp = RowOf(tree, QStringLiteral("asp"));
    EXPECT_EQ(asp->text(1), QStringLiteral("ASP file"));
    // Nobody set the script flag: asp with type 5 shows Yes, gif with type 3 shows No.
    EXPECT_EQ(asp->text(2), QStringLiteral("Yes"));
    EXPECT_EQ(RowOf(tree, QStringLiteral("gif"))->text(2), QStringLiteral("No"));
}

TEST_F(FileTypesTab, AddingAnExtensionAsScriptAndChangingItsTypeMovesIt) {
    tab_.FileTypes = &file_types_;
    tab_.Init();
    EXPECT_FALSE(tab_.ButEdit()->isEnabled());
    // ".HTM" has to be stored as "htm", without dot and in lower case. Script is passed as false
    // on purpose, to see OK set it again.
    const auto filled = AnswerFileType(QStringLiteral(".HTM"), 3, false);
    tab_.ButAdd()->click();
    ASSERT_EQ(file_types_.Count(), 1);
    EXPECT_EQ(file_types_.Item(1)->Ext(), "htm");
    EXPECT_TRUE(file_types_.Item(1)->CanBeScript());  // OK ticks the box again for a Script
    EXPECT_EQ(Listing(tab_.ListMain())[3], QStringLiteral("Scripts: htm"));

    // A category row: Edit and Delete stay off, a double-click neither edits nor folds it.
    QTreeWidgetItem* scripts = tab_.ListMain()->topLevelItem(3);
    tab_.ListMain()->setCurrentItem(scripts);
    EXPECT_FALSE(tab_.ButEdit()->isEnabled());
    // No answer is armed here, so a dialog opened by this double-click would wait without end.
    emit tab_.ListMain()->itemDoubleClicked(scripts, 0);
    EXPECT_TRUE(tab_.ListMain()->topLevelItem(3)->isExpanded());

    tab_.ListMain()->setCurrentItem(RowOf(tab_.ListMain(), QStringLiteral("htm")));
    EXPECT_TRUE(tab_.ButEdit()->isEnabled());
    EXPECT_TRUE(tab_.ButDelete()->isEnabled());
    // Type row 0 is stored as content type 2, which moves the rule from Scripts to Pages. The
    // answers have separate names because they live until the test ends; one that has run has
    // stopped its timer and cannot touch a later dialog.
    const auto filled2 = AnswerFileType(QStringLiteral("htm"), 0, false);
    tab_.ButEdit()->click();
    const QStringList listing = Listing(tab_.ListMain());
    EXPECT_EQ(listing[0], QStringLiteral("Pages: htm"));
    EXPECT_EQ(listing[3], QStringLiteral("Scripts:"));
    EXPECT_EQ(file_types_.Item(1)->ContentType(), 2);

    // Adding an extension that exists under another category moves it too.
    const auto filled3 = AnswerFileType(QStringLiteral("htm"), 1, false);
    tab_.ButAdd()->click();
    EXPECT_EQ(file_types_.Count(), 1);
    EXPECT_EQ(Listing(tab_.ListMain())[1], QStringLiteral("Images: htm"));
}

TEST_F(FileTypesTab, ClearingTheExtensionDeletesAndCancelChangesNothing) {
    file_types_.Add(Rule("htm", 2));
    file_types_.Add(Rule("gif", 3));
    tab_.FileTypes = &file_types_;
    tab_.Init();
    tab_.ListMain()->setCurrentItem(RowOf(tab_.ListMain(), QStringLiteral("gif")));
    // The extension is altered before Cancel, so that finding "gif" afterwards shows the edit
    // never reached the rule.
    const auto answer = WhenShown<FormFileType>([](FormFileType& form) {
        form.EditExt()->setText(QStringLiteral("png"));
        form.ButCancel()->click();
    });
    tab_.ButEdit()->click();
    EXPECT_EQ(file_types_.Item(2)->Ext(), "gif");

    // OK with an empty extension removes the edited rule, so the count falls from 2 to 1.
    const auto filled = AnswerFileType(QString(), 1, false);
    tab_.ListMain()->setCurrentItem(RowOf(tab_.ListMain(), QStringLiteral("gif")));
    tab_.ButEdit()->click();
    EXPECT_EQ(file_types_.Count(), 1);

    tab_.ListMain()->setCurrentItem(RowOf(tab_.ListMain(), QStringLiteral("htm")));
    tab_.ButDelete()->click();
    EXPECT_EQ(file_types_.Count(), 0);
    EXPECT_TRUE(boxes_.shown.empty());  // deleting asks nothing
}

TEST_F(FileTypesTab, CategoriesKeepTheirExpandedStateAcrossRefills) {
    file_types_.Add(Rule("htm", 2));
    tab_.FileTypes = &file_types_;
    tab_.Init();
    // One category is folded and its neighbour left open, so the checks after UpdateUi show that
    // the state is kept per category and not for the tree as a whole.
    tab_.ListMain()->topLevelItem(0)->setExpanded(false);
    tab_.UpdateUi();
    EXPECT_FALSE(tab_.ListMain()->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tab_.ListMain()->topLevelItem(1)->isExpanded());
}

TEST_F(FileTypesTab, DefaultsWithDeleteExistingAndNothingTickedLeaveTenEmptyCategories) {
    file_types_.Add(Rule("htm", 2));
    file_types_.Add(Rule("gif", 3));
    tab_.FileTypes = &file_types_;
    tab_.TechDefaultsPath = config_test::Fixture("tech_pickers.XML");
    tab_.Init();
    const auto answer = WhenShown<FormTechFileTypes>([](FormTechFileTypes& form) {
        // The fixture has four technologies with file types; those without any are not offered.
        EXPECT_EQ(form.ListTechnologies()->count(), 4);
        // With nothing ticked there is nothing to add, so deleting the existing rules is the whole
        // effect of OK.
        form.CheckDeleteExisting()->setChecked(true);
        form.ButOK()->click();
    });
    tab_.ButDefaults()->click();
    EXPECT_EQ(file_types_.Count(), 0);
    for (const QString& line : Listing(tab_.ListMain()))
        EXPECT_TRUE(line.endsWith(QLatin1Char(':')));

    // The first round left no rules, so the htm and gif found below can come from nowhere but the
    // defaults ticked here.
    const auto answer2 = WhenShown<FormTechFileTypes>([](FormTechFileTypes& form) {
        form.SetTicked(2, true);
        form.ButOK()->click();
    });
    tab_.ButDefaults()->click();
    EXPECT_EQ(Listing(tab_.ListMain())[0], QStringLiteral("Pages: htm"));
    EXPECT_EQ(Listing(tab_.ListMain())[1], QStringLiteral("Images: gif"));
}

// Tests the dialog without the tab: a test owns the rule, clicks the buttons itself and reads
// Result, so no pending answer is needed. The forms are built in the test bodies, after SetUp has
// created the Qt application.
class FileTypeDialog : public ::testing::Test {
protected:
    void SetUp() override { qt_test::App(); }
    config_ui_test::Boxes boxes_;
};

TEST_F(FileTypeDialog, ANewRuleOpensOnPageAndOkNeedsAType) {
    ClsFileType rule;
    rule.SetContentType(2);
    FormFileType form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("File Type"));
    form.FileType = &rule;
    form.Init();
    EXPECT_EQ(form.ListTypes()->count(), 10);
    EXPECT_EQ(form.ListTypes()->currentItem()->text(), QStringLiteral("Page"));
    EXPECT_TRUE(form.EditExt()->text().isEmpty());
    EXPECT_TRUE(form.EditDesc()->text().isEmpty());
    EXPECT_FALSE(form.CheckScript()->isChecked());

    // clearSelection takes away the highlight but leaves the current row as it was, so OK has to
    // go by the selection to notice that no type is chosen. Result then stays 0 and the same form
    // can be completed below.
    form.ListTypes()->clearSelection();
    form.EditExt()->setText(QStringLiteral("cgi"));
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 0);
    form.ListTypes()->setCurrentRow(3);
    // Trimmed, this equals the default description of cgi, so the rule keeps an empty one.
    form.EditDesc()->setText(QStringLiteral(" CGI file "));
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 1);
    EXPECT_EQ(rule.Ext(), "cgi");
    EXPECT_EQ(rule.ContentType(), 5);
    EXPECT_TRUE(rule.CanBeScript());
    EXPECT_EQ(rule.Description(), "");  // the default description is not stored
}

TEST_F(FileTypeDialog, ScriptChosenWithTheMouseTicksTheBox) {
    ClsFileType rule;
    rule.SetContentType(2);
    FormFileType form;
    form.FileType = &rule;
    form.Init();
    // The list has to be laid out before its item rectangles mean anything to a mouse click.
    form.show();
    QListWidget* list = form.ListTypes();
    const QRect script = list->visualItemRect(list->item(3));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, script.center());
    EXPECT_TRUE(form.CheckScript()->isChecked());
    form.CheckScript()->setChecked(false);  // the user may clear it again
    list->setCurrentRow(0);
    // Three presses of Down lead from row 0 to row 3. Passing over or stopping on Script must not
    // tick the box yet.
    for (int i = 0; i < 3; ++i) QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 3);
    EXPECT_FALSE(form.CheckScript()->isChecked());  // by keyboard: only when the list is left
    // The event is sent directly, so the test does not depend on the window really holding the
    // focus.
    QFocusEvent left(QEvent::FocusOut);
    QApplication::sendEvent(list, &left);
    EXPECT_TRUE(form.CheckScript()->isChecked());
    form.hide();
}

TEST_F(FileTypeDialog, ControlCharactersAreRefused) {
    ClsFileType rule;
    rule.SetContentType(2);
    FormFileType form;
    form.FileType = &rule;
    form.Init();
    form.EditExt()->setText(QStringLiteral("htm"));
    // The tab stands inside the text, where trimming the ends would not remove it.
    form.EditDesc()->setText(QStringLiteral("tab\there"));
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].prompt.find("\"Description\""), std::string::npos);
    // The extension itself was acceptable, yet it is not stored: the checks come before anything
    // is written to the rule.
    EXPECT_EQ(rule.Ext(), "");
}

}  // namespace

// The filter editor: typing patterns into the test list, the OK checks, drops of report links
// (onto the current-filter list, which opens the editor with the value taken), and the
// server-name test that the engine never matches.
#include "analyser/ui/filters/form_filter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include "analyser/filters/cls_filter.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/ui/filters/uc_filters.h"
#include "tests/analyser/filters/ui/filter_ui_test_support.h"

namespace {

using filters_ui_test::OnNextModal;

// Works the filter editor with typed keys, clicks and dropped links, and compares its rows with
// the ClsFilter it edits. Typed patterns go in through a row's in-place cell; drops come either as
// Qt events on the current-filter list or through OleDnd::RecordDrop followed by ApplyDrop, which
// reads the recorded drop. OK then either accepts, giving Result 1, or shows a message and leaves
// the window open with Result 0. The filter has to outlive the form, which is given its address.
QString LinkText(const char* tail) {
    return QString::fromUtf8(OleDnd::kFilterLinkPrefix.data(),
                             static_cast<qsizetype>(OleDnd::kFilterLinkPrefix.size())) +
           QString::fromUtf8(tail);
}

// The in-place editor of the row's patterns cell, opened by a click on the row.
QLineEdit* OpenCell(FormFilter& form, int test_id) {
    QTreeWidgetItem* row = form.RowOf(test_id);
    form.ListMain()->setCurrentItem(row);
    // The signal is emitted by hand, so the row need not be scrolled into view or hit at a pixel.
    emit form.ListMain()->itemClicked(row, 0);
    // Gives nullptr when no visible editor opened, which is why callers check the cell before
    // typing.
    return filters_ui_test::OpenEditor<QLineEdit>(form.ListMain());
}

class FormFilterTest : public filters_ui_test::WindowTest {};

// A filter, prepared by the test, in its editor, shown.
struct Editing {
    explicit Editing(const std::function<void(ClsFilter&)>& prepare = {}) {
        // An empty function object tests false, so a test that needs no preparation can leave the
        // argument out. Preparing comes before UpdateUi so that the rows show the prepared values.
        if (prepare) prepare(filter);
        form.SetFilter(&filter);
        form.UpdateUi(true);
        form.show();
    }
    // Declared before the form, so it is destroyed after the form that points to it.
    ClsFilter filter;
    FormFilter form;
};

TEST_F(FormFilterTest, OpensWideEnoughForThePatternsColumn) {
    // The font belongs to the whole application, so the usual one is kept and put back at the end
    // for the tests that follow.
    const QFont usual = QApplication::font();
    for (const qreal scale : {1.0, 1.6}) {
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * scale);
        QApplication::setFont(font);
        // Built after the font is set and anew in each round, so its opening size is worked out
        // with that font.
        Editing editing;
        FormFilter& form = editing.form;
        // Lets the pending layout and resize events run; the widths below are read after that.
        QApplication::processEvents();
        const QTreeWidget* list = form.ListMain();
        const int room = list->viewport()->width();
        // Room for about 30 characters of pattern, right of the test names.
        const int pattern = list->fontMetrics().averageCharWidth() * 30;
        EXPECT_GE(list->header()->sectionSize(1), pattern) << scale;
        // The start of the patterns column plus 30 characters must lie inside the viewport, so
        // that much of a pattern can be read without scrolling sideways.
        EXPECT_LE(list->header()->sectionViewportPosition(1) + pattern, room) << scale;
        EXPECT_LE(form.frameGeometry().width(), form.screen()->availableGeometry().width());
    }
    QApplication::setFont(usual);
}

TEST_F(FormFilterTest, ATypedReturnCodeNamesTheFilter) {
    Editing editing;
    ClsFilter& filter = editing.filter;
    FormFilter& form = editing.form;
    QLineEdit* cell = OpenCell(form, 14);
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, QStringLiteral("404"));
    // The cell is still open here, so this also checks that OK takes over text whose edit was not
    // ended with Enter.
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(form.Result(), 1);
    EXPECT_EQ(filter.Name(), "Return code: 404");
    // Typing a pattern does not count as naming the filter: the name was made from the test and
    // stays automatic.
    EXPECT_TRUE(filter.AutoName());
    EXPECT_EQ(filter.Action(), ClsFilter::kInclude);
    EXPECT_TRUE(boxes().shown.empty());
}

TEST_F(FormFilterTest, EscapeEndsOnlyTheEditAndEnterDoesNotPressOk) {
    Editing editing;
    ClsFilter& filter = editing.filter;
    FormFilter& form = editing.form;
    QLineEdit* cell = OpenCell(form, 8);
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, QStringLiteral("/gone"));
    // The key goes to the cell. If it reached the window as well, the editor would close and the
    // typed text would not be all that is lost.
    QTest::keyClick(cell, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Result(), 0);
    EXPECT_EQ(form.RowOf(8)->text(1), QString());

    // The cell is opened a second time; OpenEditor passes over the first one if it is hidden but
    // not yet deleted.
    cell = OpenCell(form, 8);
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, QStringLiteral("/kept"));
    // Enter stores the text in the row and the filter, but must not go on to press OK, so the
    // window is still visible below.
    QTest::keyClick(cell, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.RowOf(8)->text(1), QStringLiteral("/kept"));
    EXPECT_EQ(filter.Tests().ItemById(8)->AsSingleLine(), "/kept");
}

TEST_F(FormFilterTest, AnInvalidCellKeepsItsOldTextAndTheTest) {
    Editing editing([](ClsFilter& f) { f.Tests().ItemById(8)->SetAsSingleLine("/a"); });
    ClsFilter& filter = editing.filter;
    FormFilter& form = editing.form;
    QLineEdit* cell = OpenCell(form, 8);
    ASSERT_NE(cell, nullptr);
    // The text as a whole starts with a slash, yet it is refused: "images/x.gif" after the space
    // is checked as a pattern of its own.
    cell->setText(QStringLiteral("/a images/x.gif"));
    QTest::keyClick(cell, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].prompt, "URLs must start with a slash or asterisk.");
    // The refused entry is dropped as a whole, and the row and the filter still agree on the old
    // pattern.
    EXPECT_EQ(form.RowOf(8)->text(1), QStringLiteral("/a"));
    EXPECT_EQ(filter.Tests().ItemById(8)->AsSingleLine(), "/a");
}

TEST_F(FormFilterTest, OkWithoutTestsSaysTheFilterIsNotValid) {
    Editing editing;
    FormFilter& form = editing.form;
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].prompt,
              "The filter is not valid because it does not have any tests defined.\n\n"
              "Please select at least one test and click Edit to specify the test values.\n\n"
              "You may also click Cancel to close the window without accepting the filter.");
    EXPECT_EQ(boxes().shown[0].icon, MsgIcon::Exclamation);
    // Result stays 0 and the window stays open, so the user can add a test after reading the
    // message.
    EXPECT_EQ(form.Result(), 0);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(FormFilterTest, TypingANameSwitchesAutomaticNamingOffAndEmptyingItOn) {
    ClsFilter filter;
    // A user-name pattern makes the filter valid, so that OK at the end can accept it.
    filter.Tests().ItemById(4)->SetAsSingleLine("bob");
    FormFilter form;
    form.SetFilter(&filter);
    form.UpdateUi(true);
    EXPECT_TRUE(filter.AutoName());
    form.EditName()->setText(QStringLiteral("Bob's visits"));
    EXPECT_FALSE(filter.AutoName());
    // Blanks alone count as an empty name, which hands the naming back to the program.
    form.EditName()->setText(QStringLiteral("  "));
    EXPECT_TRUE(filter.AutoName());
    // The outer blanks are trimmed when the name is stored, while the tags inside are kept as
    // ordinary characters.
    form.EditName()->setText(QStringLiteral(" <b>Bob</b> "));
    form.OptExclude()->setChecked(true);
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(filter.Name(), "<b>Bob</b>");
    EXPECT_EQ(filter.Action(), ClsFilter::kExclude);
}

TEST_F(FormFilterTest, ADroppedReturnCodeLinkOpensTheEditorWithTheCode) {
    ClsFilters current;
    UcFilters list;
    list.SetFilters(&current);
    list.show();
    QMimeData data;
    // The part after the link prefix is the test's number, a comma and the value: test 14, return
    // code 404.
    data.setText(LinkText("14,404"));
    // Drag events are sent to the viewport, the part of an item view that receives them.
    QWidget* target = list.ListFilters()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());

    QString shown_code;
    // The drop event has returned without opening the editor, so there is still time to register
    // this; the editor opens once the wait below runs the event loop.
    OnNextModal([&](QWidget* window) {
        auto* editor = qobject_cast<FormFilter*>(window);
        ASSERT_NE(editor, nullptr);
        // The drop is applied once the editor is shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->RowOf(14)->text(1).isEmpty(); }, 2000));
        // Copied while the editor is open, because the window is not at hand after OK.
        shown_code = editor->RowOf(14)->text(1);
        QTest::mouseClick(editor->ButOK(), Qt::LeftButton);
    });
    // The count reaches 1 only after OK has accepted the filter, so this wait covers the opening
    // of the editor, the drop and the click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return current.Count() == 1; }, 5000));
    EXPECT_EQ(shown_code, QStringLiteral("404"));
    ASSERT_EQ(current.Count(), 1);
    EXPECT_EQ(current.Item(1)->Name(), "Return code: 404");
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].prompt,
              "The dropped value has been added to the \"Return code\" test.");
    EXPECT_EQ(boxes().shown[0].key, "BnLv2006-DropAccepted");
}

TEST_F(FormFilterTest, DropsOnTheListThatAreNoReportLinksAreTurnedAway) {
    ClsFilters current;
    UcFilters list;
    list.SetFilters(&current);
    // The connection is made after SetFilters, so a signal sent while the list is being filled is
    // not counted.
    int changed = 0;
    QObject::connect(&list, &UcFilters::filtersCountChanged, [&] { ++changed; });
    QMimeData text;
    // Without the link prefix this is ordinary text, and the drag is turned away on entering,
    // before any drop or message.
    text.setText(QStringLiteral("just text"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.ListFilters()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // A file passed on by the New Report Set view is refused with a message.
    OleDnd::RecordDrop(
        {.kind = OleDnd::kDropFiles, .value = "/tmp/a.log", .linked_test_id = 8, .file_count = 1});
    list.ApplyDrop();
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].prompt, "Please only drop special links from generated reports.");
    // An action link goes to the main window's drop-action timer.
    OleDnd::RecordDrop({.kind = OleDnd::kDropLink, .value = "1.2.3.4", .linked_test_id = 101});
    list.ApplyDrop();
    // Number 101 stands for an action, not a test, so no editor opens and no filter is added; the
    // test's host just counts the request.
    EXPECT_EQ(views().action_timers, 1);
    EXPECT_EQ(current.Count(), 0);
    // The signal has come twice although the list is still empty, so a receiver must not take it
    // as proof that the number of filters changed.
    EXPECT_EQ(changed, 2);
}

TEST_F(FormFilterTest, AServerNameLinkIsRefusedWithAMessage) {
    ClsFilter filter;
    FormFilter form;
    form.SetFilter(&filter);
    OleDnd::RecordDrop(
        {.kind = OleDnd::kDropLink, .value = "www.example.com", .linked_test_id = 20});
    form.ApplyDrop();
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_NE(boxes().shown[0].prompt.find("never matches"), std::string::npos);
    // The message comes instead of the pattern: nothing was added to test 20.
    EXPECT_EQ(filter.Tests().ItemById(20)->TestPatterns().Count(), 0);
}

TEST_F(FormFilterTest, AControlCharacterInADroppedValueIsRefusedWithTheKindsMessage) {
    ClsFilter filter;
    FormFilter form;
    form.SetFilter(&filter);
    // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
    // "\x1E14" would be read as a single, too large character. Split, it is the control character
    // followed by "14sw".
    OleDnd::RecordDrop({.kind = OleDnd::kDropLink,
                        .value = "bob\x1E"
                                 "14sw",
                        .linked_test_id = 4});
    form.ApplyDrop();
    EXPECT_EQ(filter.Tests().ItemById(4)->TestPatterns().Count(), 0);
    ASSERT_EQ(boxes().shown.size(), 1u);
    // Test 4 is the user-name test, and the refusal names that kind so that the user knows which
    // test turned the value away.
    EXPECT_NE(boxes().shown[0].prompt.find("Authenticated user name"), std::string::npos);
}

class ServerNameTest : public filters_ui_test::WindowTest {
public:
    // Agrees to the question at OK, so the server-name patterns are removed and the filter is
    // accepted in the same click.
    ServerNameTest() { answer_ = MsgAnswer::Yes; }  // Yes
};

TEST_F(ServerNameTest, ServerNamePatternsShowGreyedAndOkOffersToRemoveThem) {
    Editing editing([](ClsFilter& f) {
        f.Tests().ItemById(20)->SetAsSingleLine("www.example.com");
        // A second test that stays behind: without it, removing the server name would leave a
        // filter with no tests, which OK refuses.
        f.Tests().ItemById(8)->SetAsSingleLine("/shop/*");
    });
    ClsFilter& filter = editing.filter;
    FormFilter& form = editing.form;
    QTreeWidgetItem* row = form.RowOf(20);
    ASSERT_NE(row, nullptr);
    // The row is disabled but still shows its pattern, so the user can see what the question at OK
    // is about.
    EXPECT_FALSE(row->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(row->text(1), QStringLiteral("www.example.com"));
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(form.Result(), 1);
    EXPECT_EQ(filter.Tests().ItemById(20)->TestPatterns().Count(), 0);
    // The row goes with its patterns; RowOf gives nullptr for a test that has no row.
    EXPECT_EQ(form.RowOf(20), nullptr);
    // The automatic name is made from what is left, so the server name no longer appears in it.
    EXPECT_EQ(filter.Name(), "URL: /shop/*");
}

}  // namespace

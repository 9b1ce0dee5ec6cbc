#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include "analyser/common/ui_hooks.h"
#include "analyser/widgets/form_edit_comments.h"
#include "analyser/widgets/uc_3d_line.h"
#include "analyser/widgets/uc_boolean.h"
#include "analyser/widgets/uc_edit_watcher.h"
#include "analyser/widgets/ui_hooks_widgets.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

class Controls : public ::testing::Test {
protected:
    void SetUp() override { qt_test::App(); }
};

TEST_F(Controls, UcBooleanShowsThreeStatesAndIgnoresOthers) {
    UcBoolean box;
    box.SetText(QStringLiteral("Supports cookies"));
    box.show();
    EXPECT_EQ(box.Value(), UcBoolean::kUnset);
    EXPECT_FALSE(box.LabIcon()->isVisible());
    EXPECT_EQ(box.LabText()->text(), QStringLiteral("Supports cookies"));
    box.SetValue(1);
    EXPECT_EQ(box.Value(), UcBoolean::kUnset);
    box.SetValue(UcBoolean::kYes);
    EXPECT_TRUE(box.LabIcon()->isVisible());
    EXPECT_EQ(box.LabIcon()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    box.SetValue(UcBoolean::kNo);
    EXPECT_EQ(box.LabIcon()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    const QString mark = box.LabIcon()->text();
    box.SetEnabled(false);
    EXPECT_FALSE(box.isEnabled());
    EXPECT_TRUE(box.LabIcon()->isVisible());
    EXPECT_EQ(box.LabIcon()->text(), mark);
    EXPECT_EQ(box.LabText()->text(), QStringLiteral("Supports cookies"));
}

TEST_F(Controls, Uc3dLineSpansTheWidth) {
    Uc3dLine line;
    line.resize(200, 2);
    line.show();
    EXPECT_EQ(line.LineTop(), QLine(0, 0, 199, 0));
    EXPECT_EQ(line.LineBottom(), QLine(0, 1, 199, 1));
}

TEST_F(Controls, EditWatcherSignalsOnceAfterAnEditCloses) {
    QListWidget list;
    list.addItem(QStringLiteral("alpha"));
    list.item(0)->setFlags(list.item(0)->flags() | Qt::ItemIsEditable);
    list.show();
    UcEditWatcher watcher;
    watcher.SetEnabled(false);  // ticks driven by the test
    QSignalSpy done(&watcher, &UcEditWatcher::editorClosed);
    watcher.Poll();
    EXPECT_EQ(watcher.Status(), UcEditWatcher::kNoListView);
    watcher.SetListView(&list);
    watcher.Poll();
    watcher.Poll();
    EXPECT_EQ(watcher.Status(), UcEditWatcher::kNoEditor);
    EXPECT_EQ(done.count(), 0);  // nothing was open
    list.editItem(list.item(0));
    QApplication::processEvents();
    watcher.Poll();
    EXPECT_EQ(watcher.Status(), UcEditWatcher::kEditorOpen);
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);
    QApplication::processEvents();
    watcher.Poll();
    watcher.Poll();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(watcher.Status(), UcEditWatcher::kNoEditor);
}

TEST_F(Controls, EditCommentsClosesOnlyThroughItsButtons) {
    FormEditComments form;
    form.SetPrompt(QStringLiteral("Comments:"));
    form.SetTheString(QStringLiteral("old"));
    EXPECT_EQ(form.Result(), 0);
    form.show();
    QCloseEvent close;
    QApplication::sendEvent(&form, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(form.isVisible());
    form.EditMain()->setText(QStringLiteral("new text"));
    form.ButCancel()->click();
    EXPECT_EQ(form.Result(), 2);
    EXPECT_FALSE(form.isVisible());
    form.show();
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 1);
    EXPECT_EQ(form.TheString(), QStringLiteral("new text"));
    EXPECT_TRUE(form.ButOK()->isDefault());
}

TEST_F(Controls, ActiveWindowDescription) {
    QWidget window;
    window.setObjectName(QStringLiteral("FormOptions"));
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("TabMain"));
    for (int i = 0; i < 3; ++i) tabs->addTab(new QWidget, QString::number(i));
    tabs->setCurrentIndex(2);
    const auto info = UiHooks::DescribeWindow(&window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name, "FormOptions");
    EXPECT_EQ(info->tab, 2);
    QWidget plain;
    plain.setObjectName(QStringLiteral("FormAbout"));
    EXPECT_FALSE(UiHooks::DescribeWindow(&plain)->tab.has_value());
    EXPECT_FALSE(UiHooks::DescribeWindow(nullptr).has_value());
}

}  // namespace

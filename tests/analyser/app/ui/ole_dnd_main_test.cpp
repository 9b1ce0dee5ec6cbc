// The main window's drops: what it takes on which view, the filter-list and action timers, and
// that the drop is the one dropped, whatever was dragged over since.
#include "analyser/ui/app/ole_dnd_main.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>

#include <memory>
#include <string>

#include "analyser/app/ole_dnd.h"
#include "analyser/common/services.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/ui/filters/drop_target.h"
#include "analyser/ui/filters/uc_filters.h"
#include "analyser/widgets/drop_hook.h"
#include "tests/analyser/app/spam_cache_engine.h"
#include "tests/analyser/app/ui/filter_link_drops.h"
#include "tests/analyser/filters/ui/filter_ui_test_support.h"

namespace {

// The main window as the drop handling sees it: its view, whether a site is open, and the New
// Report Set view's filter list.
struct Host final : IMainDropHost {
    std::int32_t CurrentView() const override { return view; }
    bool SiteOpen() const override { return site_open; }
    void ArmNewReportDrop() override {
        ++armed;
        list->EnableDndTimer();
    }
    std::int32_t view = 1;
    bool site_open = true;
    int armed = 0;
    UcFilters* list = nullptr;
};

class MainWindowDropsTest : public filters_ui_test::WindowTest {
public:
    MainWindowDropsTest() { answer_ = MsgAnswer::Yes; }  // Yes to every question

protected:
    void SetUp() override {
        filters_ui_test::WindowTest::SetUp();
        list_ = std::make_unique<UcFilters>();
        list_->SetFilters(&current);
        host.list = list_.get();
        // As the main window has them: its own two timers.
        drops = std::make_unique<MainWindowDrops>(host, timer_dnd_, timer_dnd_action_);
        // As the program has them: its drop services attached to the main window's drops.
        program_drops = std::make_shared<ProgramDrops>();
        program_drops->Attach(drops.get());
        Services services = Services::Current();
        ProgramDrops::AddTo(services, program_drops);
        Services::Install(std::move(services));
    }
    void TearDown() override {
        Services::Replace(&Services::drop, nullptr);
        Services::Replace(&Services::filter_views, nullptr);
        program_drops.reset();
        drops.reset();
        list_.reset();
        filters_ui_test::WindowTest::TearDown();
    }

    // Drags data over a window that passes its drags on (as the main window does); whether it
    // would be taken.
    static bool DragOver(const QMimeData& data) { return DropHook::Offer(&data, false); }
    // Drags data over such a window and drops it.
    static bool Drop(const QMimeData& data) {
        (void)DragOver(data);
        return DropHook::Offer(&data, true);
    }

    ClsFilters current;
    Host host;
    QTimer timer_dnd_;
    QTimer timer_dnd_action_;
    std::unique_ptr<UcFilters> list_;
    std::unique_ptr<MainWindowDrops> drops;
    std::shared_ptr<ProgramDrops> program_drops;
};

TEST_F(MainWindowDropsTest, AReferrerLinkBecomesAFilterOfTheCurrentList) {
    QMimeData data;
    data.setText(app_test::FilterLink("18,http://ref.example/"));
    EXPECT_TRUE(DragOver(data));
    app_test::FilterLinkAnswers answers(18);
    EXPECT_TRUE(Drop(data));
    EXPECT_TRUE(QTest::qWaitFor([&] { return current.Count() == 1; }, 5000));
    ASSERT_EQ(current.Count(), 1);
    EXPECT_EQ(answers.taken, QStringLiteral("http://ref.example/"));
    EXPECT_EQ(host.armed, 1);
    EXPECT_EQ(current.Item(1)->Tests().ItemById(18)->TestPatterns().Count(), 1);
}

TEST_F(MainWindowDropsTest, ASpamLinkIsAskedForWithItsValueAndAdded) {
    auto engine = std::make_shared<app_test::SpamCache>();
    Services::Replace(&Services::engine, engine);
    QMimeData data;
    data.setText(app_test::FilterLink("102,http://spam.example/"));
    ASSERT_TRUE(Drop(data));
    // Drags of other data before the timers fire change nothing of what was dropped.
    QMimeData other;
    other.setText(app_test::FilterLink("102,http://other.example/"));
    QMimeData text;
    text.setText(QStringLiteral("plain words"));
    EXPECT_TRUE(DragOver(other));
    EXPECT_TRUE(DragOver(text));
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes().shown.size() >= 2; }, 3000));
    ASSERT_EQ(boxes().shown.size(), 2u);
    EXPECT_EQ(boxes().shown[0].prompt,
              "Add this referrer to the master list of spam referrers?\n\nhttp://spam.example/");
    EXPECT_TRUE(boxes().shown[0].key.empty());
    EXPECT_EQ(boxes().shown[1].key, "BnLv2006-Drop102");
    ASSERT_FALSE(engine->calls.empty());
    EXPECT_EQ(engine->calls.back(), "add 1 -1 -1 spam.example /");
    EXPECT_EQ(current.Count(), 0);
    Services::Replace(&Services::engine, nullptr);
}

TEST_F(MainWindowDropsTest, ABrowserLinkDragIsAUrlAndLocalFilesAreRefused) {
    QMimeData browser;
    browser.setUrls({QUrl(QStringLiteral("http://ref.example/page.htm"))});
    browser.setText(QStringLiteral("http://ref.example/page.htm"));
    const OleDnd::DropReading reading = OleDnd::ReadDrop(DropTarget::ContentsOf(&browser));
    EXPECT_EQ(reading.kind, OleDnd::kDropUrl);
    EXPECT_TRUE(Drop(browser));  // taken, and without effect
    QTest::qWait(150);
    EXPECT_EQ(host.armed, 0);
    EXPECT_TRUE(boxes().shown.empty());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/access.log"))});
    EXPECT_FALSE(DragOver(files));
    EXPECT_FALSE(Drop(files));
}

TEST_F(MainWindowDropsTest, TheDropTimersAreOneShotAndFifty) {
    MainWindowDrops own(host);
    for (QTimer* timer : {own.TimerDnd(), own.TimerDndAction(), &timer_dnd_, &timer_dnd_action_}) {
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_EQ(timer->interval(), 50);
    }
    EXPECT_EQ(own.TimerDnd()->objectName(), QStringLiteral("TimerDnd"));
}

TEST_F(MainWindowDropsTest, NothingIsTakenOnOtherViewsOrWithoutASite) {
    QMimeData link;
    link.setText(app_test::FilterLink("18,http://ref.example/"));
    QMimeData spam;
    spam.setText(app_test::FilterLink("102,http://spam.example/"));
    host.view = 3;
    for (const QMimeData* data : {&link, &spam}) {
        EXPECT_FALSE(DragOver(*data));
        EXPECT_FALSE(Drop(*data));
    }
    EXPECT_FALSE(FilterViewsHost::Current().DropsAllowed());
    host.view = 1;
    host.site_open = false;
    EXPECT_FALSE(Drop(link));
    QTest::qWait(150);
    EXPECT_EQ(host.armed, 0);
    EXPECT_TRUE(boxes().shown.empty());
    EXPECT_EQ(current.Count(), 0);
}

}  // namespace

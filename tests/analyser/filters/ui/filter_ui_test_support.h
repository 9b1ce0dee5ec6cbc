// Shared pieces of the filter window tests: the program's state with the filter windows as the
// model's host, every message box recorded, drops allowed, and a way to act on a modal window
// once it is shown.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/services.h"
#include "analyser/ui/filters/filter_views_host.h"
#include "analyser/ui/filters/filter_windows.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/site/site_test_support.h"
#include "tests/analyser/widgets/qt_app.h"

namespace filters_ui_test {

// Drops are taken; actions are counted instead of run.
class ViewsHost final : public IFilterViewsHost {
public:
    bool DropsAllowed() const override { return drops_allowed; }
    void EnableDropActionTimer() override { ++action_timers; }
    bool drops_allowed = true;
    int action_timers = 0;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        state_ = std::make_unique<site_test::ProgramState>();
        boxes_ = std::make_unique<ui_test::Boxes>(answer_);
        views_ = std::make_shared<ViewsHost>();
        Services::Replace(&Services::filter_views, views_);
        Services::Replace(&Services::filter_host, FilterWindows::ProgramHost());
        OleDnd::RecordDrop({});
        OleDnd::TestChosenByUser = false;
    }
    void TearDown() override {
        Services::Replace(&Services::filter_host, nullptr);
        Services::Replace(&Services::filter_views, nullptr);
        boxes_.reset();
        state_.reset();
    }
    // The button every message box answers with (set before SetUp runs, in the constructor).
    MsgAnswer answer_ = MsgAnswer::Ok;
    [[nodiscard]] ui_test::Boxes& boxes() { return *boxes_; }
    [[nodiscard]] ViewsHost& views() { return *views_; }
    [[nodiscard]] const common_test::TempDir& dir() const { return state_->dir(); }

private:
    std::unique_ptr<site_test::ProgramState> state_;
    std::unique_ptr<ui_test::Boxes> boxes_;
    std::shared_ptr<ViewsHost> views_;
};

// The in-place editor that is open in a list (closed ones wait for deletion), or nullptr.
template <typename Editor>
Editor* OpenEditor(const QAbstractItemView* view) {
    for (Editor* editor : view->viewport()->findChildren<Editor*>())
        if (editor->isVisible()) return editor;
    return nullptr;
}

// Runs act on the next modal window that opens (one that is not open now), within 5 seconds;
// a window that act leaves open is closed after act returns... by act itself: act must end it.
inline void OnNextModal(std::function<void(QWidget*)> act) {
    QWidget* before = QApplication::activeModalWidget();
    auto* poll = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    QObject::connect(poll, &QTimer::timeout, [poll, before, act, deadline] {
        QWidget* now = QApplication::activeModalWidget();
        const bool expired = std::chrono::steady_clock::now() > deadline;
        if ((now == nullptr || now == before || !now->isVisible()) && !expired) return;
        poll->stop();
        poll->deleteLater();
        if (now == nullptr || now == before) {
            ADD_FAILURE() << "no modal window opened";
            return;
        }
        act(now);
    });
    poll->start(10);
}

}  // namespace filters_ui_test

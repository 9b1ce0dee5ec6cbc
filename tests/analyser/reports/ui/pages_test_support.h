// What the template pages need in a test: a fresh program state, the real engine bound and the
// built template library standing in for the installed one, a web site with a folder, and the
// program's questions and messages answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/engine/engine_library.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "tests/analyser/site/site_test_support.h"
#include "tests/analyser/widgets/qt_app.h"

namespace reports_ui_test {

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        std::string error;
        std::shared_ptr<IEngine> engine = EngineLibrary::Open(LV2DLL_LIBRARY_PATH, error);
        ASSERT_NE(engine, nullptr) << error;
        Services::Replace(&Services::engine, engine);
        site_ = std::make_unique<ClsWebsite>(Globals::Settings());
        site_->Title = "Example Shop";
        site_->SetId("Website1");
        Services::Replace(&Services::message_box,
                          [this](std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                                 std::string_view, std::string_view) {
                              shown.emplace_back(std::string(prompt), icon);
                              return buttons.buttons == MsgButtons::Ok ? MsgAnswer::Ok : answer;
                          });
        Services::Replace(&Services::open_url,
                          [this](std::string_view url) { opened.emplace_back(url); });
    }
    void TearDown() override {
        Services::Replace(&Services::message_box, nullptr);
        Services::Replace(&Services::open_url, nullptr);
        Services::Replace(&Services::engine, nullptr);
    }

    site_test::ProgramState state_;
    common_test::ScopedEnv library_{"LV_LV2RES_PATH", LV2RES_LIBRARY_PATH};
    std::unique_ptr<ClsWebsite> site_;
    // What the questions answer; every box shown, with its icon.
    MsgAnswer answer = MsgAnswer::Ok;
    std::vector<std::pair<std::string, MsgIcon>> shown;
    std::vector<std::string> opened;
};

}  // namespace reports_ui_test

// An engine whose spam cache writes down what it is given, for the tests of the spam-referrer
// drop action.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"

namespace app_test {

// Takes every call without keeping a cache: each override turns its arguments into one line of
// text in calls and returns 1. Tests then compare those lines, in the order the calls came.
struct SpamCache : IEngine {
    std::int32_t Spam_InitApp() override {
        calls.push_back("init");
        return 1;
    }
    std::int32_t Spam_SetBlackMinRatio(float r) override {
        // The text has six decimals, so three characters keep one of them: 0.5 becomes 0.500000
        // and is noted as "ratio 0.5".
        calls.push_back("ratio " + std::to_string(r).substr(0, 3));
        return 1;
    }
    std::int32_t Spam_SetCacheFullPath(std::string_view p) override {
        // Only the ending counts, as the folder differs from test to test.
        calls.push_back(p.ends_with("SpamCache.CSV") ? "path" : "bad path " + std::string(p));
        return 1;
    }
    std::int32_t Spam_AddToCache(std::int32_t mode, std::int32_t black, std::int32_t white,
                                 std::string_view host, std::string_view path) override {
        calls.push_back("add " + std::to_string(mode) + " " + std::to_string(black) + " " +
                        std::to_string(white) + " " + std::string(host) + " " + std::string(path));
        return 1;
    }
    std::vector<std::string> calls;
};

}  // namespace app_test

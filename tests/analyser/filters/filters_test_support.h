// Shared pieces of the filter tests: a host that records what the model shows and reads dropped
// values on a web site whose home page is http://www.example.com/, and the separators spelled out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyser/common/services.h"
#include "analyser/filters/filter_host.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/site_urls.h"

namespace filters_test {

inline const std::string GS = "\x1D";
inline const std::string RS = "\x1E";
inline const std::string US = "\x1F";

class RecordingHost final : public IFilterHost {
public:
    RecordingHost() { site.HomePageUrl.SetFullUrl("http://www.example.com/"); }

    void ShowWarning(std::string_view text) override { warnings.emplace_back(text); }
    std::optional<ClsUrl> PatternToUrl(int drop_kind, std::string_view value) override {
        return SiteUrls::PatternToUrl(drop_kind, value, site_open ? &site : nullptr);
    }
    std::unique_ptr<ITestForm> NewEditForm(TestFormKind kind) override {
        edit_forms.push_back(kind);
        return nullptr;
    }
    std::unique_ptr<ITestPatternForm> NewPatternForm(TestFormKind kind) override {
        pattern_forms.push_back(kind);
        return nullptr;
    }

    ClsWebsite site;
    bool site_open = true;
    std::vector<std::string> warnings;
    std::vector<TestFormKind> edit_forms;
    std::vector<TestFormKind> pattern_forms;
};

// Installs a fresh RecordingHost for each test and removes it afterwards.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_shared<RecordingHost>();
        Services::Replace(&Services::filter_host, host_);
    }
    void TearDown() override { Services::Replace(&Services::filter_host, nullptr); }
    RecordingHost& host() { return *host_; }

private:
    std::shared_ptr<RecordingHost> host_;
};

// Bytes shown with the separators named, for readable failure messages.
inline std::string Visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1D)
            out += "<GS>";
        else if (c == 0x1E)
            out += "<RS>";
        else if (c == 0x1F)
            out += "<US>";
        else if (c < 0x20 || c >= 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            out += "<";
            out += hex[c >> 4];
            out += hex[c & 15];
            out += ">";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace filters_test

/*
 * Picks the host that filter code talks to: the installed one, or a built-in fallback that reports
 * warnings, reads only values with a host as URLs and makes no windows.
 */
#include "analyser/filters/filter_host.h"

#include "analyser/common/services.h"
#include "analyser/common/text_codec.h"
#include "platform/report.h"

namespace {

class DefaultFilterHost final : public IFilterHost {
public:
    void ShowWarning(std::string_view text) override {
        platform::report_failure("Logvane 2006", std::string(text));
    }
    std::optional<ClsUrl> PatternToUrl(int /*drop_kind*/, std::string_view value) override {
        const std::string_view trimmed = TextCodec::TrimBlanks(value);
        if (trimmed.empty()) return std::nullopt;
        ClsUrl url(trimmed);
        if (url.Host().empty()) return std::nullopt;
        return url;
    }
    std::unique_ptr<ITestForm> NewEditForm(TestFormKind /*kind*/) override { return nullptr; }
    std::unique_ptr<ITestPatternForm> NewPatternForm(TestFormKind /*kind*/) override {
        return nullptr;
    }
};

}  // namespace

namespace FilterHost {

IFilterHost& Current() {
    static DefaultFilterHost fallback;
    // Looked up on every call, so a host installed later takes effect at once; the services keep
    // ownership, so callers should not store the reference.
    IFilterHost* host = Services::Current().filter_host.get();
    return host != nullptr ? *host : fallback;
}

}  // namespace FilterHost

// The analyser's engine interface over the engine library linked into the test (or the
// benchmark), for the calls the log sources make; BindLinkedEngine makes it the program's engine,
// as the program does with the library it loads. Texts cross as the interface says: the
// analyser's text goes in as the engine's bytes, the engine's bytes come back as text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/text_codec.h"
#include "lv2dll.h"
#include "platform/bstr.h"

namespace logs_test {

// Passes the analyser's engine calls straight to the library functions of the same names and keeps
// no state of its own, so whatever a call sets up in the library is shared by every instance. File
// paths go in as their own bytes, while other texts go through Text first. Strings that the
// library hands back go through TakeText, which copies and then frees them. BindLinkedEngine
// installs one instance in Services, where code that asks for the engine finds it.
class LinkedEngine : public IEngine {
public:
    LogFileDateRange GetLogFileDateRange2(std::string_view path, std::int64_t file_size,
                                          std::string_view zone) override {
        LogFileDateRange range;
        // The temporary strings live until the end of the full statement, so both pointers stay
        // valid for the whole call. The copy of path only adds the terminating zero that a
        // string_view doesn't promise.
        range.result = ::GetLogFileDateRange2(std::string(path).c_str(), file_size, &range.first,
                                              &range.last, Text(zone).c_str());
        return range;
    }
    EngineTime Lv2Date_UtcStringToUtc(std::string_view text) override {
        return ::Lv2Date_UtcStringToUtc(Text(text).c_str());
    }
    EngineTime Lv2Date_LocalStringToUtc(std::string_view text) override {
        return ::Lv2Date_LocalStringToUtc(Text(text).c_str());
    }
    EngineTime ClfStringToUtc(std::string_view text) override {
        return ::ClfStringToUtc(Text(text).c_str());
    }

    EngineTime Dns2_InitApp() override { return ::Dns2_InitApp(); }
    std::int32_t Dns2_SetCacheFullPath(std::string_view path) override {
        // A path is not converted by Text, since its bytes name a file as they stand.
        return ::Dns2_SetCacheFullPath(std::string(path).c_str());
    }
    std::int32_t Dns2_AddToCache(std::string_view address, std::string_view host_name,
                                 EngineTime expiry, std::int32_t flag) override {
        return ::Dns2_AddToCache(Text(address).c_str(), Text(host_name).c_str(), expiry, flag);
    }
    std::int32_t Dns2_RemovePendingLookup(std::string_view address) override {
        return ::Dns2_RemovePendingLookup(Text(address).c_str());
    }
    std::int32_t Dns2_ClearCache() override { return ::Dns2_ClearCache(); }
    std::int32_t Dns2_PurgeDashes() override { return ::Dns2_PurgeDashes(); }
    std::int32_t Dns2_SaveCache() override { return ::Dns2_SaveCache(); }
    std::string Dns2_GetDnsServerAddr(std::int32_t n) override {
        // The returned string belongs to the caller, and TakeText frees it after copying.
        return TakeText(::Dns2_GetDnsServerAddr(n));
    }

    std::int32_t Spam_InitApp() override { return ::Spam_InitApp(); }
    std::int32_t Spam_SetCacheFullPath(std::string_view path) override {
        return ::Spam_SetCacheFullPath(std::string(path).c_str());
    }
    std::int32_t Spam_SetBlackMinRatio(float ratio) override {
        return ::Spam_SetBlackMinRatio(ratio);
    }
    std::int32_t Spam_AddToCache(std::int32_t mode, std::int32_t black, std::int32_t white,
                                 std::string_view host_pattern,
                                 std::string_view path_pattern) override {
        return ::Spam_AddToCache(mode, black, white, Text(host_pattern).c_str(),
                                 Text(path_pattern).c_str());
    }
    std::int32_t Spam_DeleteFromCache(std::string_view host_pattern,
                                      std::string_view path_pattern) override {
        return ::Spam_DeleteFromCache(Text(host_pattern).c_str(), Text(path_pattern).c_str());
    }
    std::int32_t Spam_UnInitApp() override { return ::Spam_UnInitApp(); }
    std::int32_t Spam_EnumInit() override { return ::Spam_EnumInit(); }
    std::optional<SpamCacheEntry> Spam_EnumNext() override {
        // Zeroing the record gives its string pointers a known null value before the library fills
        // it in.
        SpamCacheEntryRecord record{};
        int32_t more = 0;
        ::Spam_EnumNext(&record, &more);
        // A zero in more ends the enumeration, and the record is not read in that case.
        if (more == 0) return std::nullopt;
        // TakeText frees both strings of the record here, so its pointers must not be used after
        // this statement.
        return SpamCacheEntry{.host_pattern = TakeText(record.host_pattern),
                              .path_pattern = TakeText(record.path_pattern),
                              .black_count = record.black_count,
                              .white_count = record.white_count,
                              .verdict = record.verdict,
                              .mode = record.mode,
                              .conclusion = record.conclusion};
    }

private:
    // Returns an owned string, so callers can take c_str() of the temporary within one call
    // expression but must not keep that pointer.
    static std::string Text(std::string_view text) { return TextCodec::TextToEngineBytes(text); }
    // The engine's bytes as text; the BSTR is freed.
    static std::string TakeText(BSTR text) {
        // The copy has to come before the free, because the view points into the BSTR's own
        // memory. Call this once for each BSTR, as a second call would read and free released
        // memory.
        std::string out = TextCodec::BytesToText(platform::bstr_view(text));
        if (text != nullptr) Lv2_FreeBstr(text);
        return out;
    }
};

inline void BindLinkedEngine() {
    // Replaces whatever engine was bound before. LogsHome binds in its constructor and puts a null
    // engine back in its destructor.
    Services::Replace(&Services::engine, std::make_shared<LinkedEngine>());
}

}  // namespace logs_test

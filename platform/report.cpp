/*
 * Sends failure and debug texts to one installed hook, or to standard error while there is none.
 * Reports go through dispatch, which picks the target afresh for each one. Hook, context and debug
 * switch are separate atomics, so each is read whole but they do not change together as one unit.
 */
#include "platform/report.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/c_call.h"

namespace platform {
namespace {

std::atomic<ReportHook> g_hook{nullptr};
std::atomic<void*> g_context{nullptr};
std::atomic<int> g_debug{-1};  // -1: not decided yet, read LV_DEBUG on first use

void default_hook(ReportKind kind, std::string_view caption, std::string_view text, void*) {
    if (kind == ReportKind::Failure) {
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
    } else {
        std::fprintf(stderr, "debug: %.*s\n", static_cast<int>(text.size()), text.data());
    }
}

void dispatch(ReportKind kind, std::string_view caption, std::string_view text) {
    ReportHook hook = g_hook.load();
    if (hook == nullptr) {
        default_hook(kind, caption, text, nullptr);
    } else {
        hook(kind, caption, text, g_context.load());
    }
}

}  // namespace

void set_report_hook(ReportHook hook, void* context) {
    // The context goes in first, so a report that already sees the new hook also finds the context
    // meant for it.
    g_context.store(context);
    g_hook.store(hook);
}

void set_debug_enabled(bool enabled) { g_debug.store(enabled ? 1 : 0); }

bool debug_enabled() {
    int state = g_debug.load(std::memory_order_relaxed);
    if (state < 0) {
        const char* env = std::getenv("LV_DEBUG");
        // Unset, empty or starting with 0 means off, so "0" and "01" give 0 while "1" and "yes"
        // give 1.
        state = (env != nullptr && *env != '\0' && *env != '0') ? 1 : 0;
        g_debug.store(state);
    }
    return state == 1;
}

void report_failure(std::string_view caption, std::string_view text) {
    dispatch(ReportKind::Failure, caption, text);
}

void report_debug(std::string_view text) {
    // An installed hook decides for itself; the default one writes only when enabled.
    if (g_hook.load() == nullptr && !debug_enabled()) return;
    dispatch(ReportKind::Debug, {}, text);
}

void report_exception(const char* export_name, const char* what) noexcept {
    // Joining the text allocates, and an exception that left this noexcept function would end the
    // process.
    try {
        report_failure(export_name, std::string("stopped by an exception: ") + what);
    } catch (...) {
        // Memory ran out while reporting: the export still answers its failure value.
    }
}

}  // namespace platform

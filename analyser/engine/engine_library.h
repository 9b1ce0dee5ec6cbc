// EngineLibrary: the analysis engine libLv2Dll.so bound by name, as the analyser's IEngine.
//
// Open loads the library from the given path (the copy installed with the program) and looks up
// every export the analyser calls, by name, before anything is called: a library that lacks one
// is refused whole with a message naming the first missing export, so the program can stop at
// start-up instead of failing in the middle of a run. Texts cross as the interface says
// (TextCodec, once, here); every text the engine hands out is freed with its Lv2_FreeBstr. The
// engine's failure and debug texts go to the analyser's report hook (platform/report.h).
//
// The table of exports and the members are made from the list of exports
// (engine/include/lv2dll_exports.def): the kinds of a row's parameters and result decide how the
// member converts texts and reads rows; only the members of kind OWN are written out here.
#pragma once

#include <memory>
#include <string>

#include "analyser/common/i_engine.h"

struct Lv2Exports;

class EngineLibrary final : public IEngine {
public:
    // The bound library, or nullptr with a message in error ("cannot load ...", "... lacks the
    // export 'Name'").
    [[nodiscard]] static std::unique_ptr<EngineLibrary> Open(const std::string& path,
                                                             std::string& error);
    // Made by Open only (Lv2Exports is private to the binding).
    EngineLibrary(std::string path, void* handle, std::unique_ptr<Lv2Exports> exports);
    ~EngineLibrary() override;
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }

    // One override per row of the list of exports (engine/include/lv2dll_exports.def).
#define LV_ENGINE_LIBRARY_MEMBER(result, name, ...) \
    LV_ENGINE_RESULT(result) name(LV_ENGINE_PARAMS(__VA_ARGS__)) override;
    LV2_ANALYSER_EXPORTS(LV_ENGINE_LIBRARY_MEMBER)
#undef LV_ENGINE_LIBRARY_MEMBER

private:
    std::string path_;
    void* handle_;
    std::unique_ptr<Lv2Exports> exports_;
};

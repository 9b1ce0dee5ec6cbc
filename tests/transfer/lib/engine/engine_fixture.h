// A local file manager for tests: a worker pool of local workers over a request queue with the
// local path syntax, a scratch folder, and helpers that add a request and wait for its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_path.h"
#include "engine/kt_grell_pool.h"
#include "engine/kt_grell_std.h"
#include "model/kt_fman_opts.h"
#include "requests/kt_file_req.h"

namespace engine_fixture {

class LocalPool : public KT_FileManGrell {
public:
    explicit LocalPool(std::uint32_t ngrells = 1) : opts_(ngrells, 0) {
        opts_.man_path() = KT_PathMan();
    }
    ~LocalPool() override {
        close();
    }
    KT_FileReqManOpts opts() const override {
        std::lock_guard<std::mutex> g(l_opts_);
        return opts_;
    }
    void set_ngrells(std::uint32_t n) {
        std::lock_guard<std::mutex> g(l_opts_);
        opts_.set_ngrells(n);
    }
    bool auto_rm(KT_FileReq*, KT_REQ_STAT*, bool) override { return true; }
    std::atomic<int> created{0};

protected:
    KT_Grell* create_grell() override {
        ++created;
        return new KT_GrellStd(&informer());
    }

private:
    mutable std::mutex l_opts_;
    KT_FileReqManOpts opts_;
};

// Keeps the error texts it is given.
class RecordingEh : public KT_ErrHandler {
public:
    std::vector<KT_String> texts() {
        std::lock_guard<std::mutex> g(lock_);
        return texts_;
    }

protected:
    void process_err(unsigned char, const KT_String& text) override {
        std::lock_guard<std::mutex> g(lock_);
        texts_.push_back(text);
    }

private:
    std::mutex lock_;
    std::vector<KT_String> texts_;
};

// A request that stands as the parent of steps that take a parent's error handler.
class ParentReq : public KT_FileReq {
public:
    explicit ParentReq(KT_ErrHandler& eh) : KT_FileReq(eh) {}
    ~ParentReq() override { set_term_status(); }
    const char16_t* op_word() override { return u"Parent"; }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_MKDIR; }
};

// A fresh folder under the system's temporary folder, removed with its content.
class Scratch {
public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kt-engine-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path at(const std::string& name) const { return dir_ / name; }

private:
    std::filesystem::path dir_;
};

// The local path of a file-system path.
inline KT_PathDef path_of(const std::filesystem::path& p) {
    KT_PathDef path;
    EXPECT_TRUE(KT_PathMan().split_path(KT_File::from_native(p.string()), path));
    return path;
}

}  // namespace engine_fixture

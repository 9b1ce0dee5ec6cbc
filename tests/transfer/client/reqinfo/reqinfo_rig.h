// The library for the Request Info tests: a facade over a private data folder, its informer
// drained as the main window does it (request-log messages to the Request Info window).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "model/kt_msg_ext.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "test_text.h"
#include "transfer/client/reqinfo/ui/dlg_req_info_log.h"
#include "tvx_folders.h"

namespace reqinfo_rig {

namespace fs = std::filesystem;

using ::ku;

// Binary mode keeps CR LF as it is. A missing file reads as empty text, which the waiting tests
// take as not ready yet.
inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Rig : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        KT_Informer::set_interactive(false);
        std::string tmpl = (fs::temp_directory_path() / "tarvex-reqinfo-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer.
        root_ = ::mkdtemp(tmpl.data());
        // The folders are redirected before the facade is made, so that it starts out in the
        // private folder.
        ASSERT_TRUE(tvx_folders::UseLibraryFolders(root_));
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
    }
    void TearDown() override {
        // The window goes while the facade still exists; deleting a null instance does nothing.
        delete tarvex::CDlgReqInfoLog::Instance();
        if (started_) {
            // stop() is asked again until it returns true, with messages handled in between, for
            // at most 500 rounds of 20 ms or more.
            for (int i = 0; i < 500 && !tvx_->stop(); ++i) Pump(20);
        }
        Drain();
        tvx_.reset();
        KT_Informer::set_interactive(true);
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing.
        fs::remove_all(root_, ec);
    }
    void Start() {
        ASSERT_TRUE(tvx_->start());
        started_ = true;
    }
    // Handles the informer's messages; request logs go to the window.
    void Pump(int ms) {
        // Each popped message belongs to the caller and must go back through destroy, whoever
        // handled it.
        while (KT_Msg* msg = tvx_->informer().pop()) {
            if (const auto* log = dynamic_cast<const KT_MsgReqLog*>(msg)) {
                if (tarvex::CDlgReqInfoLog::FillFromRequestLog(*log)) ++logs_;
            } else {
                Other(*msg);
            }
            KT_Informer::destroy(msg);
        }
        QApplication::processEvents(QEventLoop::AllEvents, ms);
        // processEvents returns early when nothing is pending, so the sleep sets the pace.
        QThread::msleep(static_cast<unsigned long>(ms));
    }
    // Any other message.
    virtual void Other(KT_Msg& msg) { (void)msg.process(); }
    void Drain() {
        while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
    }
    bool PumpUntil(const std::function<bool()>& done, int ms) {
        // This counts 20 ms per round, not real time, so a wait can last longer than ms.
        for (int waited = 0; waited < ms; waited += 20) {
            if (done()) return true;
            Pump(20);
        }
        // Looks once more, since the last Pump may have met the condition.
        return done();
    }

    std::string root_;
    std::unique_ptr<KT_Tvx> tvx_;
    int logs_ = 0;
    bool started_ = false;
};

}  // namespace reqinfo_rig

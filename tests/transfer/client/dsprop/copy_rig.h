// Copies from the peers by the client's command language, for the sheet tests that check what an
// edited page does on a real connection: the facade is started on the first copy, its messages
// are pumped while a copy runs, and it is stopped in order at the end of each test.
#pragma once

#include <QApplication>
#include <QThread>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/kt_msg.h"
#include "ds_rig.h"
#include "facade/kt_cmd_proc.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/shell/ui/client_services.h"
#include "vsftpd_peer.h"

namespace copy_rig {

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CopyRig : public ds_rig::DsRig {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }
    void TearDown() override {
        tarvex::ClientServices::Replace(&tarvex::ClientServices::ds_sheet_runner, nullptr);
        if (started_) {
            for (int i = 0; i < 500 && !tvx_->stop(); ++i) Pump();
        }
        proc_.reset();
        while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
        DsRig::TearDown();
    }

    void Pump() {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            (void)msg->process();
            KT_Informer::destroy(msg);
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }

    // Downloads a file of vsftpd's work folder (written with `content` first) into the rig's
    // folder, by a URL, so the data source is a temporary one below the FTP group; the result
    // file's text ("1.0\r\n1\r\nReady\r\n" after success).
    std::string Copy(peers::Peer& server, const std::string& name, const std::string& content) {
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        std::ofstream(setup.work + "/" + name) << content;
        return CopyFrom("ftp://" + setup.user + ":" + setup.password +
                            "@127.0.0.1:" + std::to_string(server.port()) + setup.work + "/" + name,
                        name);
    }

    // Downloads the URL into the rig's folder; the result file's text.
    std::string CopyFrom(const std::string& url, const std::string& name) {
        if (!started_) {
            if (!tvx_->start()) return "not started";
            started_ = true;
            proc_ = std::make_unique<KT_CmdProc>(*tvx_);
        }
        const std::string result = root_ + "/" + name + ".result";
        if (!proc_->run(ds_rig::ku("CP \"/Result=" + result + "\" /NoInfo /Binary /Force \"" + url +
                                   "\" \"" + root_ + "/\""))) {
            return "not queued";
        }
        for (int i = 0; i < 3000 && FileText(result).empty(); ++i) Pump();
        return FileText(result);
    }

private:
    std::unique_ptr<KT_CmdProc> proc_;
    bool started_ = false;
};

}  // namespace copy_rig

// Test doubles of the network tests: an informer that records what it is sent and answers
// questions as told, a connector whose sessions collect what arrives, and a listener whose
// sessions echo.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_sess_msg.h"
#include "core/kt_utf8.h"
#include "log_capture.h"
#include "net/kt_comm.h"
#include "net/kt_session.h"

namespace nettest {

// Polls the condition until it holds or the time is up.
inline bool eventually(const std::function<bool()>& ready, int ms = 5000) {
    // The steady clock keeps the deadline independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the deadline, so it runs at least once even with a zero
    // timeout.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Keeps session-log lines, commands and log messages; answers prompts with `answer` and counts
// them.
class RecordingInformer : public KT_Informer {
public:
    RecordingInformer() : KT_Informer(false) {}
    ~RecordingInformer() override = default;

    void send(KT_Msg* msg) override {
        // Takes ownership, so the message is freed on return and whatever is needed from it has to
        // be copied out. It is declared before the guard and is therefore destroyed after the lock
        // is released.
        std::unique_ptr<KT_Msg> owned(msg);
        std::lock_guard guard(m_);
        if (auto* log = dynamic_cast<KT_MsgSessLog*>(msg)) lines_.push_back(u8(log->log().msg()));
        if (auto* cmd = dynamic_cast<KT_MsgCmd*>(msg)) {
            cmds_.push_back(u8(cmd->cmd()));
            // Pushed under the same lock as the command text, so entry i of origins() belongs to
            // entry i of cmds().
            origins_.push_back(cmd->origin());
        }
        if (auto* lg = dynamic_cast<KT_MsgLog*>(msg)) logs_.push_back({lg->init(), u8(lg->msg())});
        if (auto* ntf = dynamic_cast<KT_MsgSessNtf*>(msg))
            infos_.push_back({ntf->id(), ntf->info()});
        // Wakes the waiters for every message, including kinds that are not recorded; the
        // predicate decides whether it matters.
        cv_.notify_all();
    }
    KT_ANS prompt(const KT_String& text, KT_ANS def, KT_ASK kind, void* params) override {
        {
            // The lock ends before the base class is called. The question is counted even when the
            // informer is not interactive and the base class gives the answer.
            std::lock_guard guard(m_);
            ++questions_;
            last_question_ = u8(text);
        }
        if (!interactive()) return KT_Informer::prompt(text, def, kind, params);
        return answer;
    }

    // Not guarded by the mutex, so set it before other threads can prompt.
    KT_ANS answer = KT_ANS_NO;

    // This and the accessors below return copies made under the lock, so a test can walk the
    // result while messages keep arriving.
    std::vector<std::string> lines() {
        std::lock_guard guard(m_);
        return lines_;
    }
    std::vector<std::string> cmds() {
        std::lock_guard guard(m_);
        return cmds_;
    }
    // Where each command came from.
    std::vector<KT_CMD_ORIGIN> origins() {
        std::lock_guard guard(m_);
        return origins_;
    }
    std::vector<std::pair<bool, std::string>> logs() {
        std::lock_guard guard(m_);
        return logs_;
    }
    std::vector<std::pair<std::uint32_t, KT_SessInfo>> infos() {
        std::lock_guard guard(m_);
        return infos_;
    }
    int questions() {
        std::lock_guard guard(m_);
        return questions_;
    }
    std::string last_question() {
        std::lock_guard guard(m_);
        return last_question_;
    }
    bool has_line(const std::string& part) {
        // Works on the copy from lines(), so the mutex is not held during the search.
        for (const auto& l : lines()) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    // Waits until the predicate over this informer holds.
    bool wait(const std::function<bool()>& ready, int ms = 5000) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            // The predicate usually calls the accessors above, which lock the same non-recursive
            // mutex, so it has to run unlocked. wait_for needs the lock back before it can sleep
            // again. On timeout the result is the predicate's last value.
            lock.unlock();
            const bool r = ready();
            lock.lock();
            return r;
        });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::vector<std::string> cmds_;
    std::vector<KT_CMD_ORIGIN> origins_;
    std::vector<std::pair<bool, std::string>> logs_;
    std::vector<std::pair<std::uint32_t, KT_SessInfo>> infos_;
    int questions_ = 0;
    std::string last_question_;
};

// Bytes that arrived, shared between a session thread and the test.
class Inbox {
public:
    void add(const unsigned char* bytes, std::size_t n) {
        std::lock_guard guard(m_);
        // The explicit length keeps zero bytes in the data.
        data_.append(reinterpret_cast<const char*>(bytes), n);
        cv_.notify_all();
    }
    std::string data() {
        std::lock_guard guard(m_);
        return data_;
    }
    bool wait_size(std::size_t n, int ms = 5000) {
        std::unique_lock lock(m_);
        // Reads data_ directly because the lock is already held; calling data() here would lock it
        // twice. More than n bytes may have arrived when this returns true.
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return data_.size() >= n; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::string data_;
};

// Moves whatever the session receives into an inbox that it only refers to, so the inbox has to
// outlive the session.
class CollectSession : public KT_Session {
public:
    CollectSession(KT_Socket& s, KT_CommBase* owner, const KT_InetAddr& peer, Inbox& inbox)
        : KT_Session(s, owner, peer), inbox_(inbox) {}
    ~CollectSession() override = default;

protected:
    bool process_in(KT_Stream& in, KT_Stream&) override {
        inbox_.add(in.data(), in.length());
        // The bytes are consumed here; left in the stream, they would be there again at the next
        // call.
        in.clear();
        return true;
    }

private:
    Inbox& inbox_;
};

// A connector that can be opened with one call and keeps received bytes and the first error for
// the test to read.
class TestConnector : public KT_Connector {
public:
    TestConnector() { set_tmout(5000); }
    // Sessions refer to `inbox`, so they are closed here while the members still exist.
    ~TestConnector() override { close_all(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<CollectSession>(s, this, peer, inbox);
    }
    const KT_SessOpts& sess_opts() const override { return opts; }
    void set_last_err(const KT_String& text) override {
        std::lock_guard guard(m_);
        // Only the first error is kept, since it names the cause and later ones may be
        // consequences of it.
        if (last_err_.empty()) last_err_ = u8(text);
    }
    std::string last_err() {
        std::lock_guard guard(m_);
        return last_err_;
    }
    // Connects to 127.0.0.1:port (through `proxy`) and waits for the session.
    bool open(std::uint16_t port, std::unique_ptr<KT_Proxy> proxy = nullptr) {
        KT_InetAddr dst(this, KT_String(u"127.0.0.1"), KT_Port(port));
        KT_InetAddr local;
        // The session is awaited only if the connect succeeded. The proxy is moved in, so the
        // caller no longer owns it.
        return connect(local, dst, std::move(proxy)) && wait_session();
    }

    // Handed out by reference from sess_opts(), so change it before opening.
    KT_SessOpts opts;
    Inbox inbox;

private:
    std::mutex m_;
    std::string last_err_;
};

class EchoSession : public KT_Session {
public:
    using KT_Session::KT_Session;

protected:
    bool process_in(KT_Stream& in, KT_Stream& out) override {
        // A failed append is returned, after the input has been cleared.
        const bool ok = out.append(in);
        in.clear();
        return ok;
    }
};

class EchoListener : public KT_Listener {
public:
    // Lets the listener serve more than one connection.
    EchoListener() { set_multi_session(true); }
    // Stops listening before the derived part of the object goes away.
    ~EchoListener() override { end(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<EchoSession>(s, this, peer);
    }
    const KT_SessOpts& sess_opts() const override { return opts; }
    // Listens on 127.0.0.1 with a port the system chooses; that port.
    std::uint16_t start_local() {
        KT_InetAddr where(this, KT_String(u"127.0.0.1"), KT_Port(0), true);
        // 0 signals failure, which cannot be mistaken for a real port. The address is read only
        // once the listener is up, because the system has not chosen a port before that.
        if (!listen(where) || !wait_listen(5000)) return 0;
        return addr().port();
    }

    KT_SessOpts opts;
};

}  // namespace nettest

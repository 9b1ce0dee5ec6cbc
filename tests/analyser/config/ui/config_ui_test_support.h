// Shared pieces of the tests of the configuration windows: a fresh program state (isolated
// folders, the settings and singletons created), message boxes answered by script, answering a
// modal dialog the code under test opens, and the fixture site served on 127.0.0.1.
#pragma once

#include <QApplication>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_url_browser.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/widgets/python_http_server.h"
#include "tests/analyser/widgets/qt_app.h"

// Texts in failure messages of the tests.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace config_ui_test {

// Isolated XDG folders with the program's settings and singletons; released at the end.
class ProgramState {
public:
    ProgramState() {
        qt_test::App();
        Globals::ReleaseSingletons();
        Globals::ClearCurrentWebsite();
    }
    ~ProgramState() { Globals::ReleaseSingletons(); }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;
    [[nodiscard]] const common_test::TempDir& dir() const { return home_.dir(); }

private:
    common_test::IsolatedHome home_;
};

// Records every message box; answers Yes/No questions with `yes_no` (Yes unless told), every
// other box with OK.
class Boxes {
public:
    Boxes() {
        Services::Replace(
            &Services::message_box, [this](std::string_view prompt, MsgButtonSet buttons,
                                           MsgIcon icon, std::string_view key, std::string_view) {
                shown.push_back({std::string(prompt), buttons, icon, std::string(key)});
                return buttons.buttons == MsgButtons::YesNo ? yes_no : MsgAnswer::Ok;
            });
    }
    ~Boxes() { Services::Replace(&Services::message_box, nullptr); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    struct Box {
        std::string prompt;
        MsgButtonSet buttons;
        MsgIcon icon;
        std::string key;
    };
    // The boxes shown, without the explanation before the URL picker.
    [[nodiscard]] std::vector<Box> Messages() const {
        std::vector<Box> messages;
        for (const Box& box : shown)
            if (box.key != "BnLv2006-UrlBrowser") messages.push_back(box);
        return messages;
    }
    [[nodiscard]] std::string LastPrompt() const {
        const auto messages = Messages();
        return messages.empty() ? std::string() : messages.back().prompt;
    }

    MsgAnswer yes_no = MsgAnswer::Yes;
    std::vector<Box> shown;
};

// A pending answer to a dialog: while it lives, its action waits for the dialog; when it goes,
// an action that never ran is dropped (so it cannot answer a later test's dialog).
class PendingAnswer {
public:
    explicit PendingAnswer(QTimer* timer) : timer_(timer) {}
    ~PendingAnswer() {
        if (timer_ == nullptr) return;
        timer_->stop();
        timer_->deleteLater();
    }
    PendingAnswer(PendingAnswer&& other) noexcept : timer_(other.timer_) { other.timer_ = nullptr; }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    PendingAnswer& operator=(PendingAnswer&&) = delete;
    // True once the action ran.
    [[nodiscard]] bool Answered() const { return timer_ == nullptr || !timer_->isActive(); }

private:
    QPointer<QTimer> timer_;
};

// Runs the action once on the first shown window of type T, as soon as one is shown (the code
// under test opens it modally after this call), polling the event loop of that modal display.
template <class T>
[[nodiscard]] PendingAnswer WhenShown(std::function<void(T&)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<T*>(window);
            if (found == nullptr || !found->isVisible()) continue;
            timer->stop();
            action(*found);
            return;
        }
    });
    timer->start(10);
    return PendingAnswer(timer);
}

// Clicks a button once control is back in the event loop (the click may end a modal display).
inline void ClickLater(QPushButton* button) {
    QTimer::singleShot(0, button, [button] { button->click(); });
}

// In the URL picker the code under test opens: goes to the address (when one is given), waits
// for the page and clicks OK (Cancel with cancel).
[[nodiscard]] inline PendingAnswer PickInBrowser(const std::string& address, bool cancel = false) {
    return WhenShown<FormUrlBrowser>([address, cancel](FormUrlBrowser& picker) {
        QPushButton* button = cancel ? picker.ButCancel() : picker.ButOK();
        if (address.empty() && !picker.Loading()) {
            ClickLater(button);
            return;
        }
        QObject::connect(
            &picker, &FormUrlBrowser::fetchFinished, button, [button] { ClickLater(button); },
            Qt::SingleShotConnection);
        if (!address.empty()) picker.Navigate(address);
    });
}

// The fixture site tests/data/config/search-site, copied and served on 127.0.0.1; it also serves
// the page of http://www.example.com/ when asked as a proxy (UseAsProxy).
class SearchSite {
public:
    SearchSite() {
        namespace fs = std::filesystem;
        site_ = home_.str("site");
        const char* data = std::getenv("LV_TEST_DATA_DIR");
        fs::copy(fs::path(data != nullptr ? data : "tests/data") / "config" / "search-site", site_,
                 fs::copy_options::recursive);
        // The server takes a proxy request's address as a path: "http:/www.example.com/".
        fs::create_directories(site_ + "/http:/www.example.com");
        (void)platform::write_file_atomic(
            site_ + "/http:/www.example.com/index.html",
            "<html><head><title>Example Search Home</title></head><body>Home</body></html>");
        server_ = std::make_unique<qt_test::PythonHttpServer>(site_, home_.str("log"));
    }
    ~SearchSite() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    SearchSite(const SearchSite&) = delete;
    SearchSite& operator=(const SearchSite&) = delete;

    [[nodiscard]] bool Running() const { return server_->port() != 0; }
    [[nodiscard]] std::string Url(const std::string& path) const { return server_->Url(path); }
    // Every fetch goes through the server, which answers for www.example.com.
    void UseAsProxy() const {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy,
                                                         QStringLiteral("127.0.0.1"),
                                                         static_cast<quint16>(server_->port())));
    }

private:
    common_test::TempDir home_;
    std::string site_;
    std::unique_ptr<qt_test::PythonHttpServer> server_;
};

}  // namespace config_ui_test

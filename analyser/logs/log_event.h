// LogEvent: an event of the log-source objects with any number of listeners. Subscribing
// answers a number that unsubscribes exactly that listener, so the collection of log sets can
// listen to one set for the length of a scan without disturbing the set's other listeners.
// Listeners run in the order they subscribed; one may unsubscribe itself while it runs.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <typename... Args>
class LogEvent {
public:
    using Handler = std::function<void(Args...)>;

    int Subscribe(Handler handler) {
        handlers_.emplace_back(++last_id_, std::move(handler));
        return last_id_;
    }
    void Unsubscribe(int id) {
        std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
    }
    void Raise(Args... args) const {
        // A copy: a listener may subscribe or unsubscribe while the event runs.
        const auto handlers = handlers_;
        for (const auto& [id, handler] : handlers) handler(args...);
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int last_id_ = 0;
};

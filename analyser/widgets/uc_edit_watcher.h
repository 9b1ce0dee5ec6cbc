// UcEditWatcher: tells its host when the in-place editor of a list view has closed, however the
// edit ended (Enter, Escape, a click elsewhere), within one 50 ms poll. Status: 1 no list view,
// 2 no editor open, 3 editor open.
#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <QTimer>

class UcEditWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kNoListView = 1;
    static constexpr int kNoEditor = 2;
    static constexpr int kEditorOpen = 3;

    explicit UcEditWatcher(QObject* parent = nullptr);

    // The polling (the timer) is on while enabled (default).
    [[nodiscard]] bool Enabled() const { return timer_.isActive(); }
    void SetEnabled(bool enabled);
    // The list view watched (none at first).
    [[nodiscard]] QAbstractItemView* ListView() const { return list_view_; }
    void SetListView(QAbstractItemView* view);
    [[nodiscard]] int Status() const { return status_; }

    // One tick of the timer (public so tests need not wait for it).
    void Poll();

signals:
    // Once for every edit seen open and then found closed.
    void editorClosed();

private:
    QTimer timer_;
    QPointer<QAbstractItemView> list_view_;
    int status_ = kNoListView;
};

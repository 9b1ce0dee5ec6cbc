// Under ThreadSanitizer: an event handed from another thread to the user-interface thread through
// Qt's posted-event queue, and the wait of a blocking queued call, made visible to the sanitizer.
//
// Qt is not built with ThreadSanitizer, and the lock of its posted-event queue and the semaphore
// of a blocking queued call are futexes that the sanitizer cannot see: an event that our code
// builds on a worker thread and handles on the user-interface thread (an informer's wake-up, the
// functor of a queued call), or the functor that the waiting thread destroys after the
// user-interface thread ran it, then looks unguarded. The two ways our code posts
// (QCoreApplication::postEvent and the functor form of QMetaObject::invokeMethod) are defined here
// in front of Qt's own, which they call, and say to the sanitizer what Qt's lock and semaphore do:
// - what a thread did before it posted happens before what the user-interface thread does after
//   it next takes the queue (a release here, an acquire in the application event filter that
//   Watch installs, which sees every event before our code does);
// - what the functor of a call did happens before its destruction, on whichever thread drops it
//   last (the functor is wrapped: a release on the wrapper after the call, an acquire on it
//   before the destruction), as the semaphore of that one call orders it.
// Nothing else is ordered, so a race between our threads is still reported.
#include "qt_handover.h"

#include <QCoreApplication>
#include <QObject>

#if defined(__SANITIZE_THREAD__)

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace qt_handover {

char g_posted;

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

class Taker : public QObject {
protected:
    bool eventFilter(QObject* /*watched*/, QEvent* /*event*/) override {
        __tsan_acquire(&g_posted);
        return false;
    }
};

// The functor of a queued or blocking call, wrapped.
class Called : public QtPrivate::QSlotObjectBase {
public:
    explicit Called(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&Impl), inner_(inner) {}

private:
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* me = static_cast<Called*>(self);
        switch (which) {
            case Call:
                me->inner_->call(receiver, args);
                __tsan_release(me);
                break;
            case Destroy:
                __tsan_acquire(me);
                me->inner_->destroyIfLastRef();
                delete me;
                break;
            case Compare:
                if (ret) *ret = false;
                break;
            default:
                break;
        }
    }
    QtPrivate::QSlotObjectBase* inner_;
};

void Watch() {
    static Taker* taker = new Taker;
    qApp->installEventFilter(taker);  // again: the filter installed last is asked first
}

}  // namespace qt_handover

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority) {
    using Post = void (*)(QObject*, QEvent*, int);
    static const Post post =
        qt_handover::Next<Post>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&qt_handover::g_posted);
    post(receiver, event, priority);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
    using Invoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Invoke invoke = qt_handover::Next<Invoke>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14"
        "ConnectionTypeEPv");
    auto* called = new qt_handover::Called(slot);
    __tsan_release(&qt_handover::g_posted);
    return invoke(object, called, type, ret);
}

#else

namespace qt_handover {

void Watch() {}

}  // namespace qt_handover

#endif

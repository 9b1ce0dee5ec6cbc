// KT_Stoppable: stop and pause state of everything that runs for a while, passed down a tree of
// registered children. Long loops test `stopped` between steps and block in `wait_npaused`;
// nothing is ever killed.
//
// Locks are taken from parent to child, never upwards: `stop`, `set_paused` and `stop_reg` hold
// the parent's lock while they call into the children. The hooks `stop_done` and `pause_done` run
// under the object's own lock (which is not re-entrant), so they must not call the locked
// operations of this object or of its parent.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <unordered_map>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_stat.h"
#include "core/kttl_list.h"

// 0: not stopped; 1 and 2: increasing strengths of stop.
enum KT_STOP_TYPE {
    KT_STOP_NONE = 0,
    KT_STOP_1 = 1,
    KT_STOP_2 = 2,
};

class KT_API KT_Stoppable : public KT_SafeObj {
public:
    KT_Stoppable();
    // Member by member: the copy shares the source's lock and pause gate (when the source has
    // made one); the library copies no running object.
    KT_Stoppable(const KT_Stoppable& other);
    KT_Stoppable& operator=(const KT_Stoppable& other);
    virtual ~KT_Stoppable();

    // Identity; the child list uses these to find an entry.
    bool operator==(const KT_Stoppable* other) const { return this == other; }
    bool operator<(const KT_Stoppable* other) const;

    // Registers a child (once) and brings it to this object's stop and pause state.
    void stop_reg(KT_Stoppable* child);
    void stop_unreg(KT_Stoppable* child);
    // Sets the level, stops every child in registration order, calls stop_done, then clears the
    // pause so that a paused worker wakes and sees the stop.
    void stop(KT_STOP_TYPE level);
    void stop_reset();
    void set_stop_type(KT_STOP_TYPE level);

    // Level above 0; reads the level without taking the lock.
    bool stopped() const { return level_.load(std::memory_order_acquire) > KT_STOP_NONE; }
    // Level at least the own stop type (use_own_type) or at least 1; the level goes to level_out.
    bool stopped(KT_STOP_TYPE* level_out, bool use_own_type);
    static bool stopped(KT_STOP_TYPE level, KT_STOP_TYPE least) { return level >= least; }

    // Pausing a stopped object is refused silently.
    void set_paused(bool paused);
    bool paused();
    // Blocks until the object is not paused (or has been stopped).
    void wait_npaused();

protected:
    bool stopped(KT_STOP_TYPE* level_out, KT_STOP_TYPE least);
    virtual void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type);
    virtual void pause_done(bool paused);

private:
    void copy_children(const KT_Stoppable& other);

    // Made under lock_ at the first pause and kept until destruction: most objects are never
    // paused, and a request queue makes two requests a file. Signalled while not paused.
    std::unique_ptr<KT_Event> pause_gate_;
    KT_Lock lock_;
    // The children in registration order, and where each is: registering and unregistering cost
    // the same however many children there are (a request queue registers every request).
    std::list<KT_Stoppable*> children_;
    std::unordered_map<const KT_Stoppable*, std::list<KT_Stoppable*>::iterator> child_pos_;
    std::atomic<KT_STOP_TYPE> level_{KT_STOP_NONE};
    KT_STOP_TYPE own_type_ = KT_STOP_1;
    // Written under lock_; read without it by wait_npaused's first look.
    std::atomic<bool> paused_{false};
};

// KT_Stat: the running outcome of a fallible function, and KT_SafeObj, the empty base of most
// library classes.
//
// A status object remembers where it was declared. The first time it receives a false result it
// writes one warning "Error indicator: <file>, line: <n>" to the program log; it never logs again,
// and a copy (which has no location) never logs at all. One status object serves a whole function:
//
//   KT_Stat st(KT_STAT_INIT);
//   st = step_one();
//   if (st) st = step_two();
//   return st;
#pragma once

#include "core/kt_export.h"

class KT_API KT_SafeObj {
public:
    KT_SafeObj& operator=(const KT_SafeObj&) { return *this; }
};

class KT_API KT_Stat {
public:
    struct KT_StatInit {
        KT_StatInit& operator=(const KT_StatInit&) { return *this; }
    };

    // Starts good; nothing is checked. `source_path` must outlive the object (callers pass
    // __FILE__ through KT_STAT_INIT and KT_STAT_AT); it is only read when a failure is logged.
    KT_Stat(KT_StatInit, const char* source_path, int line);
    // Starts with `result` and checks it at once.
    KT_Stat(bool result, const char* source_path, int line);
    // A copy takes the result and the reported flag but no location, so it never logs.
    KT_Stat(const KT_Stat& other);

    KT_Stat& operator=(bool result);
    // Takes the other's result only and checks it with this object's location.
    KT_Stat& operator=(const KT_Stat& other);

    explicit(false) operator bool() const { return result_; }
    bool reported() const { return reported_; }
    // The base name of the source path (after the last '/' or '\\'), cut to 31 characters.
    const char* file() const;
    int line() const { return line_; }

private:
    void check();

    bool result_ = true;
    bool reported_ = false;
    const char* path_ = nullptr;
    int line_ = -1;
    // Filled by file() on demand: a status object is made on every call of many hot functions, so
    // construction only stores the location.
    mutable char file_[32] = {};
};

#define KT_STAT_INIT KT_Stat::KT_StatInit{}, __FILE__, __LINE__
#define KT_STAT_AT __FILE__, __LINE__

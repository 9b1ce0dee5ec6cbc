// The levels of the program log. A line of level L is written when the level set is at least L;
// CORE lines always are, OFF included.
#pragma once

enum KT_LOG_LEVEL {
    KT_LOG_CORE = 0,
    KT_LOG_OFF = 1,
    KT_LOG_ERROR = 2,
    KT_LOG_INFO = 3,
    KT_LOG_WARN = 4,
    KT_LOG_DEBUG = 5,
};

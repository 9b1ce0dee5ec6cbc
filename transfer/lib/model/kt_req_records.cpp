/*
 * Builds, copies and prints request logs, whose lines are owned singly through pointers and kept
 * sorted by insert.
 */
#include "model/kt_req_records.h"

#include <algorithm>

KT_String KT_FileReqLogElem::as_str() const {
    KT_String text = main_;
    text += u"\t";
    text += detail_;
    text += u"\t";
    text += time_.as_str(u"%c");
    return text;
}

KT_FileReqLog::KT_FileReqLog(const KT_FileReqLog& other)
    : info_(other.info_), flags_(other.flags_) {
    // The pointers cannot be shared, so each line is cloned.
    lines_.reserve(other.lines_.size());
    for (const auto& line : other.lines_)
        lines_.push_back(std::make_unique<KT_FileReqLogElem>(*line));
}

KT_FileReqLog& KT_FileReqLog::operator=(const KT_FileReqLog& other) {
    if (this == &other) return *this;
    // Cloning into a temporary first leaves this log unchanged if it throws.
    KT_FileReqLog copy(other);
    lines_ = std::move(copy.lines_);
    info_ = other.info_;
    flags_ = other.flags_;
    return *this;
}

KT_FileReqLog::~KT_FileReqLog() = default;

bool KT_FileReqLog::insert(std::unique_ptr<KT_FileReqLogElem> line) {
    if (!line) return false;
    const auto at =
        std::upper_bound(lines_.begin(), lines_.end(), line,
                         [](const std::unique_ptr<KT_FileReqLogElem>& a,
                            const std::unique_ptr<KT_FileReqLogElem>& b) { return *a < *b; });
    lines_.insert(at, std::move(line));
    return true;
}

KT_String KT_FileReqLog::as_str() const {
    KT_String text;
    for (const auto& line : lines_) {
        // Each line contributes at least two tabs, so text is empty only before the first.
        if (!text.empty()) text += u"\r\n";
        text += line->as_str();
    }
    return text;
}

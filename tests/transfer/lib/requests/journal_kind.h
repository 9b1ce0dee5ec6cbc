// A small journal kind for tests and benchmarks: a delete journal with the common parameter record
// and one u32 field of its own after the head.
#pragma once

#include <cstdint>
#include <memory>

#include "requests/kt_trans_log_trans.h"

namespace journal_test {

class TestParams : public KT_FileReqTransParams {
public:
    std::unique_ptr<KT_FileReqTransParams> clone() const override {
        return std::make_unique<TestParams>(*this);
    }
    std::uint32_t type() const override { return 17; }
};

// A journal kind with one u32 field of its own after the head.
class TestLog : public KT_TransLogTrans {
public:
    using KT_TransLogTrans::KT_TransLogTrans;

    std::uint8_t type() const override { return KT_LOG_DEL; }
    TestParams params;
    std::uint32_t kind_field = 0xA5A5A5A5;
    std::int64_t kind_pos = 0;
    int status_changes = 0;

protected:
    KT_FileReqTransParams* params_impl() override { return &params; }
    bool write_kind(KT_Stream& out) override {
        kind_pos = static_cast<std::int64_t>(out.length());
        return out.write_le(kind_field);
    }
    bool read_kind(KT_TransLogIn& in) override {
        kind_pos = in.pos();
        return in.read_le(kind_field);
    }
    void changing_status(std::uint32_t old_status, std::uint32_t new_status) override {
        ++status_changes;
        KT_TransLogTrans::changing_status(old_status, new_status);
    }
};

}  // namespace journal_test

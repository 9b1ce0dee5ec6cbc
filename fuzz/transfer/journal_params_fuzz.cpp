// Parameter records and file sets read from damaged or hostile bytes. The first byte picks the
// reader (even: the common parameter record, odd: a file set). What reads back whole must write
// the same bytes again, and a record must read the same after that.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/kt_storage.h"
#include "model/kt_trans_file_set.h"
#include "model/kt_trans_log_params.h"

namespace {

class Params : public KT_FileReqTransParams {
public:
    std::unique_ptr<KT_FileReqTransParams> clone() const override {
        return std::make_unique<Params>(*this);
    }
    std::uint32_t type() const override { return 15; }
};

bool same(const KT_Stream& a, const KT_Stream& b) {
    return a.length() == b.length() &&
           (a.length() == 0 || std::memcmp(a.data(), b.data(), a.length()) == 0);
}

template <class T>
void round_trip(const std::uint8_t* data, std::size_t size) {
    KT_Stream in;
    if (size > 0 && !in.append(data, size)) return;
    T first;
    if (!first.read_bin(in)) return;
    KT_Stream out1;
    if (!first.write_bin(out1)) std::abort();
    T second;
    KT_Stream copy(out1);
    if (!second.read_bin(copy)) std::abort();
    KT_Stream out2;
    if (!second.write_bin(out2) || !same(out1, out2)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0)
        round_trip<Params>(data + 1, size - 1);
    else
        round_trip<KT_TransFileSet>(data + 1, size - 1);
    return 0;
}

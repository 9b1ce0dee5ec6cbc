// The trust-store reader: any file loads the entries before the damage and never more than the
// file holds; what was loaded saves and loads back to the same count.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_temp.h"
#include "core/kt_file.h"
#include "core/kt_trust.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (fuzz_temp::folder("trust-fuzz") / "trust.bin").string();
    static const bool set = KT_File::set_path(KT_PATH_TRUST_CERTS, KT_File::from_native(path));
    (void)set;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    KT_SSLCertManImpl store;
    if (!store.load()) std::abort();
    const unsigned n = store.entries();
    if (n > size / 20 + 1) std::abort();  // an entry takes at least 20 bytes
    if (!store.save()) std::abort();
    KT_SSLCertManImpl again;
    if (!again.load() || again.entries() != n) std::abort();
    return 0;
}

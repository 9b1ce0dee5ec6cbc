/*
 * Keeps named certificates in a list backed by one file, and makes self-signed client certificates
 * through OpenSSL. A certificate passed in is turned into DER, wrapped in an entry and compared
 * with the list or added to it; load and save move the whole list through the entries' read and
 * write. One non-recursive mutex guards the list. Access by index, find, next_id and adding from
 * storage expect it to be held, while load, save, clear, valid, get, del_ids and adding an X509
 * take it themselves and must be called without it. Creating a certificate touches neither list
 * nor lock.
 */
#include "core/kt_trust.h"

#include <sys/stat.h>

#include <memory>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/kt_time.h"
#include "core/kt_utf8.h"
#include "platform/atomic_file.h"

namespace {

// These deleters let a creation that stops halfway still release its OpenSSL objects.
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Gives an owned certificate, or null when there are no bytes or they do not parse. d2i_X509 moves
// the pointer it is given, so it gets a local one.
X509Ptr decode(const KT_Stream& der) {
    const unsigned char* p = der.data();
    if (!p) return nullptr;
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.length())));
}

bool der_of(X509* cert, KT_Stream& der) {
    unsigned char* bytes = nullptr;
    // With a null target i2d_X509 allocates the buffer itself, which is why it is released with
    // OPENSSL_free. A null certificate becomes -1 and fails like an encoding error.
    const int n = cert ? i2d_X509(cert, &bytes) : -1;
    if (n <= 0) return false;
    const bool ok = der.append(bytes, static_cast<std::size_t>(n));
    OPENSSL_free(bytes);
    return ok;
}

// Writes bytes through a temporary file renamed into place, readable by the owner only.
bool write_private(const KT_String& path, const void* bytes, std::size_t n) {
    const std::string name = KT_File::native(path);
    if (!platform::write_file_atomic(name, std::string_view(static_cast<const char*>(bytes), n))) {
        return false;
    }
    return ::chmod(name.c_str(), 0600) == 0;
}

std::string utf8_of(const KT_String& s) {
    std::string out;
    return kt_utf8_encode(s.view(), out) ? out : std::string();
}

}  // namespace

// ---- entries ---------------------------------------------------------------------------------

bool KT_CKEntry::write(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(id_) && name_.write_bin(storage) && descr1_.write_bin(storage) &&
                   descr2_.write_bin(storage),
               KT_STAT_AT);
    return st;
}

bool KT_CKEntry::read(KT_Storage& storage) {
    // Read into a temporary and copied only when every field arrived, so a truncated entry leaves
    // this object as it was.
    KT_CKEntry e;
    KT_Stat st(storage.read_le(e.id_) && e.name_.read_bin(storage) && e.descr1_.read_bin(storage) &&
                   e.descr2_.read_bin(storage),
               KT_STAT_AT);
    if (st) *this = e;
    return st;
}

bool KT_SSLCertEntry::write(KT_Storage& storage) const {
    const auto n = static_cast<std::uint32_t>(der_.length());
    // The common part must come first and the length must go through write_nbo, because read takes
    // them back in this order and with read_nbo.
    KT_Stat st(KT_CKEntry::write(storage) && storage.write_nbo(&n, 4) && der_.write_bin(storage),
               KT_STAT_AT);
    return st;
}

bool KT_SSLCertEntry::read(KT_Storage& storage) {
    KT_CKEntry head;
    std::uint32_t n = 0;
    KT_Stat st(head.read(storage) && storage.read_nbo(&n, 4), KT_STAT_AT);
    // A certificate of more than 1 MiB is not one: refused before anything is allocated.
    if (st) st = n <= (1u << 20);
    KT_Stream der(4096);
    // The data is taken in pieces of at most 4096 bytes: 10000 bytes arrive as 4096, 4096 and
    // 1808. A short piece clears st and ends the loop.
    unsigned char chunk[4096];
    for (std::uint32_t left = n; st && left > 0;) {
        const std::size_t want = left < sizeof chunk ? left : sizeof chunk;
        st = storage.read_full(chunk, want) == want && der.append(chunk, want);
        left -= static_cast<std::uint32_t>(want);
    }
    if (!st) return false;
    // Both halves are replaced only after the whole entry was read, so a failure changes nothing
    // here.
    KT_CKEntry::operator=(head);
    der_ = der;
    return true;
}

bool KT_SSLCertEntry::same(const KT_SSLCertEntry& o) const {
    // The inherited == looks at names only and is cheaper than decoding, so it goes first. Ids and
    // descriptions do not count, which lets callers pass a probe with id 0. DER that does not
    // decode matches nothing, not even itself.
    if (!(*this == o)) return false;
    const X509Ptr a = decode(der_);
    const X509Ptr b = decode(o.der_);
    return a && b && X509_cmp(a.get(), b.get()) == 0;
}

// ---- KT_CKMan --------------------------------------------------------------------------------

bool KT_CKMan::get(KTTL::KT_ListVal<KT_CKEntry>& list) {
    std::lock_guard guard(lock_);
    KT_Stat st(KT_STAT_INIT);
    // Appends to the caller's list without clearing it, and stops at the first append that fails.
    for (unsigned i = 0; st && i < entries(); ++i) {
        const KT_CKEntry& e = at(i);
        st = list.append(KT_CKEntry(e.id(), e.name(), e.descr1(), e.descr2()));
    }
    return st;
}

bool KT_CKMan::del_ids(const KTTL::KT_ListVal<unsigned>& ids, KTTL::KT_ListVal<unsigned>* missing) {
    bool all = true;
    {
        // This scope ends before save, which takes the same mutex again.
        std::lock_guard guard(lock_);
        for (unsigned i = 0; i < ids.list_count(); ++i) {
            unsigned index = 0;
            // The index is looked up afresh for each id because a deletion shifts the entries
            // behind it. An id given twice, held by one entry, is gone the second time and is then
            // reported as missing.
            const bool removed = find(ids.at(i), index) && del(index);
            if (removed) continue;
            all = false;
            if (missing) (void)missing->append(ids.at(i));
        }
    }
    // Saved even when some ids were missing, so that the deletions that succeeded reach the file.
    const bool saved = save();
    KT_Stat st(all && saved, KT_STAT_AT);
    return st;
}

bool KT_CKMan::find(std::uint32_t id, unsigned& index) const {
    for (unsigned i = 0; i < entries(); ++i) {
        if (at(i).id() != id) continue;
        index = i;
        return true;
    }
    return false;
}

// Ids 1, 2 and 4 in use give 3, so a deleted entry's id can be handed out again. The caller holds
// the lock until the new entry is in the list, or two callers could get the same id.
std::uint32_t KT_CKMan::next_id() const {
    for (std::uint32_t id = 1;; ++id) {
        unsigned index = 0;
        if (!find(id, index)) return id;
    }
}

bool KT_CKMan::load_impl(KT_PATH_TYPE type) {
    const KT_String name = KT_File::path(type, false);
    // An empty path or a missing file counts as success; a file that exists but does not open is
    // the one case that gives false.
    if (name.empty() || !KT_File::exists(name)) return true;
    KT_File file(name, KT_String(u"rb"));
    KT_Stat st(file.open(), KT_STAT_AT);
    if (!st) return false;
    std::uint32_t n = 0;
    KT_Stat entries_ok(file.read_le(n), KT_STAT_AT);
    // The virtual add appends to whatever the list already holds. The first entry that cannot be
    // read ends the loop, however many the count still promises.
    for (std::uint32_t i = 0; entries_ok && i < n; ++i) entries_ok = add(file);
    (void)file.close();
    return true;
}

bool KT_CKMan::save_impl(KT_PATH_TYPE type) {
    const KT_String name = KT_File::path(type, false);
    KT_Stat st(!name.empty(), KT_STAT_AT);
    KT_Stream bytes(4096);
    // The whole store is built in memory before the file is touched, so an entry that cannot be
    // serialised leaves the previous file in place.
    if (st) st = bytes.write_le(static_cast<std::uint32_t>(entries()));
    for (unsigned i = 0; st && i < entries(); ++i) st = at(i).write(bytes);
    if (st)
        st = write_private(name,
                           bytes.data() ? bytes.data() : reinterpret_cast<const unsigned char*>(""),
                           bytes.length());
    return st;
}

// ---- KT_SSLCertManImpl -----------------------------------------------------------------------

bool KT_SSLCertManImpl::del(unsigned index) {
    if (index >= list_.size()) return false;
    list_.erase(list_.begin() + index);
    return true;
}

// The entry keeps the id it was stored with, and no search for an equal one is made here.
bool KT_SSLCertManImpl::add(KT_Storage& storage) {
    KT_SSLCertEntry e;
    if (!e.read(storage)) return false;
    list_.push_back(e);
    return true;
}

bool KT_SSLCertManImpl::load() {
    lock();
    const bool ok = load_impl(KT_PATH_TRUST_CERTS);
    unlock();
    return ok;
}

bool KT_SSLCertManImpl::save() {
    lock();
    const bool ok = save_impl(KT_PATH_TRUST_CERTS);
    unlock();
    return ok;
}

void KT_SSLCertManImpl::clear() {
    lock();
    list_.clear();
    unlock();
}

bool KT_SSLCertManImpl::valid(X509* cert, const KT_String& name) {
    KT_Stream der;
    if (!der_of(cert, der)) return false;
    const KT_SSLCertEntry probe(0, name, KT_String(), KT_String(), der);
    lock();
    bool found = false;
    // The loop has no early return, since unlock must be reached.
    for (const KT_SSLCertEntry& e : list_) found = found || e.same(probe);
    unlock();
    return found;
}

bool KT_SSLCertManImpl::add(X509* cert, const KT_String& name, const KT_String& descr1,
                            const KT_String& descr2) {
    KT_Stream der;
    if (!der_of(cert, der)) return false;
    // The search, the choice of the id and the insertion share one lock, so two threads adding the
    // same certificate cannot both find it absent. It is released before save, which locks again.
    lock();
    bool added = true;
    const KT_SSLCertEntry probe(0, name, descr1, descr2, der);
    for (const KT_SSLCertEntry& e : list_) added = added && !e.same(probe);
    if (added) list_.emplace_back(next_id(), name, descr1, descr2, der);
    unlock();
    return added && save();
}

// ---- creation --------------------------------------------------------------------------------

namespace {

bool add_name(X509_NAME* name, const char* field, const KT_String& value) {
    // An unset field is left out of the name and counts as success.
    if (value.empty()) return true;
    const std::string bytes = utf8_of(value);
    // The first -1 takes the text up to its zero byte; the last two arguments append the field as
    // a component of its own. OpenSSL's length limits apply: a country needs two characters, so
    // "DE" passes and "Germany" makes mkcert fail.
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>(bytes.c_str()), -1, -1,
                                      0) == 1;
}

bool add_ext(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is its own issuer, so it fills both places. The "hash" value is computed
    // from the subject's public key, which must therefore be set before.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    // X509_add_ext stores a copy, so this one is freed either way.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool random_serial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    bytes[0] &= 0x7F;  // positive
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (!bn) return false;
    // Writes straight into the certificate's own serial number object, so nothing has to be set
    // back.
    const bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    return ok;
}

bool mkcert(const KT_CertInfo& info, X509Ptr& cert, KeyPtr& key) {
    key.reset(EVP_EC_gen("P-256"));
    cert.reset(X509_new());
    if (!key || !cert) return false;
    const std::int64_t now = KT_Time::clock_ms() / 1000;
    const std::int64_t year = 365LL * 86400;
    // An expiry 90061 seconds ahead is passed on below as 1 day and 3661 seconds. The unset value
    // -1 lies in the past and gives the year.
    const std::int64_t lifetime = info.expiry > now ? info.expiry - now : year;
    X509_NAME* name = X509_get_subject_name(cert.get());
    // Versions count from 0, so 2 means v3. The order matters: `name` is the certificate's own
    // subject, edited in place, and must be filled before it is copied as the issuer; the
    // signature comes last because it covers all the rest. The first step that fails ends the
    // chain.
    return X509_set_version(cert.get(), 2) == 1 && random_serial(cert.get()) &&
           X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, 0, nullptr) &&
           X509_time_adj_ex(X509_getm_notAfter(cert.get()), static_cast<int>(lifetime / 86400),
                            static_cast<long>(lifetime % 86400), nullptr) &&
           X509_set_pubkey(cert.get(), key.get()) == 1 && add_name(name, "C", info.c) &&
           add_name(name, "O", info.o) && add_name(name, "L", info.l) &&
           add_name(name, "OU", info.ou) && add_name(name, "CN", info.cn) &&
           X509_set_issuer_name(cert.get(), name) == 1 &&
           add_ext(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
           add_ext(cert.get(), NID_key_usage, "critical,digitalSignature") &&
           add_ext(cert.get(), NID_ext_key_usage, "clientAuth") &&
           add_ext(cert.get(), NID_subject_key_identifier, "hash") &&
           X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
}

bool pem_bytes(BIO* bio, std::string& out) {
    char* data = nullptr;
    // `data` points into the BIO's own memory, so the bytes are copied out while the BIO lives.
    const long n = BIO_get_mem_data(bio, &data);
    if (n <= 0 || !data) return false;
    out.assign(data, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

// Folder and base name are joined as they stand, so the folder must end with its separator.
bool KT_SSLCertManImpl::create(const KT_CertInfo& info, const KT_String& folder) {
    X509Ptr cert;
    KeyPtr key;
    KT_Stat st(mkcert(info, cert, key), KT_STAT_AT);
    const BioPtr cert_bio(BIO_new(BIO_s_mem()));
    const BioPtr key_bio(BIO_new(BIO_s_mem()));
    const std::string pass = utf8_of(info.pass);
    if (st) st = cert_bio && key_bio && PEM_write_bio_X509(cert_bio.get(), cert.get()) == 1;
    if (st) {
        st = PEM_write_bio_PKCS8PrivateKey(key_bio.get(), key.get(), EVP_aes_256_cbc(), pass.data(),
                                           static_cast<int>(pass.size()), nullptr, nullptr) == 1;
    }
    std::string cert_pem;
    std::string key_pem;
    // Both PEM texts are complete before the first file is written, so a failed conversion leaves
    // no file behind.
    if (st) st = pem_bytes(cert_bio.get(), cert_pem) && pem_bytes(key_bio.get(), key_pem);
    if (st) st = write_private(folder + info.fname + u".crt", cert_pem.data(), cert_pem.size());
    if (st) st = write_private(folder + info.fname + u".privkey", key_pem.data(), key_pem.size());
    // No step above returns early, so this text of the key is wiped after a failure too.
    OPENSSL_cleanse(key_pem.data(), key_pem.size());
    return st;
}

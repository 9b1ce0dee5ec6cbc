// Trust stores: the servers the user decided to trust. KT_CKMan is the common part (ids, the store
// lock, the file format, listing and deletion by id); KT_SSLCertManImpl keeps accepted server
// certificates (program-folder entry 9), and the SSH host-key store derives from the same base
// (entry 10). KT_CertInfo and KT_SSLCertManImpl::create make the client's own certificate.
//
// File: a u32 count (little-endian), then each entry: u32 id, name, descr1, descr2 (the library's
// binary strings), then the kind's data (for certificates a big-endian u32 length and the DER).
// Saved through a temporary file renamed into place, readable by the owner only; a missing file
// is an empty store, a damaged one keeps the entries before the damage.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

typedef struct x509_st X509;

class KT_API KT_CKEntry {
public:
    KT_CKEntry() = default;
    KT_CKEntry(std::uint32_t id, const KT_String& name, const KT_String& descr1,
               const KT_String& descr2)
        : id_(id), name_(name), descr1_(descr1), descr2_(descr2) {}
    KT_CKEntry(const KT_CKEntry&) = default;
    KT_CKEntry& operator=(const KT_CKEntry&) = default;
    virtual ~KT_CKEntry() = default;

    std::uint32_t id() const { return id_; }
    const KT_String& name() const { return name_; }
    const KT_String& descr1() const { return descr1_; }
    const KT_String& descr2() const { return descr2_; }

    [[nodiscard]] virtual bool write(KT_Storage& storage) const;
    [[nodiscard]] virtual bool read(KT_Storage& storage);
    // Names equal ignoring case; entries are kept in insertion order, never sorted.
    bool operator==(const KT_CKEntry& o) const { return name_.compare(o.name_, false) == 0; }
    bool operator<(const KT_CKEntry&) const { return false; }

private:
    std::uint32_t id_ = 0;
    KT_String name_;
    KT_String descr1_;
    KT_String descr2_;
};

class KT_API KT_SSLCertEntry : public KT_CKEntry {
public:
    KT_SSLCertEntry() = default;
    KT_SSLCertEntry(std::uint32_t id, const KT_String& name, const KT_String& descr1,
                    const KT_String& descr2, const KT_Stream& der)
        : KT_CKEntry(id, name, descr1, descr2), der_(der) {}

    [[nodiscard]] bool write(KT_Storage& storage) const override;
    [[nodiscard]] bool read(KT_Storage& storage) override;
    // Same name ignoring case and the same certificate.
    bool same(const KT_SSLCertEntry& o) const;
    const KT_Stream& der() const { return der_; }

private:
    KT_Stream der_;
};

class KT_API KT_CKMan {
public:
    KT_CKMan() = default;
    virtual ~KT_CKMan() = default;
    KT_CKMan(const KT_CKMan&) = delete;
    KT_CKMan& operator=(const KT_CKMan&) = delete;

    virtual unsigned entries() const = 0;
    virtual const KT_CKEntry& at(unsigned index) const = 0;
    virtual bool del(unsigned index) = 0;
    // Reads one entry of the store's kind and appends it.
    virtual bool add(KT_Storage& storage) = 0;
    virtual bool load() = 0;
    virtual bool save() = 0;

    // Copies of the common part of every entry, in store order.
    bool get(KTTL::KT_ListVal<KT_CKEntry>& list);
    // Deletes every id it finds, saves, and answers true only when all were found and the store
    // was saved; `missing` (when given) receives the ids that were not found.
    bool del_ids(const KTTL::KT_ListVal<unsigned>& ids,
                 KTTL::KT_ListVal<unsigned>* missing = nullptr);

    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }

protected:
    bool find(std::uint32_t id, unsigned& index) const;
    // The smallest id of 1 or more that no entry has.
    std::uint32_t next_id() const;
    // Under the store lock.
    bool load_impl(KT_PATH_TYPE type);
    bool save_impl(KT_PATH_TYPE type);

private:
    std::mutex lock_;
};

class KT_API KT_CertInfo {
public:
    KT_String fname;  // base name of the two files
    KT_String pass;   // pass phrase of the private key
    KT_String c;
    KT_String o;
    KT_String l;
    KT_String ou;
    KT_String cn;
    std::int64_t expiry = -1;  // seconds since 1970; -1 unset
};

class KT_API KT_SSLCertManImpl : public KT_CKMan {
public:
    unsigned entries() const override { return static_cast<unsigned>(list_.size()); }
    const KT_CKEntry& at(unsigned index) const override { return list_.at(index); }
    bool del(unsigned index) override;
    bool add(KT_Storage& storage) override;
    bool load() override;
    bool save() override;

    // Whether an entry with this name (case ignored) holds this certificate.
    bool valid(X509* cert, const KT_String& name);
    // Stores a new entry and saves the store; false when an equal one is there already.
    bool add(X509* cert, const KT_String& name, const KT_String& descr1, const KT_String& descr2);
    void clear();

    // The client's own certificate: "<folder><fname>.crt" (PEM) and "<folder><fname>.privkey"
    // (PKCS#8 PEM under AES-256-CBC with the pass phrase), both 0600: a P-256 key, X.509 v3,
    // SHA-256, a random 128-bit serial number, valid until the expiry when that lies ahead, else
    // for one year. False when a file cannot be written or the certificate cannot be made.
    static bool create(const KT_CertInfo& info, const KT_String& folder);

private:
    std::vector<KT_SSLCertEntry> list_;
};

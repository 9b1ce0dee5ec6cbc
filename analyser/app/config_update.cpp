/*
 * Judges what a configuration update may bring in; its checks answer with an empty string for
 * acceptance or with the reason for refusal. They build on one another: the folder address is
 * checked first, then VerifySignature must accept the raw bytes of the list, ReadUpdateList turns
 * those same bytes into the accepted files, and CheckDataFile tests a download against the hash
 * from its list entry. ReadUpdateList does not check the signature itself, so the caller must keep
 * this order and stop at a non-empty answer. Nothing here downloads or replaces a file.
 */
#include "analyser/app/config_update.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>
#include <set>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"

namespace ConfigUpdate {

namespace {

// One string shared by PinnedKeyPath and its setter. As a function-local static it is built on
// first use, whatever the order in which other globals are initialised.
std::string& KeyPathOverride() {
    static std::string path;
    return path;
}

// A null node gives an empty name, which equals no expected root, so a missing root is refused in
// the same way as a wrong one.
std::string_view ElementName(const xmlNode* element) {
    return element != nullptr ? std::string_view(reinterpret_cast<const char*>(element->name))
                              : std::string_view();
}

// A name that could reach outside the roaming folder or is no plain file name.
bool IsPathLike(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return true;
    return std::any_of(name.begin(), name.end(), [](char c) {
        // Both slashes and the colon are refused on every platform, so "..\x.xml" and "C:x.xml"
        // fail everywhere. The cast keeps bytes from 0x80 up from turning negative and passing for
        // control characters.
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 ||
               c == 0x7f;
    });
}

// The 32 bytes of the hash make 64 digits. Capitals are refused because CheckDataFile compares the
// text directly with the lower-case output of Sha256Hex.
bool IsSha256Hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The "Version" element of a document of the given root; nullptr when it is another document.
xmlNode* VersionElement(xmlDoc* doc, std::string_view root) {
    // A null doc is allowed, so the result of a failed parse can be passed straight in. The node
    // returned belongs to doc and must not be used after doc is freed.
    xmlNode* element = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    if (ElementName(element) != root) return nullptr;
    return XMLUtils::SelectSingleNode(element, "Version");
}

// These deleters let unique_ptr release the OpenSSL objects on the early returns of
// VerifySignature.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

std::string RoamingFolder() {
    const ClsSettings* settings = Globals::Settings();
    return settings != nullptr ? settings->AppDataRoamingDirWithSlash() : std::string();
}

const DataFile* FindDataFile(std::string_view base_ext) {
    const auto found = std::find_if(kDataFiles.begin(), kDataFiles.end(),
                                    [&](const DataFile& d) { return d.base_ext == base_ext; });
    return found != kDataFiles.end() ? &*found : nullptr;
}

std::optional<ClsConfigVersion> InstalledVersion(const std::string& path, const DataFile& data) {
    const std::optional<std::string> bytes = platform::read_file(path);
    if (!bytes || bytes->size() > kMaxDataFileBytes) return std::nullopt;
    const XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(*bytes);
    xmlNode* element = VersionElement(doc.get(), data.root);
    if (element == nullptr) return std::nullopt;
    // The read result is ignored: once the Version element exists the file counts as installed,
    // even if its details are incomplete.
    ClsConfigVersion version;
    (void)version.XmlToObject(element);
    return version;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // ReadUpdateList admits only 64-digit hashes, so the empty text returned on failure matches
    // none of them.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA7 becomes "a" and then "7".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string VerifySignature(std::string_view data, std::string_view signature,
                            std::string_view public_key_pem) {
    // The memory BIO reads the caller's text in place without copying it, so public_key_pem must
    // stay alive until the key has been parsed.
    const std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size())));
    const std::unique_ptr<EVP_PKEY, PkeyFree> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) return "the update signing key could not be read";
    // The EVP calls below follow the type of the key they are given, so this test is what ties the
    // check to Ed25519.
    if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return "the update signing key is not Ed25519";
    if (signature.size() != 64) return "the signature is not 64 bytes long";
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so the digest argument has to be null and the whole message
    // goes into a single EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return "the signature could not be checked";
    const int verified = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
        reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Only 1 means verified. A mismatch gives 0 and other errors may give other values, so all of
    // those are refused.
    return verified == 1 ? std::string() : "the signature does not match the list";
}

std::string ReadUpdateList(std::string_view bytes, UpdateList& out) {
    // Reset first, so a refused list cannot leave the entries of an earlier call in out.
    out = UpdateList();
    // Filled apart and handed over whole: a list refused for a later entry leaves out empty.
    UpdateList taken;
    if (bytes.size() > kMaxListBytes)
        return "The list of configuration files is larger than " +
               std::to_string(kMaxListBytes / 1024) + " KB.";
    std::string parse_error;
    const XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(bytes, &parse_error);
    if (!doc) return "The list of configuration files is not well-formed XML: " + parse_error;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (ElementName(root) != "ConfigFiles")
        return "The list of configuration files has the root element \"" +
               std::string(ElementName(root)) + "\" instead of \"ConfigFiles\".";
    ClsConfigFiles listed;
    (void)listed.XmlToObject(root);
    // Add has already dropped repeated names from listed, which would hide them. This pass
    // therefore walks the raw elements, so that a repeated name refuses the list.
    std::set<std::string> names;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || ElementName(child) != "ConfigFile") continue;
        const std::string name = XMLUtils::GetAttribute(child, "BaseExt", true);
        if (IsPathLike(name))
            return "The list of configuration files names \"" + TextCodec::XmlSafeText(name) +
                   "\", which is not a plain file name.";
        // Compared in lower case, so "Search.xml" and "SEARCH.XML" count as the same name twice.
        if (!names.insert(TextCodec::AsciiLower(name)).second)
            return "The list of configuration files names \"" + name + "\" twice.";
    }
    for (const ClsConfigFile& file : listed) {
        // Sorted out before the hash and version tests, so an entry for the library or for an
        // unknown file needs neither and does not refuse the list.
        if (file.BaseExt == kTemplateLibrary) {
            taken.ignored.push_back(file.BaseExt + ": templates come with a program update");
            continue;
        }
        // The match is exact: "search.xml" passes the name checks above but lands in ignored.
        if (FindDataFile(file.BaseExt) == nullptr) {
            taken.ignored.push_back(file.BaseExt + ": not a data file of this program");
            continue;
        }
        if (!IsSha256Hex(file.Sha256))
            return "The list of configuration files gives no valid SHA-256 for " + file.BaseExt +
                   ".";
        if (file.Latest() == nullptr || TextCodec::TrimBlanks(file.Latest()->Id).empty())
            return "The list of configuration files gives no version for " + file.BaseExt + ".";
        (void)taken.files.Add(file);
    }
    out = std::move(taken);
    return {};
}

std::string CheckDataFile(const DataFile& data, std::string_view bytes,
                          std::string_view listed_sha256) {
    const std::string name(data.base_ext);
    // The order matters: size before hashing, and hash before parsing, so the XML parser sees only
    // bytes that match the listed hash.
    if (bytes.size() > kMaxDataFileBytes)
        return name + " is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MB.";
    if (Sha256Hex(bytes) != listed_sha256)
        return name + " does not have the SHA-256 that the list gives.";
    const XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(bytes);
    if (VersionElement(doc.get(), data.root) == nullptr)
        return name + " is not a " + std::string(data.root) + " document with a Version.";
    return {};
}

std::string UpdateAddress() {
    return std::string(TextCodec::TrimBlanks(
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kAddressValue)));
}

void SetUpdateAddress(std::string_view address) {
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kAddressValue,
                       TextCodec::TrimBlanks(address));
}

std::string AddressProblem(std::string_view address) {
    address = TextCodec::TrimBlanks(address);
    if (address.empty()) return "No address of the update folder is set.";
    const std::string lower = TextCodec::AsciiLower(address);
    if (!lower.starts_with("https://") || lower.size() <= 8)
        return "The update folder's address \"" + std::string(address) +
               "\" is not an https address; updates are only taken over https.";
    return {};
}

std::string FileAddress(std::string_view folder_address, std::string_view name) {
    std::string address(TextCodec::TrimBlanks(folder_address));
    // "a/b" and "a/b/" both give "a/b/name". A blank folder would give just "/name", so
    // AddressProblem should be asked first.
    if (!address.ends_with('/')) address += '/';
    return address + std::string(name);
}

std::string PinnedKeyPath() {
    if (!KeyPathOverride().empty()) return KeyPathOverride();
    const std::filesystem::path dir = platform::program_dir();
    if (dir.empty()) return {};
    // Built from the parent of the program's folder: a program in /opt/x/bin looks in
    // /opt/x/share/logvane.
    return (dir.parent_path() / "share" / "logvane" / "config-update-key.pem").string();
}

void SetPinnedKeyPathForTesting(std::string path) {
    // An empty path removes the override, and PinnedKeyPath returns to the installed key.
    KeyPathOverride() = std::move(path);
}

}  // namespace ConfigUpdate

// Configuration-file versions, the installed set and the checks of the signed update list.
#include "analyser/app/cls_config_file.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <string>

#include "analyser/app/config_update.h"
#include "platform/atomic_file.h"
#include "tests/platform/temp_dir.h"

namespace {

using ConfigUpdate::UpdateList;

// Builds a data file with a single version. The root is a parameter so that a test can also write
// a file whose root does not fit its name.
std::string DataFileText(std::string_view root, std::string_view id, bool edited = false) {
    return "<?xml version=\"1.0\"?>\n<" + std::string(root) + "><Version Id=\"" + std::string(id) +
           "\" UserEdited=\"" + (edited ? "True" : "False") +
           "\"><Date>2006-05-17</Date><SubBuild>3</SubBuild><Comments><![CDATA[x]]></Comments>"
           "</Version></" +
           std::string(root) + ">\n";
}

// Builds one list entry with three Version elements but only two different Ids: the given one in
// full, the same one again as a bare element, and an older one. The comment text holds markup
// inside CDATA, which must come back as plain text.
std::string ListEntry(std::string_view name, std::string_view sha,
                      std::string_view id = "2007-01-02-1") {
    return "<ConfigFile BaseExt=\"" + std::string(name) + "\" Sha256=\"" + std::string(sha) +
           "\"><Description>d</Description><Versions><Version Id=\"" + std::string(id) +
           "\" UserEdited=\"False\"><Date>2007-01-02</Date><SubBuild>1</SubBuild>"
           "<Comments><![CDATA[<b>new</b>]]></Comments></Version><Version Id=\"" +
           std::string(id) + "\"/><Version Id=\"2006-01-01-1\"/></Versions></ConfigFile>";
}

// Has the length and digits of a SHA-256, which is enough for the list reader, but matches none of
// the test contents, so it also serves as the wrong hash.
const std::string kSha(64, 'a');

TEST(ClsConfigFiles, InstalledSetReadsEachDataFileAndTheLibraryVersion) {
    platform_test::TempDir dir;
    const std::string folder = dir.str() + "/";
    for (const ConfigUpdate::DataFile& data : ConfigUpdate::kDataFiles) {
        if (data.base_ext == "UserAgents.XML") continue;  // missing: not installed
        ASSERT_TRUE(platform::write_file_atomic(folder + std::string(data.base_ext),
                                                DataFileText(data.root, "2006-05-17-3", true)));
    }
    // Another root is not the file's version.
    ASSERT_TRUE(platform::write_file_atomic(folder + "Search.xml", DataFileText("Other", "1")));
    ClsConfigFiles installed;
    // One file is missing and one has another root, so the answer is false, yet the set keeps what
    // could be read.
    EXPECT_FALSE(installed.CompileFromSeparateFiles(folder, "  2.0.51.0 "));
    // Five data files less the two that gave no version make three, and the library's own entry
    // makes four.
    ASSERT_EQ(installed.Count(), 4);
    EXPECT_EQ(installed.ItemByKey("domains.xml")->Latest()->Id, "2006-05-17-3");
    EXPECT_TRUE(installed.ItemByKey("DOMAINS.XML")->Latest()->UserEdited);
    EXPECT_EQ(installed.ItemByKey("search.xml"), nullptr);
    EXPECT_EQ(installed.ItemByKey("Lv2Res.dll")->Latest()->Id, "2.0.51.0");
    // Positions count from 1 and the library comes last; a position past the end gives null.
    EXPECT_EQ(installed.ItemByIndex(4)->BaseExt, "Lv2Res.dll");
    EXPECT_EQ(installed.ItemByIndex(5), nullptr);
    // Removal works by name in any letter case or by position. Taking out the library and then the
    // first entry leaves two, and the later entries move up.
    installed.Remove("LV2RES.DLL");
    installed.Remove(1);
    EXPECT_EQ(installed.Count(), 2);
    EXPECT_EQ(installed.ItemByIndex(1)->BaseExt, "OperatingSystems.XML");
}

// Loads a list whose two entries differ only in the letter case of their names, which leaves one
// file, then writes it out and loads it again.
TEST(ClsConfigFiles, ListElementRoundTripsAndDropsRepeats) {
    const std::string text = "<ConfigFiles>" + ListEntry("Search.xml", kSha) +
                             ListEntry("search.XML", kSha, "2009-01-01-1") + "</ConfigFiles>";
    const XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(text);
    ClsConfigFiles files;
    ASSERT_TRUE(files.XmlToObject(xmlDocGetRootElement(doc.get())));
    ASSERT_EQ(files.Count(), 1);
    const ClsConfigFile& file = *files.ItemByIndex(1);
    EXPECT_EQ(file.Sha256, kSha);
    ASSERT_EQ(file.Versions().Count(), 2);  // the repeated Id is dropped
    // The comment text is there, so of the two elements with the same Id the full one was kept,
    // not the bare one after it.
    EXPECT_EQ(file.Latest()->Comments, "<b>new</b>");
    EXPECT_EQ(file.Versions().Item(2)->Id, "2006-01-01-1");

    const XMLUtils::XmlDocPtr out = XMLUtils::NewDocument();
    xmlDocSetRootElement(out.get(), files.ObjectToXml(out.get()));
    ClsConfigFiles back;
    ASSERT_TRUE(back.XmlToObject(xmlDocGetRootElement(out.get())));
    // Comparing the serialised texts covers all that ObjectToXml writes, so anything lost while
    // reading back would show as a difference.
    EXPECT_EQ(XMLUtils::SerializeXml(out.get()), [&] {
        const XMLUtils::XmlDocPtr again = XMLUtils::NewDocument();
        xmlDocSetRootElement(again.get(), back.ObjectToXml(again.get()));
        return XMLUtils::SerializeXml(again.get());
    }());

    // Another root loads, but holds nothing.
    const XMLUtils::XmlDocPtr other =
        XMLUtils::ParseXml("<Files>" + ListEntry("Search.xml", kSha) + "</Files>");
    EXPECT_TRUE(files.XmlToObject(xmlDocGetRootElement(other.get())));
    // The set held one file before this call, so a count of 0 also shows that loading clears the
    // old content.
    EXPECT_EQ(files.Count(), 0);
}

// Each body goes through the reader with a fresh list. A refused list must leave both the files
// and the ignored names empty, so a caller cannot act on half of it.
TEST(ConfigUpdate, ListReaderRefusesHostileLists) {
    struct Case {
        std::string body;
        const char* want_error;  // part of the reason; "" when the list is taken
    };
    // The last body puts kMaxListBytes spaces between its tags, so it passes the limit by just the
    // length of the tags.
    const Case cases[] = {
        {"<ConfigFiles>" + ListEntry("Search.xml", kSha) + "</ConfigFiles>", ""},
        {"<Files>" + ListEntry("Search.xml", kSha) + "</Files>", "root element \"Files\""},
        {"<ConfigFiles>" + ListEntry("../x", kSha) + "</ConfigFiles>", "not a plain file name"},
        {"<ConfigFiles>" + ListEntry("/etc/passwd", kSha) + "</ConfigFiles>", "not a plain"},
        {"<ConfigFiles>" + ListEntry("..", kSha) + "</ConfigFiles>", "not a plain"},
        {"<ConfigFiles>" + ListEntry("Search.xml", kSha) + ListEntry("Search.xml", kSha) +
             "</ConfigFiles>",
         "twice"},
        {"<ConfigFiles>" + ListEntry("Search.xml", "12ab") + "</ConfigFiles>", "SHA-256"},
        {"<ConfigFiles>" + ListEntry("Search.xml", kSha, " ") + "</ConfigFiles>", "no version"},
        // A good entry and an ignored one before the refused one: nothing of the list is kept.
        {"<ConfigFiles>" + ListEntry("Search.xml", kSha) + ListEntry("Evil.xml", kSha) +
             ListEntry("Domains.XML", "12ab") + "</ConfigFiles>",
         "SHA-256"},
        {"<ConfigFiles><ConfigFile", "not well-formed"},
        {"<ConfigFiles>" + std::string(ConfigUpdate::kMaxListBytes, ' ') + "</ConfigFiles>",
         "larger than"},
    };
    for (const Case& c : cases) {
        UpdateList list;
        const std::string error = ConfigUpdate::ReadUpdateList(c.body, list);
        if (*c.want_error == '\0') {
            EXPECT_EQ(error, "") << c.body.substr(0, 80);
            EXPECT_EQ(list.files.Count(), 1);
        } else {
            EXPECT_NE(error.find(c.want_error), std::string::npos) << error;
            EXPECT_EQ(list.files.Count(), 0) << error;
            EXPECT_TRUE(list.ignored.empty()) << error;
        }
    }
}

// An entry the program does not take is set aside with a reason and does not make the whole list
// fail. Names must match exactly here, unlike lookups in ClsConfigFiles, which ignore letter case.
TEST(ConfigUpdate, ListReaderTakesOnlyTheFiveDataFilesByTheirExactNames) {
    UpdateList list;
    const std::string body = "<ConfigFiles>" + ListEntry("Lv2Res.dll", kSha, "2.0.60.0") +
                             ListEntry("search.xml", kSha) + ListEntry("Domains.XML", kSha) +
                             ListEntry("Evil.xml", kSha) + "</ConfigFiles>";
    // The empty error goes together with three ignored entries: of the four, only Domains.XML is
    // taken.
    ASSERT_EQ(ConfigUpdate::ReadUpdateList(body, list), "");
    ASSERT_EQ(list.files.Count(), 1);
    EXPECT_EQ(list.files.ItemByIndex(1)->BaseExt, "Domains.XML");
    ASSERT_EQ(list.ignored.size(), 3u);
    // The reasons stand in the order of the list, and the library gets a reason of its own.
    EXPECT_EQ(list.ignored[0], "Lv2Res.dll: templates come with a program update");
    EXPECT_EQ(list.ignored[1], "search.xml: not a data file of this program");
}

TEST(ConfigUpdate, DataFileNeedsItsHashRootAndVersion) {
    const ConfigUpdate::DataFile& search = *ConfigUpdate::FindDataFile("Search.xml");
    EXPECT_EQ(ConfigUpdate::FindDataFile("search.xml"), nullptr);
    const std::string good = DataFileText("SearchObjects", "2007-01-02-1");
    EXPECT_EQ(ConfigUpdate::CheckDataFile(search, good, ConfigUpdate::Sha256Hex(good)), "");
    // The content is good and only the hash differs, so the refusal comes from the hash check.
    EXPECT_NE(ConfigUpdate::CheckDataFile(search, good, kSha).find("SHA-256"), std::string::npos);
    const std::string error_page = "<html><body>Not here</body></html>";
    // The page is given its own correct hash, so it passes the hash check and the refusal has to
    // come from the root element.
    EXPECT_NE(ConfigUpdate::CheckDataFile(search, error_page, ConfigUpdate::Sha256Hex(error_page))
                  .find("not a SearchObjects document"),
              std::string::npos);
    const std::string no_version = "<SearchObjects/>";
    // Hash and root both fit here; what is missing is a version.
    EXPECT_NE(ConfigUpdate::CheckDataFile(search, no_version, ConfigUpdate::Sha256Hex(no_version)),
              "");
    // The well-known SHA-256 test value for "abc"; it also fixes the output as small hex digits.
    EXPECT_EQ(ConfigUpdate::Sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A fresh Ed25519 key: its PEM public key, and the signature of data.
struct TestSigner {
    // Makes the key pair and writes its public half as PEM through a memory BIO. The text pointer
    // leads into the BIO's own buffer, so the string is copied before the BIO is freed.
    TestSigner() : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* text = nullptr;
        const long size = BIO_get_mem_data(bio, &text);
        public_pem.assign(text, static_cast<std::size_t>(size));
        BIO_free(bio);
    }
    // The struct owns the key and frees it here, so an object must not be copied: two would free
    // the same key.
    ~TestSigner() { EVP_PKEY_free(key); }
    std::string Sign(std::string_view data) const {
        // An Ed25519 signature is 64 bytes long, so the buffer has its final size from the start.
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // No digest is named because Ed25519 does its own hashing, and OpenSSL signs with it only
        // in one call over the whole data, not piece by piece.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(ctx);
        return signature;
    }
    EVP_PKEY* key;
    std::string public_pem;
};

// Starts from a signature that passes and then changes one thing at a time: the list by a single
// space, the signing key, the signature's length (63 bytes instead of 64) and the public key text.
TEST(ConfigUpdate, SignatureMustBeTheListsByThePinnedKey) {
    const TestSigner maker;
    const TestSigner other;
    const std::string list = "<ConfigFiles/>";
    EXPECT_EQ(ConfigUpdate::VerifySignature(list, maker.Sign(list), maker.public_pem), "");
    EXPECT_NE(ConfigUpdate::VerifySignature(list + " ", maker.Sign(list), maker.public_pem), "");
    EXPECT_NE(ConfigUpdate::VerifySignature(list, other.Sign(list), maker.public_pem), "");
    EXPECT_NE(ConfigUpdate::VerifySignature(list, maker.Sign(list).substr(1), maker.public_pem),
              "");
    EXPECT_NE(ConfigUpdate::VerifySignature(list, maker.Sign(list), "not a key"), "");
}

TEST(ConfigUpdate, OnlyHttpsAddressesAreUsed) {
    EXPECT_NE(ConfigUpdate::AddressProblem(""), "");
    EXPECT_NE(ConfigUpdate::AddressProblem("http://updates.example/"), "");
    EXPECT_NE(ConfigUpdate::AddressProblem("ftp://updates.example/"), "");
    // Blanks around the address and capitals in the scheme are accepted.
    EXPECT_EQ(ConfigUpdate::AddressProblem(" HTTPS://updates.example/u "), "");
    // The file name is joined with exactly one slash, whether or not the base address ends in one.
    EXPECT_EQ(ConfigUpdate::FileAddress("https://u.example/a", "Search.xml"),
              "https://u.example/a/Search.xml");
    EXPECT_EQ(ConfigUpdate::FileAddress("https://u.example/a/", "Search.xml"),
              "https://u.example/a/Search.xml");
}

}  // namespace

// Certificates made for one test run (nothing is kept in the repository): a test CA, a leaf for
// "localhost" and 127.0.0.1 signed by it, a leaf for another name, an expired leaf, and a
// self-signed certificate for localhost. P-256 keys, PEM files in a temporary folder.
#pragma once

#include <memory>
#include <string>

namespace peers {

struct TestPki {
    std::string dir;
    std::string ca_cert;
    std::string leaf_cert, leaf_key;        // localhost, 127.0.0.1
    std::string other_cert, other_key;      // "other.example"
    std::string expired_cert, expired_key;  // localhost, ended yesterday
    std::string self_cert, self_key;        // localhost, self-signed

    // Null with the reason when OpenSSL could not make them.
    static std::unique_ptr<TestPki> make(std::string& why);
    ~TestPki();
};

}  // namespace peers

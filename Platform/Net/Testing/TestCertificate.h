#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace platform {

// A throw-away self-signed certificate for a test server, valid for the given
// host names and for 127.0.0.1, ::1 and localhost. It is its own authority:
// trusting its PEM (ConnectionOverrides::trustCertificate) lets the client
// verify the server as it would a real one.
class TestCertificate {
public:
    explicit TestCertificate(const std::vector<std::string>& hostNames);
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    const std::string& pem() const { return pem_; }
    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }

private:
    X509* certificate_ = nullptr;
    EVP_PKEY* key_ = nullptr;
    std::string pem_;
};

} // namespace platform

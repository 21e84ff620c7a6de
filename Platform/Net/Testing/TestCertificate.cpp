/*
 * Builds a self-signed P-256 certificate with OpenSSL, in memory only, and keeps the key, the
 * certificate and its PEM text together. The constructor fills in every field, then signs, then
 * exports; a failed step checked by require throws. The object owns both OpenSSL handles until its
 * destructor frees them, so the pointers it hands out are borrowed.
 */
#include "Platform/Net/Testing/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace platform {

namespace {

void require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("Could not make the test certificate: ") + what);
}

void addExtension(X509* certificate, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    require(extension != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace

TestCertificate::TestCertificate(const std::vector<std::string>& hostNames)
{
    key_ = EVP_EC_gen("P-256");
    require(key_ != nullptr, "key");
    certificate_ = X509_new();
    require(certificate_ != nullptr, "certificate");

    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(certificate_, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial positive within eight bytes: a first byte of 0xFF
    // becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate_));
    BN_free(number);
    // Starting an hour back tolerates a small clock difference.
    X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate_), 7L * 24 * 3600);
    X509_set_pubkey(certificate_, key_);

    X509_NAME* name = X509_get_subject_name(certificate_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vondrel test server"), -1, -1, 0);
    X509_set_issuer_name(certificate_, name);

    std::string alternativeNames = "DNS:localhost,IP:127.0.0.1,IP:::1";
    // One host "a.example" appends ",DNS:a.example" to the fixed names.
    for (const auto& host : hostNames)
        alternativeNames += ",DNS:" + host;
    addExtension(certificate_, NID_subject_alt_name, alternativeNames);
    addExtension(certificate_, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate_, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(certificate_, NID_ext_key_usage, "serverAuth");
    // The signature covers all the fields above, so a change made after it would invalidate the
    // certificate.
    require(X509_sign(certificate_, key_, EVP_sha256()) > 0, "signature");

    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, certificate_);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
    const long length = BIO_get_mem_data(out, &data);
    pem_.assign(data, static_cast<size_t>(length));
    BIO_free(out);
}

TestCertificate::~TestCertificate()
{
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

} // namespace platform

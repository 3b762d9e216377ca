// Makes the tests' certificate authorities with OpenSSL at first use: EC P-256 authorities and the server
// certificates they sign. Pairs with test_certificates.h.
#include "tests/support/test_certificates.h"

#include "official_website.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace quorvel_test {

namespace {

// Builds throwaway TLS credentials and leaves them as PEM files that are handed out by path. Each
// public accessor at the end issues one server certificate on its first call; that call makes the
// signing authority if needed, which in turn makes the shared temporary folder. Function-local
// statics hold each stage, so later calls return the same files, and the folder, being finished
// before any authority, is destroyed after them. Authorities carry serial 1 and the certificates
// they sign are numbered from 2.
struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Certificate = std::unique_ptr<X509, Free>;

// Turns a failure into an exception, so that the owning pointers free what was made so far. A
// failed curve call reads "test certificates: curve".
void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

Key make_key() {
    std::unique_ptr<EVP_PKEY_CTX, Free> context(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
    check(context && EVP_PKEY_keygen_init(context.get()) == 1, "key context");
    // Has to come between keygen_init and keygen: without a curve the EC context has no parameters
    // to make a key from.
    check(EVP_PKEY_CTX_set_ec_paramgen_curve_nid(context.get(), NID_X9_62_prime256v1) == 1, "curve");
    EVP_PKEY* key = nullptr;
    check(EVP_PKEY_keygen(context.get(), &key) == 1, "key generation");
    return Key(key);
}

// `value` is in OpenSSL's configuration syntax and is resolved through the context: "hash" digests
// the subject's public key, and "keyid" copies the issuer's subject key identifier. The
// certificate therefore needs its public key, and the issuer its own identifier, before this is
// called.
void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    // Stores a copy, appended because of the -1, so the original still has to be freed here.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A self-signed authority when `issuer` is null, else a server certificate for `names` (subjectAltName).
Certificate make_certificate(EVP_PKEY* key, const std::string& common_name, X509* issuer,
                             EVP_PKEY* issuer_key, long serial, const std::string& names = {}) {
    Certificate certificate(X509_new());
    check(certificate != nullptr, "certificate");
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Valid from an hour ago, which tolerates small clock differences, until 7 * 24 * 3600 =
    // 604800 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    // This points into the certificate, so the entry is added in place and nothing is freed
    // afterwards.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
    // An authority is its own issuer, so its subject must be complete before the issuer name is
    // copied from it.
    X509* signer = issuer ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    if (!issuer) {
        add_extension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        add_extension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        add_extension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
        add_extension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(certificate.get(), signer, NID_subject_alt_name, names.c_str());
        add_extension(certificate.get(), signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers the fields and extensions set above. The
    // result is the signature's size, or zero on failure, hence the test for more than zero.
    check(X509_sign(certificate.get(), issuer ? issuer_key : key, EVP_sha256()) > 0, "signature");
    return certificate;
}

std::unique_ptr<std::FILE, Free> open_for_writing(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, Free> file(std::fopen(path.c_str(), "wb"));
    check(file != nullptr, "cannot write a PEM file");
    return file;
}

// The folder holding every authority of this process; removed when the process exits normally.
class CertificateFolder {
public:
    CertificateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-ca-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so `pattern` holds the real path only
        // after this call.
        check(mkdtemp(pattern.data()) != nullptr, "temporary folder");
        path = pattern;
    }
    ~CertificateFolder() {
        // With an error code, a failed removal is ignored instead of throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

const std::filesystem::path& certificate_folder() {
    static const CertificateFolder folder;
    return folder.path;
}

struct Authority {
    Key key;
    Certificate certificate;
    std::string ca_file;
};

Authority make_authority(const std::string& name) {
    // The certificate starts out null because making it needs the key stored here first.
    Authority result{make_key(), nullptr, (certificate_folder() / (name + "-ca.pem")).string()};
    result.certificate =
        make_certificate(result.key.get(), "Tessaryn " + name + " test authority", nullptr, nullptr, 1);
    // The temporary file handle closes at the end of this statement, which flushes the PEM text
    // before anyone is given the path.
    check(PEM_write_X509(open_for_writing(result.ca_file).get(), result.certificate.get()) == 1, "CA file");
    return result;
}

const Authority& trusted_authority() {
    static const Authority authority = make_authority("trusted");
    return authority;
}

const Authority& untrusted_authority() {
    static const Authority authority = make_authority("untrusted");
    return authority;
}

// Every name the tests connect to.
std::string test_host_names() {
    // The address has an IP entry of its own because clients match a literal address against IP
    // entries, not DNS ones.
    return "DNS:localhost,IP:127.0.0.1,DNS:" + std::string(quorvel_ui::official_website_host);
}

// `serial` is unique among the certificates one authority signs.
TestCertificates issue_server_certificate(const Authority& authority, long serial, const std::string& name,
                                          const std::string& common_name, const std::string& names) {
    const Key server_key = make_key();
    // The authority's private key is used from memory and is not written to disk; only the
    // server's key gets a file.
    const Certificate server = make_certificate(server_key.get(), common_name, authority.certificate.get(),
                                                authority.key.get(), serial, names);
    TestCertificates result;
    result.ca_file = authority.ca_file;
    result.certificate_file = (certificate_folder() / (name + "-server.pem")).string();
    result.key_file = (certificate_folder() / (name + "-server-key.pem")).string();
    check(PEM_write_X509(open_for_writing(result.certificate_file).get(), server.get()) == 1, "server file");
    check(PEM_write_PrivateKey(open_for_writing(result.key_file).get(), server_key.get(), nullptr, nullptr, 0,
                               nullptr, nullptr) == 1,
          "key file");
    return result;
}

} // namespace

const TestCertificates& TestCertificates::trusted() {
    static const TestCertificates instance =
        issue_server_certificate(trusted_authority(), 2, "trusted", "localhost", test_host_names());
    return instance;
}

const TestCertificates& TestCertificates::untrusted() {
    // Same names and common name as the trusted certificate, so the unknown issuer is what sets it
    // apart.
    static const TestCertificates instance =
        issue_server_certificate(untrusted_authority(), 2, "untrusted", "localhost", test_host_names());
    return instance;
}

const TestCertificates& TestCertificates::for_another_host() {
    // Signed by the same authority as trusted(), so the chain verifies and the host name is what a
    // client can object to. The serial is 3 because that authority has used 1 and 2.
    static const TestCertificates instance =
        issue_server_certificate(trusted_authority(), 3, "another-host", "another-host.example",
                                 "DNS:another-host.example");
    return instance;
}

} // namespace quorvel_test

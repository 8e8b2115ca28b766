/*
 * Wraps OpenSSL 3 so the tests can compute reference digests, AES-CBC results and RC4 results. The
 * constructor creates a library context of its own, loads providers into it and fetches each
 * algorithm once, throwing when any algorithm other than RC4 is missing. Hash, AesCbc and Rc4 then
 * reuse two long-lived contexts, one for digests and one for ciphers, and initialise them again on
 * every call. Every failing OpenSSL call becomes a std::runtime_error through Check. Because calls
 * mutate those shared contexts, one object must not be used by two threads at once.
 */
#pragma once

// OpenSSL's digests and ciphers as the yardstick for ours, in the tests and the benchmarks only:
// the engine itself never links OpenSSL. A private library context holds the default provider
// and, for RC4, the legacy one, without changing what the rest of the process sees.

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pdf::test {

class OpenSslReference {
  public:
    enum class Digest { kMD5, kSHA1, kSHA256, kSHA384, kSHA512 };

    // Members initialise in declaration order, so context_ exists before the providers and fetches
    // that use it; a failed load or fetch leaves a null pointer for the check below.
    OpenSslReference()
        : context_(OSSL_LIB_CTX_new()),
          defaultProvider_(OSSL_PROVIDER_load(context_.get(), "default")),
          legacyProvider_(OSSL_PROVIDER_load(context_.get(), "legacy")),
          md5_(EVP_MD_fetch(context_.get(), "MD5", nullptr)),
          sha1_(EVP_MD_fetch(context_.get(), "SHA1", nullptr)),
          sha256_(EVP_MD_fetch(context_.get(), "SHA2-256", nullptr)),
          sha384_(EVP_MD_fetch(context_.get(), "SHA2-384", nullptr)),
          sha512_(EVP_MD_fetch(context_.get(), "SHA2-512", nullptr)),
          aes128_(EVP_CIPHER_fetch(context_.get(), "AES-128-CBC", nullptr)),
          aes192_(EVP_CIPHER_fetch(context_.get(), "AES-192-CBC", nullptr)),
          aes256_(EVP_CIPHER_fetch(context_.get(), "AES-256-CBC", nullptr)),
          rc4_(legacyProvider_ ? EVP_CIPHER_fetch(context_.get(), "RC4", nullptr) : nullptr),
          mdContext_(EVP_MD_CTX_new()),
          cipherContext_(EVP_CIPHER_CTX_new()) {
        // RC4 and the legacy provider are left out of this check, so a system without them still
        // gets the other algorithms; HasRc4 reports which case applies.
        if (!defaultProvider_ || !md5_ || !sha1_ || !sha256_ || !sha384_ || !sha512_ || !aes128_ ||
            !aes192_ || !aes256_ || !mdContext_ || !cipherContext_) {
            throw std::runtime_error("OpenSSL reference: the default provider's algorithms are missing");
        }
    }

    // RC4 lives in OpenSSL 3's legacy provider, which a system may leave out.
    bool HasRc4() const { return rc4_ != nullptr; }

    void Hash(Digest digest, std::string_view data, std::string& out) {
        // Any value other than the first four selects SHA-512.
        const EVP_MD* md = digest == Digest::kMD5      ? md5_.get()
                           : digest == Digest::kSHA1   ? sha1_.get()
                           : digest == Digest::kSHA256 ? sha256_.get()
                           : digest == Digest::kSHA384 ? sha384_.get()
                                                       : sha512_.get();
        // EVP_MAX_MD_SIZE holds the largest digest; size receives the actual length, 16 for MD5 or
        // 48 for SHA-384.
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        // The && chain stops at the first failing call and Check throws, so out is written only
        // after a complete digest.
        Check(EVP_DigestInit_ex2(mdContext_.get(), md, nullptr) == 1 &&
              EVP_DigestUpdate(mdContext_.get(), data.data(), data.size()) == 1 &&
              EVP_DigestFinal_ex(mdContext_.get(), value, &size) == 1);
        out.assign(reinterpret_cast<const char*>(value), size);
    }

    // AES-CBC with the key's length selecting the variant; with pkcsPadding the PKCS#5 padding
    // is added on encryption and checked and removed on decryption.
    void AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view data,
                std::string& out, bool pkcsPadding = false) {
        // A key of 16, 24 or 32 bytes picks AES-128, AES-192 or AES-256; any other length leaves
        // cipher null, and Check throws before OpenSSL is called.
        const EVP_CIPHER* cipher = key.size() == 16   ? aes128_.get()
                                   : key.size() == 24 ? aes192_.get()
                                   : key.size() == 32 ? aes256_.get()
                                                      : nullptr;
        Check(cipher != nullptr && iv.size() == 16);
        Check(EVP_CipherInit_ex2(cipherContext_.get(), cipher, Bytes(key), Bytes(iv), encrypt ? 1 : 0,
                                 nullptr) == 1);
        // With padding off, data must be a whole number of 16-byte blocks, otherwise
        // EVP_CipherFinal_ex fails and Check throws.
        EVP_CIPHER_CTX_set_padding(cipherContext_.get(), pkcsPadding ? 1 : 0);
        // The slack of 16 leaves room for the full padding block that encryption with padding may
        // append.
        Run(data, out, 16);
    }

    void Rc4(std::string_view key, std::string_view data, std::string& out) {
        // An empty key is refused here, whereas RC4Crypt returns an empty result for it.
        Check(HasRc4() && !key.empty());
        // RC4 keys vary in length. The cipher is therefore set first without a key, then the key
        // length is set to the key's size, and only then is the key loaded; loading it in the
        // first call would use the cipher's default length.
        Check(EVP_CipherInit_ex2(cipherContext_.get(), rc4_.get(), nullptr, nullptr, 1, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_key_length(cipherContext_.get(), static_cast<int>(key.size())) == 1 &&
              EVP_CipherInit_ex2(cipherContext_.get(), nullptr, Bytes(key), nullptr, 1, nullptr) == 1);
        // A stream cipher adds no bytes, so no slack is needed.
        Run(data, out, 0);
    }

  private:
    // One deleter type with an overload for each OpenSSL type, so each Owned<T> calls the matching
    // free or unload function.
    struct Free {
        void operator()(OSSL_LIB_CTX* p) const { OSSL_LIB_CTX_free(p); }
        void operator()(OSSL_PROVIDER* p) const { OSSL_PROVIDER_unload(p); }
        void operator()(EVP_MD* p) const { EVP_MD_free(p); }
        void operator()(EVP_CIPHER* p) const { EVP_CIPHER_free(p); }
        void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
        void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
    };
    template <typename T>
    using Owned = std::unique_ptr<T, Free>;

    static const unsigned char* Bytes(std::string_view text) {
        return reinterpret_cast<const unsigned char*>(text.data());
    }

    static void Check(bool ok) {
        if (!ok) {
            throw std::runtime_error("OpenSSL reference: a call failed");
        }
    }

    // out is first sized for the largest possible result, then shrunk to what Update and Final
    // wrote; when decrypting with padding, Final strips it, so the result is shorter than data.
    void Run(std::string_view data, std::string& out, std::size_t slack) {
        out.resize(data.size() + slack);
        auto* bytes = reinterpret_cast<unsigned char*>(out.data());
        int written = 0, last = 0;
        Check(EVP_CipherUpdate(cipherContext_.get(), bytes, &written, Bytes(data),
                               static_cast<int>(data.size())) == 1 &&
              EVP_CipherFinal_ex(cipherContext_.get(), bytes + written, &last) == 1);
        out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
    }

    // Members in order of construction; destruction runs backwards, the context last.
    Owned<OSSL_LIB_CTX> context_;
    Owned<OSSL_PROVIDER> defaultProvider_;
    // Null when the legacy provider cannot be loaded; unique_ptr never calls the deleter on null.
    Owned<OSSL_PROVIDER> legacyProvider_;
    Owned<EVP_MD> md5_, sha1_, sha256_, sha384_, sha512_;
    Owned<EVP_CIPHER> aes128_, aes192_, aes256_, rc4_;
    Owned<EVP_MD_CTX> mdContext_;
    Owned<EVP_CIPHER_CTX> cipherContext_;
};

}  // namespace pdf::test

#include "library/Sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <new>

namespace {

constexpr qsizetype kDigestSize = 32;

// Fetched once: an implicit fetch on every digest takes a lock that threads hashing at once
// would queue on. The library is kept to the end of the process: cleaning it up at exit, before
// the thread pools' threads end, would leave their per-thread state behind unfreed.
const EVP_MD* sha256Method() {
    static EVP_MD* const method = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        return EVP_MD_fetch(nullptr, "SHA256", nullptr);
    }();
    if (!method)
        throw std::bad_alloc();
    return method;
}

void check(int succeeded) {
    // OpenSSL fails a digest only when it cannot allocate.
    if (succeeded != 1)
        throw std::bad_alloc();
}

} // namespace

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() {
    const EVP_MD* method = sha256Method(); // first, as it sets the library up
    m_context.reset(EVP_MD_CTX_new());
    if (!m_context)
        throw std::bad_alloc();
    check(EVP_DigestInit_ex(m_context.get(), method, nullptr));
}

Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView bytes) {
    check(EVP_DigestUpdate(m_context.get(), bytes.data(), size_t(bytes.size())));
}

QByteArray Sha256::result() {
    QByteArray digest(kDigestSize, Qt::Uninitialized);
    check(EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char*>(digest.data()),
                             nullptr));
    return digest;
}

QString Sha256::hexDigest(QByteArrayView bytes) {
    std::array<unsigned char, kDigestSize> digest;
    check(EVP_Digest(bytes.data(), size_t(bytes.size()), digest.data(), nullptr, sha256Method(),
                     nullptr));
    constexpr char16_t kHexDigits[] = u"0123456789abcdef";
    QString hex(2 * kDigestSize, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(hex.data());
    for (const unsigned char byte : digest) {
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 0xF];
    }
    return hex;
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct evp_md_ctx_st;

// SHA-256 through OpenSSL's libcrypto rather than QCryptographicHash, whose plain C code in
// Qt 6.4 costs more than reading a skill document: libcrypto uses the CPU's SHA instructions.
class Sha256 final {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The 32 bytes of the digest of everything added; the hash is finished afterwards.
    QByteArray result();

    // The lower-case hexadecimal digest of the bytes.
    static QString hexDigest(QByteArrayView bytes);

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_context;
};

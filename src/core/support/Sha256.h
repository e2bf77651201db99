#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <memory>

namespace core {

// SHA-256 computed as the bytes come, with OpenSSL's implementation: it uses
// the processor's SHA instructions, several times faster than a portable
// one, so that checking a file costs little beside fetching it.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    // The 32 bytes of the digest of everything added; the hash starts anew.
    QByteArray finish();

    // The digest of what device holds from its position on; throws Error
    // naming name when the device fails.
    static QByteArray ofDevice(QIODevice& device, const QString& name);
    static QByteArray ofFile(const QString& path);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace core

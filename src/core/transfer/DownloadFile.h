#pragma once

#include "core/transfer/ExpectedContent.h"

#include <QFileDevice>
#include <QString>
#include <memory>

namespace core {

class ContentCheck;

// The file a transfer writes while the body arrives: it takes the target's
// name only once the body is whole, so the target never holds a partial file.
// Held to what a signed publication lists, it hashes its bytes as they are
// written and takes the target's name only when size and digest match; a
// file that differs is discarded.
class DownloadFile {
public:
    DownloadFile();
    virtual ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    virtual QFileDevice& device() = 0;
    virtual const QString& target() const = 0;
    // Verifies the file (see verify()), then gives it the target's name,
    // replacing what is there in one step. Raises a core::Error when it
    // cannot.
    virtual void commit() = 0;

    // From now on the bytes written through write() are hashed, and the file
    // must have expected's size and SHA-256.
    void expect(const ExpectedContent& expected);
    // Writes bytes at the device's position, hashing them when the file is
    // expected to be something. False when not all were written.
    bool write(const char* data, qint64 bytes);
    // Raises a core::Error naming the file, and discards it, when it is not
    // what it is expected to be; nothing without an expectation.
    void verify();

protected:
    // Removes the file, and anything that would let a later transfer take it
    // up.
    virtual void discard() = 0;

private:
    std::unique_ptr<ContentCheck> m_check;
    bool m_verified = false;
};

} // namespace core

#pragma once

#include "core/support/Sha256.h"
#include "core/transfer/ExpectedContent.h"

#include <QByteArrayView>
#include <QString>

class QFileDevice;

namespace core {

// Holds a download's file to what a signed publication lists for it. The
// bytes are hashed as they are written, so that checking the file costs no
// second read of it; bytes the file held before they came (a part taken up
// again) are read once, when the first byte after them is written, and a
// write before what was hashed (the file begun again) starts the hash anew.
class ContentCheck {
public:
    explicit ContentCheck(ExpectedContent expected)
        : m_expected(std::move(expected)) {}

    // bytes were written to file at byte at. It runs within libcurl, so it
    // does not throw: a file it could not read fails the check.
    void written(const QFileDevice& file, qint64 at, QByteArrayView bytes);
    // Why the file (name as the failure names it) is not the one the
    // publication lists, or an empty text when it is.
    QString mismatch(const QFileDevice& file, const QString& name);

private:
    void restart();
    bool catchUp(const QFileDevice& file, qint64 to);

    ExpectedContent m_expected;
    Sha256 m_hash;
    // The bytes from the file's start that the hash holds.
    qint64 m_hashed = 0;
    // The error of a read that failed, 0 when none did.
    int m_readError = 0;
};

// The text for a file that is not the one the signed publication lists: by
// its size, or, of the same size, by its SHA-256.
QString contentMismatch(const QString& name, qint64 size, const ExpectedContent& expected);

} // namespace core

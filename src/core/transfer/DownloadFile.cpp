/*
 * Sends every write through an optional ContentCheck set by expect(). m_verified records a passed
 * check and any later write clears it, so verify() checks again only after new bytes. A file that
 * fails is discarded before the error is raised.
 */
#include "core/transfer/DownloadFile.h"

#include "core/support/Error.h"
#include "core/transfer/ContentCheck.h"

#include <QFileInfo>

namespace core {

DownloadFile::DownloadFile() = default;
DownloadFile::~DownloadFile() = default;

void DownloadFile::expect(const ExpectedContent& expected) {
    m_check = std::make_unique<ContentCheck>(expected);
    m_verified = false;
}

bool DownloadFile::write(const char* data, qint64 bytes) {
    QFileDevice& file = device();
    const qint64 at = file.pos();
    if (file.write(data, bytes) != bytes)
        return false;
    if (m_check) {
        m_check->written(file, at, QByteArrayView(data, bytes));
        m_verified = false;
    }
    return true;
}

void DownloadFile::verify() {
    if (!m_check || m_verified)
        return;
    const QString mismatch = m_check->mismatch(device(), QFileInfo(target()).fileName());
    if (!mismatch.isEmpty()) {
        discard();
        throw Error(mismatch);
    }
    m_verified = true;
}

} // namespace core

/*
 * Forwards QIODevice writes to DownloadFile::write. A full write reports its size; a failed one
 * reports -1, with the file's write-failure text as the error string.
 */
#include "core/transfer/DownloadFileDevice.h"

#include "core/transfer/DownloadFile.h"
#include "core/transfer/TransferFailure.h"

namespace core {

DownloadFileDevice::DownloadFileDevice(DownloadFile& file)
    : m_file(file) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DownloadFileDevice::writeData(const char* data, qint64 size) {
    if (m_file.write(data, size))
        return size;
    setErrorString(fileWriteFailure(m_file.target(), m_file.device()));
    return -1;
}

} // namespace core

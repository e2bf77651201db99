#pragma once

#include <QIODevice>

namespace core {

class DownloadFile;

// A write-only device over a download's file, for code that writes to a
// QIODevice (a stored archive copied out of the repository): its writes go
// through DownloadFile::write, so the bytes are hashed as they go, as a
// transfer's are, when the file is held to a publication. Open from the
// start; the file is committed by its owner.
class DownloadFileDevice : public QIODevice {
public:
    explicit DownloadFileDevice(DownloadFile& file);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    DownloadFile& m_file;
};

} // namespace core

#pragma once

#include "core/transfer/DownloadFile.h"

#include <QFile>
#include <QString>

namespace core {

// A download's file while it arrives: written beside its target under a
// temporary name (target + ".XXXXXXXX.part"), it takes the target's name only
// once complete and is removed otherwise, so the target never holds a partial
// file. The file is marked in use while it lives; the part files of the same
// target that no live process has marked, left by a transfer that was killed,
// are removed before a new one is created. Writes go straight to the system,
// and the file is not forced to disk before the rename: a download can be
// fetched again.
class PartFile : public DownloadFile {
public:
    // Raises a core::Error when the file cannot be created.
    explicit PartFile(const QString& target);
    ~PartFile() override;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Removes the part files of target that no live process has marked.
    static void removeAbandoned(const QString& target);

    QFileDevice& device() override { return m_file; }
    const QString& target() const override { return m_target; }
    void commit() override;

protected:
    void discard() override;

private:
    QString m_target;
    QFile m_file;
    bool m_committed = false;
};

} // namespace core

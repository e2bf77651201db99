#pragma once

#include "core/transfer/FileFetcher.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace core {

class UpdateWork;

// One start of the download accelerator for one file of the work, awaited
// for a time that grows with the size the catalogue publishes for the file.
// Our accelerator takes the proxy password, the file's limit and where to
// tell the bytes it received from its environment, and ends with this
// process; the family's Windows one only knows its command line.
class AcceleratorLaunch {
public:
    explicit AcceleratorLaunch(const UpdateWork& work)
        : m_work(work) {}

    // Nothing when the file arrived; otherwise why not, in the
    // accelerator's own words when it gave them. Adds to received the bytes
    // that came over the link.
    std::optional<QString> run(const FileRequest& request, qint64& received) const;

    // The seven values the accelerator takes: address, destination folder,
    // file name and the four proxy fields as typed, but for a password
    // handed over apart, which is left blank.
    QStringList arguments(const QString& remoteName, const QString& destination,
                          bool passwordApart) const;

private:
    const UpdateWork& m_work;
};

} // namespace core

#pragma once

#include <QFileDevice>
#include <QString>

namespace core {

// The file a transfer writes while the body arrives: it takes the target's
// name only once the body is whole, so the target never holds a partial file.
class DownloadFile {
public:
    virtual ~DownloadFile() = default;

    virtual QFileDevice& device() = 0;
    virtual const QString& target() const = 0;
    // Gives the file the target's name, replacing what is there in one step.
    // Raises a core::Error when it cannot.
    virtual void commit() = 0;
};

} // namespace core

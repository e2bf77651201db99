#pragma once

#include "core/transfer/FileFetcher.h"

#include <QString>
#include <optional>

namespace core {

class UpdateWork;

// The download server as the source of a module's archive, by the route
// the run chose: the archive arrives in the executables folder under its
// remote name, no larger than its module may unpack into.
class InternetModuleSource {
public:
    explicit InternetModuleSource(UpdateWork& work)
        : m_work(work) {}

    // Why the archive did not arrive, or nothing.
    std::optional<QString> fetch(FetchRoute route, const QString& caption, const QString& remote);

    // What came over the link, whatever became of it: not what a part kept
    // from an earlier transfer, but what replaced a part thrown away.
    qint64 bytes() const { return m_bytes; }

private:
    FileRequest request(const QString& caption, const QString& remote);

    UpdateWork& m_work;
    qint64 m_bytes = 0;
};

} // namespace core

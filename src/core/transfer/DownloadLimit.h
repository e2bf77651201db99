#pragma once

#include <QString>
#include <limits>

namespace core {

// How large a fetched file may grow: no larger than its caller allows (the
// catalogue's limit, or a module's from its published size) nor than the
// disk it goes to can take, its free space less the margin the program
// keeps. A transfer measures the room once the body's place is known, refuses
// a body whose announced length would pass the limit before keeping any of
// it, and stops one without a length as it reaches the limit; either way
// the file is given up, not kept to go on from.
class DownloadLimit {
public:
    static constexpr qint64 kNone = std::numeric_limits<qint64>::max();

    DownloadLimit() = default;
    explicit DownloadLimit(qint64 maxBytes)
        : m_maxBytes(maxBytes) {}

    qint64 maxBytes() const { return m_maxBytes; }

    // Measures the room for the file target, of which onDisk bytes already
    // lie on its disk (a part taken up again): from then on the file may
    // hold no more than end() bytes.
    void measure(const QString& target, qint64 onDisk);
    qint64 end() const { return m_end; }

    // Why the file may not hold length bytes: the length the server
    // announced, before anything was kept, or the bytes as they arrived.
    QString refusal(qint64 length, bool announced) const;

private:
    qint64 m_maxBytes = kNone;
    qint64 m_end = kNone;
    QString m_target;
    qint64 m_onDisk = 0;
    // Whether the disk's room sets the end, and its free space then.
    bool m_byDisk = false;
    qint64 m_free = 0;
};

} // namespace core

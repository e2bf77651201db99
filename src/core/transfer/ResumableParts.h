#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>

namespace core {

// How long a resumable part waits for a transfer to take it up again.
inline constexpr std::chrono::hours kStalePartAge{72};

// Removes from the parts folder of folder (see ResumablePart) what no
// transfer will take up: parts and notes that did not change for maxAge,
// those of a target whose name (in any letter case) is not in
// currentTargets, parts without a note and notes without a part. A part that
// a live transfer holds stays, with its note; nothing is removed that is not
// a plain file of this user, nor anything in a parts folder that cannot be
// trusted. Returns the names removed.
QStringList removeStaleParts(const QString& folder, const QSet<QString>& currentTargets,
                             std::chrono::hours maxAge = kStalePartAge);

// The bytes of target that its part holds by its note, which the next
// transfer of the same file does not fetch again; 0 when it has no part that
// can be taken up.
qint64 resumableBytesHeld(const QString& target);

} // namespace core

/*
 * Maps an archive member name to a path inside the target folder, or to nullopt when the name
 * would leave that folder.
 */
#include "core/archive/MemberPaths.h"

#include <QStringList>

namespace core {

std::optional<QString> memberRelativePath(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    // The leading "/" is tested on the unsplit path because the split drops it. For example,
    // "a\..\b" has a ".." part and is refused, while ".\x//y" gives "x/y".
    if (path.startsWith(QLatin1Char('/')) || drive || parts.contains(QStringLiteral("..")))
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

} // namespace core

/*
 * Turns archive member names and link targets into slash-separated paths and judges whether they
 * stay inside the extraction folder.
 */
#include "core/install/MemberPaths.h"

#include <QStringList>

namespace core {
namespace {

QString withSlashes(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool isAbsolute(const QString& path) {
    // A drive is a letter followed by a colon, so "C:x" counts as absolute even without a
    // separator after it.
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
    return path.startsWith(QLatin1Char('/')) || drive;
}

QStringList meaningfulParts(const QString& path) {
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

} // namespace

std::optional<QString> memberRelativePath(const QString& name) {
    const QString path = withSlashes(name);
    const QStringList parts = meaningfulParts(path);
    // For example, "a\.\b" becomes "a/b", while "a/../b" and "/a" give nullopt.
    if (isAbsolute(path) || parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

bool linkStaysInside(const QString& memberPath, const QString& linkTarget) {
    const QString target = withSlashes(linkTarget);
    if (target.isEmpty() || isAbsolute(target))
        return false;
    // A ".." after a named part could climb out through another link, so
    // only leading ones are allowed; they climb from the link's own folder.
    qsizetype depth = meaningfulParts(memberPath).size() - 1;
    bool named = false;
    for (const QString& part : meaningfulParts(target)) {
        if (part != QLatin1String("..")) {
            named = true;
        } else if (named || --depth < 0) {
            return false;
        }
    }
    return true;
}

} // namespace core

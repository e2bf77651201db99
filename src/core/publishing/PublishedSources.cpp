/*
 * Turns the list of module files a publication was made from into text and back. parse accepts
 * only what text() writes: at most kMaxSize bytes, ending in CR LF, the header line first and then
 * one MODULO line per source. Any other line makes the whole text rejected. find returns the first
 * source with the given name, found by a linear scan.
 */
#include "core/publishing/PublishedSources.h"

#include "platform/AnsiCodePage.h"

#include <QRegularExpression>
#include <QStringList>

namespace core::publishing {

namespace {

const QByteArray kHeader = "ORIGENS-PUBLICACAO 1";

}

std::optional<PublishedSources> PublishedSources::parse(const QByteArray& text) {
    // Text without a final CR LF is refused, and so is empty text; chopping those two bytes leaves
    // split with no empty last line.
    if (text.size() > kMaxSize || !text.endsWith("\r\n"))
        return std::nullopt;
    QStringList lines = platform::fromAnsi(text.chopped(2)).split(QStringLiteral("\r\n"));
    if (lines.takeFirst() != QLatin1String(kHeader))
        return std::nullopt;
    static const QRegularExpression line(
        QStringLiteral("^MODULO (\\d{1,18}) ([0-9a-f]{64}) (-?\\d{1,18}) ([^\\r\\n]+)$"));
    // A text holding only the header line gives an empty list, which is what text() writes when
    // there are no sources.
    PublishedSources result;
    for (const QString& entry : lines) {
        const auto match = line.match(entry);
        if (!match.hasMatch())
            return std::nullopt;
        result.sources.append(
            {match.captured(4),
             {match.captured(1).toLongLong(), QByteArray::fromHex(match.captured(2).toLatin1())},
             match.captured(3).toLongLong()});
    }
    return result;
}

QByteArray PublishedSources::text() const {
    QByteArray text = kHeader + "\r\n";
    for (const Source& source : sources)
        text += "MODULO " + QByteArray::number(source.digest.size) + ' ' +
                source.digest.sha256.toHex() + ' ' + QByteArray::number(source.modifiedMs) + ' ' +
                platform::toAnsi(source.name) + "\r\n";
    return text;
}

const PublishedSources::Source* PublishedSources::find(const QString& name) const {
    for (const Source& source : sources) {
        if (source.name == name)
            return &source;
    }
    return nullptr;
}

} // namespace core::publishing

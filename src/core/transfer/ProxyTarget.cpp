/*
 * Turns proxy settings into a host and port. displayName strips a scheme and credentials for
 * display, and hostName extracts the host through QUrl. proxyPort validates the port text, and
 * proxyTarget yields nothing when no server is set.
 */
#include "core/transfer/ProxyTarget.h"

#include "core/support/Error.h"
#include "core/support/TextConversion.h"

#include <QUrl>

namespace core {

QString ProxyTarget::displayName() const {
    QString name = host.trimmed();
    const qsizetype scheme = name.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        name.remove(0, scheme + 3);
    // lastIndexOf, so credentials that themselves contain '@' are dropped whole.
    const qsizetype credentials = name.lastIndexOf(QLatin1Char('@'));
    if (credentials >= 0)
        name.remove(0, credentials + 1);
    return name + QLatin1Char(':') + QString::number(port);
}

QString ProxyTarget::hostName() const {
    const QString typed = host.trimmed();
    const QString name = QUrl::fromUserInput(typed).host();
    // When QUrl finds no host in the text, the trimmed text is returned as typed.
    return name.isEmpty() ? typed : name;
}

int proxyPort(const QString& text) {
    // A blank port falls back to 80.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 80;
    const QString invalid = QStringLiteral("A porta do servidor proxy (%1) não é válida: informe "
                                           "um número de 1 a 65535")
                                .arg(trimmed);
    int port = 0;
    // A text that is not a number is raised again as a ConversionError with the port message; a
    // number outside 1 to 65535 raises a plain Error.
    try {
        port = toInteger(trimmed);
    } catch (const ConversionError&) {
        throw ConversionError(invalid);
    }
    if (port < 1 || port > 65535)
        throw Error(invalid);
    return port;
}

std::optional<ProxyTarget> proxyTarget(const ProxySettings& proxy) {
    if (proxy.server.trimmed().isEmpty())
        return std::nullopt;
    // The server is kept untrimmed; displayName and hostName trim it.
    return ProxyTarget{proxy.server, proxyPort(proxy.port)};
}

} // namespace core

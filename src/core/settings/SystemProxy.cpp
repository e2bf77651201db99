/*
 * Reads the current user's Internet Settings key through the registry store. When ProxyEnable is
 * set, it splits ProxyServer into a server and a port.
 */
#include "core/settings/SystemProxy.h"

#include "core/support/Error.h"
#include "platform/RegistryStore.h"

namespace core {

std::optional<ProxyAddress> systemProxy(const platform::RegistryStore& registry) {
    using platform::RegistryHive;
    const QString key =
        QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\");
    if (!registry.keyExists(RegistryHive::CurrentUser, key))
        return std::nullopt;

    const auto enable =
        registry.value(RegistryHive::CurrentUser, key, QStringLiteral("ProxyEnable"));
    if (!enable)
        throw Error(QStringLiteral("Falha ao obter dados de 'ProxyEnable'"));
    // A value stored as anything other than a 64-bit integer is refused, even when it holds a
    // number.
    if (enable->typeId() != QMetaType::LongLong)
        throw Error(QStringLiteral("Tipo de dado inválido para 'ProxyEnable'"));
    if (enable->toLongLong() == 0)
        return std::nullopt;

    // A missing ProxyServer becomes empty text, which has no colon and so gives nullopt.
    const QString server =
        registry.value(RegistryHive::CurrentUser, key, QStringLiteral("ProxyServer"))
            .value_or(QVariant())
            .toString();
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    // "proxy:8080" gives server "proxy" and port "8080"; the port keeps at most 1000 characters.
    return ProxyAddress{server.left(colon), server.mid(colon + 1, 1000)};
}

} // namespace core

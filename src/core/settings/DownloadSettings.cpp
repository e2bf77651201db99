/*
 * Reads and writes section LOCAL of downloadftp.ini in the given program folder. load reads each
 * key with its default. For a typed key, a failed conversion is recorded in unreadKeys and
 * problems instead of ending the load. entries gives the keys and texts a close writes. save
 * compares them with the shown settings' entries, so unread keys stay as the file holds them.
 * ESTADO has its own read and write.
 */
#include "core/settings/DownloadSettings.h"

#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"
#include "core/support/Error.h"
#include "core/support/TextConversion.h"

namespace core {
namespace {

const QString kSection = QStringLiteral("LOCAL");

QString bit(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QStringList DownloadSettings::savedKeys() {
    QStringList keys;
    // A default-constructed object supplies the list, so it always has the keys and order that
    // entries writes.
    for (const auto& entry : DownloadSettings().entries())
        keys << entry.first;
    return keys;
}

DownloadSettings DownloadSettings::load(const QString& programFolder,
                                        const InstallationPaths& paths) {
    const QString path = programFolder + QLatin1String(kFileName);
    DownloadSettings settings;
    const IniFile ini(path);
    const auto read = [&ini](const char* key, const QString& fallback = {}) {
        return ini.readString(kSection, QLatin1String(key), fallback);
    };
    // A text that does not read as its type leaves the key at its default.
    const auto convert = [&settings, &path](const char* key, auto conversion) {
        try {
            conversion();
        } catch (const ConversionError& error) {
            settings.unreadKeys << QLatin1String(key);
            settings.problems << QStringLiteral("%1, [%2] %3: %4")
                                     .arg(path, kSection, QLatin1String(key), error.message());
        }
    };

    settings.caminho = read("CAMINHO", programFolder);
    convert("TIPO", [&] { settings.tipo = toInteger(read("TIPO", QStringLiteral("0"))); });
    // The default is computed on every show, also when the key exists.
    settings.definicao = read("DEFINICAO", paths.CaminhoSistema(QStringLiteral("TD")));
    settings.estado = read("ESTADO");
    convert("PASSIVE_FTP",
            [&] { settings.passive = toBoolean(read("PASSIVE_FTP", QStringLiteral("0"))); });
    // Unlike PASSIVE_FTP, these two keys are compared with "1" exactly, so any other text, "-1"
    // included, reads as false and records no problem.
    settings.acelerador = read("ACELERADOR", QStringLiteral("1")) == QLatin1String("1");
    settings.descompactaInstaladores =
        read("DESCOMPACTA_INSTALADORES", QStringLiteral("0")) == QLatin1String("1");
    convert("SERVIDOR_FTP_1", [&] {
        const QString server = read("SERVIDOR_FTP_1");
        // A blank SERVIDOR_FTP_1 reads as 0, the primary server, and is not counted as unread.
        settings.servidor = server.trimmed().isEmpty() ? 0 : toInteger(server);
    });
    return settings;
}

QList<std::pair<QString, QString>> DownloadSettings::entries() const {
    return {{QStringLiteral("TIPO"), QString::number(tipo)},
            {QStringLiteral("CAMINHO"), caminho},
            {QStringLiteral("DEFINICAO"), definicao},
            {QStringLiteral("ACELERADOR"), bit(acelerador)},
            {QStringLiteral("SERVIDOR_FTP_1"), QString::number(servidor)},
            {QStringLiteral("PASSIVE_FTP"), passive ? QStringLiteral("-1") : QStringLiteral("0")},
            {QStringLiteral("DESCOMPACTA_INSTALADORES"), bit(descompactaInstaladores)}};
}

void DownloadSettings::save(const QString& programFolder, const DownloadSettings& shown) const {
    const auto current = entries();
    const auto before = shown.entries();
    QList<std::pair<QString, QString>> written;
    for (qsizetype i = 0; i < current.size(); ++i) {
        // Both lists hold the same keys in the same order, so index i pairs a key with its shown
        // value. For example, TIPO unread at show and still 0 is skipped, but TIPO changed to 2 is
        // written.
        if (!shown.unreadKeys.contains(current[i].first) || current[i] != before[i])
            written << current[i];
    }
    if (!written.isEmpty())
        IniFile(programFolder + QLatin1String(kFileName)).writeStrings(kSection, written);
}

QString DownloadSettings::loadEstado(const QString& programFolder) {
    return IniFile(programFolder + QLatin1String(kFileName))
        .readString(kSection, QStringLiteral("ESTADO"));
}

void DownloadSettings::saveEstado(const QString& programFolder, const QString& estado) {
    IniFile(programFolder + QLatin1String(kFileName))
        .writeString(kSection, QStringLiteral("ESTADO"), estado);
}

} // namespace core

/*
 * Reads and writes the LOCAL section of the download settings INI file in the program folder. load
 * builds every field from one key with a fallback, and some fallbacks come from the program folder
 * or the installation paths. save writes every field except the state filter, in a fixed order.
 * saveEstado writes that one key by itself. Flags are written as 1/0, except the passive flag,
 * which is written as -1/0.
 */
#include "core/shell/DownloadSettings.h"

#include "core/repository/InstallationPaths.h"
#include "core/shell/IniFile.h"
#include "core/support/TextConversion.h"

namespace core {
namespace {

const QString kSection = QStringLiteral("LOCAL");

// This is the written form of ACELERADOR and DESCOMPACTA_INSTALADORES. load reads them back by
// exact comparison with "1", so any other text reads as false.
QString bit(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

DownloadSettings DownloadSettings::load(const QString& programFolder,
                                        const InstallationPaths& paths) {
    const IniFile ini(programFolder + QLatin1String(kFileName));
    const auto read = [&ini](const char* key, const QString& fallback = {}) {
        return ini.readString(kSection, QLatin1String(key), fallback);
    };

    DownloadSettings settings;
    // When CAMINHO is absent, the executables folder for "Outros" falls back to the program folder
    // itself.
    settings.caminho = read("CAMINHO", programFolder);
    settings.tipo = toInteger(read("TIPO", QStringLiteral("0")));
    // The default is computed on every show, also when the key exists.
    settings.definicao = read("DEFINICAO", paths.CaminhoSistema(QStringLiteral("TD")));
    settings.estado = read("ESTADO");
    settings.passive = toBoolean(read("PASSIVE_FTP", QStringLiteral("0")));
    // This is an exact match with "1", so " 1" or "true" read as false. PASSIVE_FTP is different
    // because it goes through toBoolean.
    settings.acelerador = read("ACELERADOR", QStringLiteral("1")) == QLatin1String("1");
    settings.descompactaInstaladores =
        read("DESCOMPACTA_INSTALADORES", QStringLiteral("0")) == QLatin1String("1");
    const QString server = read("SERVIDOR_FTP_1");
    // A blank or absent key gives server 0 without calling toInteger; any other text goes through
    // toInteger.
    settings.servidor = server.trimmed().isEmpty() ? 0 : toInteger(server);
    return settings;
}

void DownloadSettings::save(const QString& programFolder) const {
    IniFile ini(programFolder + QLatin1String(kFileName));
    ini.writeString(kSection, QStringLiteral("TIPO"), QString::number(tipo));
    ini.writeString(kSection, QStringLiteral("CAMINHO"), caminho);
    ini.writeString(kSection, QStringLiteral("DEFINICAO"), definicao);
    ini.writeString(kSection, QStringLiteral("ACELERADOR"), bit(acelerador));
    ini.writeString(kSection, QStringLiteral("SERVIDOR_FTP_1"), QString::number(servidor));
    // Passive is written as -1 for true, which differs from the other flags, and load reads it
    // back through toBoolean.
    ini.writeString(kSection, QStringLiteral("PASSIVE_FTP"),
                    passive ? QStringLiteral("-1") : QStringLiteral("0"));
    ini.writeString(kSection, QStringLiteral("DESCOMPACTA_INSTALADORES"),
                    bit(descompactaInstaladores));
}

// Static, so the update check can write the state filter without loading the other settings first.
void DownloadSettings::saveEstado(const QString& programFolder, const QString& estado) {
    IniFile(programFolder + QLatin1String(kFileName))
        .writeString(kSection, QStringLiteral("ESTADO"), estado);
}

} // namespace core

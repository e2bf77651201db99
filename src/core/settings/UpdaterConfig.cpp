/*
 * Builds the updater's settings in two steps: defaults() gives each field a built-in value, and
 * load() starts from those defaults and lets keys of the INI file in the program folder replace
 * them one by one. The helpers in the anonymous namespace pass the current value as the fallback,
 * so a missing key leaves the default in place. readList only walks as many numbered keys as the
 * default list already has. acceleratorLimitFor later combines the loaded floor and slow rate with
 * a file size to give a limit for each file.
 */
#include "core/settings/UpdaterConfig.h"

#include "core/settings/IniFile.h"

#include <cmath>

namespace core {

// Fields not set here keep the struct's initialisers: repositoryFirst stays true,
// catalogueLockWait stays at five minutes and publicKeys stays empty.
UpdaterConfig UpdaterConfig::defaults() {
    UpdaterConfig config;
    config.primaryServer = {QStringLiteral("download1.tavrelin.com.br"),
                            QStringLiteral("http://download1.tavrelin.com.br/web/"),
                            QStringLiteral("ftp.download1.tavrelin.com.br")};
    config.secondaryServer = {QStringLiteral("download2.tavrelin.com.br"),
                              QStringLiteral("http://download2.tavrelin.com.br/"),
                              QStringLiteral("ftp.download2.tavrelin.com.br")};
    config.primaryFtpAccount = {QStringLiteral("veltwebdl"),
                                QStringLiteral("Kq8Zr2Lm5Xv9Tb3Nw6Py1H")};
    config.secondaryFtpAccount = {QStringLiteral("veltftp2024"), QStringLiteral("Xr7kP2mQ9sLw4Z")};
    config.repositoryUser = QStringLiteral("QRNVELT8");
    config.repositoryPassword = QStringLiteral("mqzt");
    config.administratorPassword = QStringLiteral("plonkvase");
    config.cipherKey = QStringLiteral("@#!%");
    config.installerModules = {
        QStringLiteral("instala_runtime.exe"), QStringLiteral("instala_tabdef.exe"),
        QStringLiteral("instala_tabdef_aux.exe"), QStringLiteral("instala_eventos.exe"),
        QStringLiteral("instala_cheques.exe")};
    config.serverModule = QStringLiteral("lorq_servidor.exe");
    config.windowsRunner = QStringLiteral("wine");
    // Minutes convert implicitly into the seconds the optional holds, so 30 minutes is stored as
    // 1800 seconds.
    config.installerLimit = std::chrono::minutes(30);
    config.acceleratorLimit = std::chrono::minutes(10);
    // At 16 kilobytes per second, a 9,600 KB file needs 600 seconds, which is exactly the
    // 10-minute floor above. Larger files get more time through acceleratorLimitFor.
    config.acceleratorSlowRate = 16;
    config.helpFiles = {QStringLiteral("velt8.chm"), QStringLiteral("velt8_contabil.chm"),
                        QStringLiteral("velt8_orcamento.chm")};
    config.supportContact = QStringLiteral("Suporte Técnico VELT");
    config.supportEmail = QStringLiteral("suporte@tavrelin.com.br");
    return config;
}

namespace {

// The display name sits under the bare prefix key, and the two addresses sit under prefix + "HTTP"
// and prefix + "FTP", all in section Servidores. Each read falls back to the field's current
// value.
void readServer(const IniFile& ini, const QString& prefix, DownloadServerAddress& server) {
    const QString section = QStringLiteral("Servidores");
    server.name = ini.readString(section, prefix, server.name);
    server.httpBaseUrl =
        ini.readString(section, prefix + QStringLiteral("HTTP"), server.httpBaseUrl);
    server.ftpHost = ini.readString(section, prefix + QStringLiteral("FTP"), server.ftpHost);
}

// Keys are the fixed word followed by the suffix, for example UsuarioPrimario and SenhaSecundario.
void readAccount(const IniFile& ini, const QString& suffix, FtpAccount& account) {
    const QString section = QStringLiteral("FTP");
    account.user = ini.readString(section, QStringLiteral("Usuario") + suffix, account.user);
    account.password = ini.readString(section, QStringLiteral("Senha") + suffix, account.password);
}

// Keys are numbered from 1 and read only up to the size of the default list, so the file can
// rename entries but never add or remove them. With five default installer modules, a key
// Instalador6 is never read.
void readList(const IniFile& ini, const QString& section, const QString& prefix,
              QStringList& values) {
    for (qsizetype i = 0; i < values.size(); ++i)
        values[i] = ini.readString(section, prefix + QString::number(i + 1), values[i]);
}

// A whole number of at least 0; nothing when the key is missing or holds
// anything else.
std::optional<int> readWholeNumber(const IniFile& ini, const QString& section, const QString& key) {
    bool number = false;
    // toInt fails on anything that is not a plain integer, so an absent key and unreadable text
    // both give nullopt, and a negative number is refused as well.
    const int value = ini.readString(section, key).toInt(&number);
    return number && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

// A limit in whole minutes, 0 for none.
void readLimit(const IniFile& ini, const QString& key, std::optional<std::chrono::seconds>& limit) {
    // A nullopt compares unequal to 0 and then fails the else-if, so a missing or invalid key
    // keeps the default, 0 clears the limit, and any positive number replaces it. For example,
    // LimiteInstalador=45 gives 2700 seconds.
    if (const std::optional<int> minutes = readWholeNumber(ini, QStringLiteral("Programas"), key);
        minutes == 0)
        limit.reset();
    else if (minutes)
        limit = std::chrono::minutes(*minutes);
}

} // namespace

// Returns the floor unchanged when there is no floor, no size or no usable rate. Otherwise the
// size is divided by the rate and rounded up to whole minutes. Example: 20,000 KB at 16 KB/s takes
// 1250 s, which is 20.83 minutes and rounds up to 21, so the result is the larger of 600 s and
// 1260 s, which is 1260 s.
std::optional<std::chrono::seconds>
UpdaterConfig::acceleratorLimitFor(std::optional<double> kilobytes) const {
    if (!acceleratorLimit || !kilobytes || acceleratorSlowRate <= 0)
        return acceleratorLimit;
    const double minutes = std::ceil(*kilobytes / acceleratorSlowRate / 60.0);
    // Beyond a year the size is nonsense; the floor still holds.
    if (!(minutes > 0 && minutes < 60 * 24 * 365))
        return acceleratorLimit;
    return std::max<std::chrono::seconds>(*acceleratorLimit,
                                          std::chrono::minutes(static_cast<int>(minutes)));
}

// defaults() must run first because every read below uses the field's default as its fallback. The
// INI file is opened once and shared by all reads.
UpdaterConfig UpdaterConfig::load(const QString& programFolder) {
    UpdaterConfig config = defaults();
    const IniFile ini(programFolder + QLatin1String(kFileName));

    readServer(ini, QStringLiteral("Primario"), config.primaryServer);
    readServer(ini, QStringLiteral("Secundario"), config.secondaryServer);
    readAccount(ini, QStringLiteral("Primario"), config.primaryFtpAccount);
    readAccount(ini, QStringLiteral("Secundario"), config.secondaryFtpAccount);

    const QString repository = QStringLiteral("Repositorio");
    config.repositoryUser =
        ini.readString(repository, QStringLiteral("Usuario"), config.repositoryUser);
    config.repositoryPassword =
        ini.readString(repository, QStringLiteral("Senha"), config.repositoryPassword);
    config.administratorPassword = ini.readString(repository, QStringLiteral("SenhaAdministrador"),
                                                  config.administratorPassword);
    // Only a plain "N" turns the source off: a typing slip keeps the default.
    config.repositoryFirst =
        ini.readString(repository, QStringLiteral("PrimeiroOrigem")).trimmed().toUpper() !=
        QLatin1String("N");

    config.cipherKey =
        ini.readString(QStringLiteral("Cifra"), QStringLiteral("Chave"), config.cipherKey);

    // Each non-empty line is appended as text in key order, so publicKeys holds zero, one or two
    // entries and nothing is decoded here.
    for (const QString& key : {QStringLiteral("ChavePublica"), QStringLiteral("ChavePublica2")}) {
        const QString line = ini.readString(QStringLiteral("Assinatura"), key);
        if (!line.isEmpty())
            config.publicKeys << line;
    }

    readList(ini, QStringLiteral("Modulos"), QStringLiteral("Instalador"), config.installerModules);
    config.serverModule =
        ini.readString(QStringLiteral("Modulos"), QStringLiteral("Servidor"), config.serverModule);
    readList(ini, QStringLiteral("Ajuda"), QStringLiteral("Arquivo"), config.helpFiles);
    config.windowsRunner = ini.readString(QStringLiteral("Programas"), QStringLiteral("Executor"),
                                          config.windowsRunner);
    readLimit(ini, QStringLiteral("LimiteInstalador"), config.installerLimit);
    readLimit(ini, QStringLiteral("LimiteAcelerador"), config.acceleratorLimit);
    bool number = false;
    const double rate =
        ini.readString(QStringLiteral("Programas"), QStringLiteral("VelocidadeMinimaAcelerador"))
            .toDouble(&number);
    // Only a positive number replaces the default rate; zero, negatives and text keep it.
    if (number && rate > 0)
        config.acceleratorSlowRate = rate;

    // A catalogue fetch over a slow link takes a minute or two.
    if (const auto minutes =
            readWholeNumber(ini, QStringLiteral("Verificacao"), QStringLiteral("EsperaPasta"));
        minutes && *minutes > 0)
        config.catalogueLockWait = std::chrono::minutes(*minutes);

    // Both support values fall back to the defaults, like the other string keys.
    const QString support = QStringLiteral("Suporte");
    config.supportContact =
        ini.readString(support, QStringLiteral("Contato"), config.supportContact);
    config.supportEmail = ini.readString(support, QStringLiteral("Email"), config.supportEmail);
    return config;
}

} // namespace core

/*
 * Decides whether a name, or any part of a path joined by "/", is reserved for the installation or
 * the updater. The reserved set is built once, on the first call, from the classes' constants and
 * the literal names, all lower-cased. Each query is trimmed and lower-cased before the lookup, so
 * "  Versao.XML_old " matches "versao.xml_old".
 */
#include "core/install/InstallationOwnNames.h"

#include "core/discovery/Catalogue.h"
#include "core/install/RunJournal.h"
#include "core/repository/Tdm.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/ProxyFile.h"
#include "core/settings/UpdaterConfig.h"
#include "core/transfer/PartsFolder.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace core {

bool isInstallationOwnName(const QString& name) {
    // As a function-local static, the set is initialized once, under the language's rule for
    // static initialization, and every later call shares it.
    static const QSet<QString> names = [] {
        const QList<QLatin1String> own = {
            // Settings, journal, locks, log and repository.
            QLatin1String(InstallationPaths::kVeltIni), QLatin1String(UpdaterConfig::kFileName),
            QLatin1String(DownloadSettings::kFileName), QLatin1String(ProxyFile::kFileName),
            QLatin1String(RunJournal::kFileName), QLatin1String("atualizador_verificacao.lck"),
            QLatin1String(Tdm::kCreationLockFile), QLatin1String("DownloadLog"),
            QLatin1String("TABDEF"), QLatin1String(Tdm::kDatabaseFile),
            // Where cut transfers wait to be taken up again.
            QLatin1String(PartsFolder::kName),
            // The catalogue's files.
            QLatin1String(Catalogue::kFileName), QLatin1String("versao.zip"),
            QLatin1String("versao.xml_old"),
            // The updater's programs under their names on this system, and
            // the batch files of the service.
            QLatin1String("download"), QLatin1String("download_pluguin"),
            QLatin1String("atualizador"), QLatin1String("velt-cmd"),
            QLatin1String("DOWNLOAD_VELT8_SV"), QLatin1String("DOWNLOAD_VELT8_SV.exe"),
            QLatin1String("DOW_SERV_INSTALL.bat"), QLatin1String("DOW_SERV_START.bat"),
            QLatin1String("DOW_SERV_STOP.bat"), QLatin1String("DOW_SERV_UNINSTALL.bat")};
        QSet<QString> lowered;
        for (const QLatin1String& name : own)
            lowered.insert(QString(name).toLower());
        return lowered;
    }();
    return names.contains(name.trimmed().toLower());
}

QString installationOwnPart(const QString& relativePath) {
    // Each part is checked on its own, so a reserved name deep in a path is found. For example,
    // "sub/TABDEF/x.dbf" returns "TABDEF": the leftmost matching part, in its original case.
    for (const QString& part : relativePath.split(QLatin1Char('/'))) {
        if (isInstallationOwnName(part))
            return part;
    }
    return QString();
}

} // namespace core

#include "core/install/InstallationOwnNames.h"

#include <QSet>
#include <QStringList>

namespace core {

bool isInstallationOwnName(const QString& name) {
    static const QSet<QString> names = {
        // Settings, journal, locks, log and repository.
        QStringLiteral("velt.ini"), QStringLiteral("atualizador.ini"),
        QStringLiteral("downloadftp.ini"), QStringLiteral("proxi.txt"),
        QStringLiteral("atualizador_em_andamento.txt"),
        QStringLiteral("atualizador_verificacao.lck"), QStringLiteral("tabexe.lck"),
        QStringLiteral("downloadlog"), QStringLiteral("tabdef"), QStringLiteral("tabexe.fdb"),
        // The catalogue's files.
        QStringLiteral("versao.xml"), QStringLiteral("versao.zip"),
        QStringLiteral("versao.xml_old"),
        // The updater's programs under their names on this system, and the
        // batch files of the service.
        QStringLiteral("download"), QStringLiteral("download_pluguin"),
        QStringLiteral("atualizador"), QStringLiteral("velt-cmd"),
        QStringLiteral("download_velt8_sv"), QStringLiteral("download_velt8_sv.exe"),
        QStringLiteral("dow_serv_install.bat"), QStringLiteral("dow_serv_start.bat"),
        QStringLiteral("dow_serv_stop.bat"), QStringLiteral("dow_serv_uninstall.bat")};
    return names.contains(name.trimmed().toLower());
}

QString installationOwnPart(const QString& relativePath) {
    for (const QString& part : relativePath.split(QLatin1Char('/'))) {
        if (isInstallationOwnName(part))
            return part;
    }
    return QString();
}

} // namespace core

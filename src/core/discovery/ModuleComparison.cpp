/*
 * Decides whether an installed module needs its catalogue record's published file: compareModule
 * finds the path in the executables folder and hands it to compareModuleFile, which compares the
 * file's version number with VERSAO or its last-write minute with the web date-time.
 */
#include "core/discovery/ModuleComparison.h"

#include "core/discovery/CatalogueTexts.h"
#include "core/discovery/DateRules.h"
#include "core/discovery/ExecutablesFolder.h"
#include "core/discovery/VersionProbing.h"

#include <QLocale>

namespace core {

std::optional<QString> installedModulePath(const QString& executablesFolder,
                                           const QString& fileName) {
    return ExecutablesFolder(executablesFolder).modulePath(fileName);
}

double versionNumber(const QString& versionText) {
    // Version texts are digits and points: read them directly, and leave
    // anything else to the general number reader.
    const auto readGenerally = [&versionText] {
        return QLocale::c().toDouble(QString(versionText).remove(QLatin1Char('.')));
    };
    double value = 0;
    int digits = 0;
    for (const QChar c : versionText) {
        if (c == u'.')
            continue;
        // Up to 15 digits stay exact in a double; a sixteenth digit or any other character sends
        // the text to QLocale, which gives 0 when it cannot read it, as for an empty text.
        if (c < u'0' || c > u'9' || ++digits > 15)
            return readGenerally();
        value = value * 10 + (c.unicode() - u'0');
    }
    return digits > 0 ? value : readGenerally();
}

ModuleComparison compareModule(const CatalogueRecord& record, const QString& executablesFolder,
                               const QString& fileName) {
    return compareModuleFile(record, installedModulePath(executablesFolder, fileName));
}

ModuleComparison compareModuleFile(const CatalogueRecord& record,
                                   const std::optional<QString>& path) {
    if (!path)
        return {false, QString(), true};
    if (record.isVersionNumbered()) {
        // An unreadable version comes back as "0", which reads as 0 and so differs from any
        // nonzero VERSAO.
        const QString local = VersaoArquivo(*path);
        return {true, local, versionNumber(local) != record.versao};
    }
    QString local = DataArquivo(*path);
    if (local.isEmpty())
        local = kMissingDateText;
    const auto localTime = readDateTimeText(local);
    const auto webTime = readDateTimeText(webDateTimeText(record));
    // When either time does not read back, no update is needed.
    const bool later = localTime && webTime && isPositivePeriod(Periodo(*localTime, *webTime));
    return {true, local, later};
}

} // namespace core

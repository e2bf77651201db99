#include "core/discovery/ModuleComparison.h"

#include "core/discovery/CatalogueTexts.h"
#include "core/discovery/DateRules.h"
#include "core/discovery/VersionProbing.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"

#include <QFileInfo>
#include <QLocale>

namespace core {

std::optional<QString> installedModulePath(const QString& executablesFolder,
                                           const QString& fileName) {
    if (!fileName.trimmed().isEmpty() && !isPlainFileName(fileName))
        throw Error(QStringLiteral("O nome do módulo \"%1\" não é um nome de arquivo sem pasta.")
                        .arg(fileName));
    const QString whole = QString(executablesFolder + fileName).trimmed();
    const qsizetype slash = whole.lastIndexOf(QLatin1Char('/')) + 1;
    const QString path = pathIgnoringCase(whole.left(slash), whole.mid(slash));
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

double versionNumber(const QString& versionText) {
    QString digits = versionText;
    digits.remove(QLatin1Char('.'));
    return QLocale::c().toDouble(digits);
}

ModuleComparison compareModule(const CatalogueRecord& record, const QString& executablesFolder,
                               const QString& fileName) {
    const auto path = installedModulePath(executablesFolder, fileName);
    if (!path)
        return {false, QString(), true};
    if (record.isVersionNumbered()) {
        const QString local = VersaoArquivo(*path);
        return {true, local, versionNumber(local) != record.versao};
    }
    QString local = DataArquivo(*path);
    if (local.isEmpty())
        local = kMissingDateText;
    const auto localTime = readDateTimeText(local);
    const auto webTime = readDateTimeText(webDateTimeText(record));
    const bool later = localTime && webTime && isPositivePeriod(Periodo(*localTime, *webTime));
    return {true, local, later};
}

} // namespace core

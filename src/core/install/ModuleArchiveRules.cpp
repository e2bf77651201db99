/*
 * Builds the rules for extracting one module's archive: a test that refuses member paths belonging
 * to the installation, and a byte limit taken from the catalogue's published size. The
 * table-definitions folder's path relative to the executables folder is worked out once and
 * captured by the test.
 */
#include "core/install/ModuleArchiveRules.h"

#include "core/install/InstallationOwnNames.h"
#include "core/install/UpdateWork.h"
#include "core/transfer/DownloadLimit.h"

#include <QDir>
#include <QFileInfo>

namespace core {

ExtractionRules moduleArchiveRules(UpdateWork& work, const QString& caption) {
    const QString executables = QDir(work.options().executablesFolder).absolutePath();
    const QString tabdef = QDir(work.options().tableDefinitionsFolder).absolutePath();
    // E.g. "/opt/x" and "/opt/x/tab" give "tab". A folder outside the executables folder gives an
    // empty string, and installationOwnPart then decides alone.
    const QString tabdefInside = tabdef.startsWith(executables + QLatin1Char('/'))
                                     ? tabdef.mid(executables.size() + 1)
                                     : QString();
    ExtractionRules rules;
    rules.refused = [tabdefInside](const QString& member) -> std::optional<QString> {
        const bool inTabdef =
            !tabdefInside.isEmpty() &&
            (member.compare(tabdefInside, Qt::CaseInsensitive) == 0 ||
             member.startsWith(tabdefInside + QLatin1Char('/'), Qt::CaseInsensitive));
        if (inTabdef || !installationOwnPart(member).isEmpty())
            return QStringLiteral("que pertence à própria instalação e não a um módulo");
        return std::nullopt;
    };
    rules.sizeLimit = moduleSizeLimit(work, caption);
    return rules;
}

qint64 moduleSizeLimit(UpdateWork& work, const QString& caption) {
    constexpr qint64 kFactor = 10;
    constexpr qint64 kFloor = 64 << 20;
    const CatalogueRecord* record = QFileInfo::exists(work.catalogueFile())
                                        ? work.catalogue().find(caption.trimmed().toLower())
                                        : nullptr;
    if (record && record->tamanho && *record->tamanho > 0 && *record->tamanho < 1e12)
        return qint64(*record->tamanho * 1024) * kFactor + kFloor;
    return DownloadLimit::kNone;
}

} // namespace core

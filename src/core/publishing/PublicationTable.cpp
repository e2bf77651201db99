/*
 * Reads the publisher's ini table once, keeping the general user and default state, and answers
 * each module's query with defaults filled in.
 */
#include "core/publishing/PublicationTable.h"

#include "core/support/Error.h"
#include "core/support/TextConversion.h"

#include <QDir>

namespace core::publishing {

namespace {

const QString kGeneral = QStringLiteral("Publicacao");

}

PublicationTable::PublicationTable(const QString& folder)
    : m_table(QDir(folder).filePath(QLatin1String(kFileName))) {
    m_user = m_table.readString(kGeneral, QStringLiteral("Usuario"));
    // A table without a general Estado makes XX the state of every module that lacks its own.
    m_defaultState = m_table.readString(kGeneral, QStringLiteral("Estado"), QStringLiteral("XX"));
}

PublicationTable::Entry PublicationTable::entry(const QString& moduleName) const {
    Entry entry;
    entry.description = m_table.readString(moduleName, QStringLiteral("Descricao"), moduleName);
    entry.state = m_table.readString(moduleName, QStringLiteral("Estado"), m_defaultState);
    const QString withoutVersion = m_table.readString(moduleName, QStringLiteral("SemVersao"));
    try {
        // An empty or missing SemVersao means false; any other value must convert, so "1" gives
        // true. A ConversionError becomes an Error naming the file, the section and the value.
        entry.withoutVersion = !withoutVersion.isEmpty() && toBoolean(withoutVersion);
    } catch (const ConversionError&) {
        throw Error(QStringLiteral("%1, seção [%2]: SemVersao deve ser 0 ou 1, não \"%3\".")
                        .arg(QDir::toNativeSeparators(m_table.path()), moduleName, withoutVersion));
    }
    return entry;
}

} // namespace core::publishing

#include "core/install/CatalogueRotation.h"

#include "core/archive/ReplacementFile.h"
#include "core/support/Error.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace core {
namespace {

// The folder is held by the catalogue folder's lock: no other check renames
// its files meanwhile.
bool move(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

CatalogueRotation::CatalogueRotation(const QString& folder, const QString& catalogueFile)
    : m_catalogue(catalogueFile)
    , m_old(folder + QLatin1String(kOldCatalogue)) {
    if (!QFileInfo::exists(m_catalogue) && QFileInfo::exists(m_old))
        move(m_old, m_catalogue);
    if (QFileInfo::exists(m_old)) {
        try {
            m_older = reserveNameBeside(m_old);
            if (!move(m_old, m_older)) {
                QFile::remove(m_older);
                m_older.clear();
            }
        } catch (const Error&) {
            // Without a hidden name the earlier set-aside file is replaced,
            // as it always was.
        }
    }
    QFile::remove(m_old);
    QFile::rename(m_catalogue, m_old);
}

CatalogueRotation::~CatalogueRotation() {
    if (m_kept)
        return;
    // The new catalogue never arrived: the folder gets back what it had.
    const bool restored = !QFileInfo::exists(m_catalogue) && move(m_old, m_catalogue);
    if (!m_older.isEmpty() && !(restored && move(m_older, m_old)))
        QFile::remove(m_older);
}

void CatalogueRotation::keep() {
    m_kept = true;
    if (!m_older.isEmpty())
        QFile::remove(m_older);
}

} // namespace core

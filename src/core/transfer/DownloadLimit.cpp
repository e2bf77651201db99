/*
 * Sets how large a fetched file may grow and words why a body passes that end. measure starts the
 * end at the caller's maximum and lowers it to the bytes already on disk plus the disk's room when
 * that is smaller, remembering which bound won. refusal reads that state, so it must follow
 * measure.
 */
#include "core/transfer/DownloadLimit.h"

#include "core/support/FreeSpace.h"

#include <QDir>
#include <QFileInfo>

namespace core {

void DownloadLimit::measure(const QString& target, qint64 onDisk) {
    m_target = target;
    m_onDisk = onDisk;
    m_end = m_maxBytes;
    m_byDisk = false;
    const QString folder = QFileInfo(target).absolutePath();
    // Example: onDisk 10 MiB, room 50 MiB and maxBytes 100 MiB give an end of 60 MiB, set by the
    // disk; a room with no value keeps the caller's maximum.
    if (const std::optional<qint64> room = spaceToFill(folder); room && onDisk + *room < m_end) {
        m_end = qMax<qint64>(onDisk + *room, 0);
        m_byDisk = true;
        m_free = qMax<qint64>(*room + kFreeSpaceMargin, 0);
    }
}

QString DownloadLimit::refusal(qint64 length, bool announced) const {
    const QFileInfo target(m_target);
    const QString kept = announced ? QStringLiteral("nada foi gravado")
                                   : QStringLiteral("o download foi interrompido e o que chegou "
                                                    "foi apagado");
    if (m_byDisk)
        return QStringLiteral("Não há espaço para baixar o arquivo %1 em %2: são necessários %3%4 "
                              "MB e há %5 MB livres; %6.")
            .arg(target.fileName(), QDir::toNativeSeparators(target.absolutePath()),
                 announced ? QString() : QStringLiteral("mais de "),
                 QString::number(((length - m_onDisk) >> 20) + (kFreeSpaceMargin >> 20)),
                 QString::number(m_free >> 20), kept);
    if (announced)
        return QStringLiteral("O servidor anuncia o arquivo %1 com %2 bytes, mais do que os %3 "
                              "bytes que ele pode ter; %4.")
            .arg(target.fileName(), QString::number(length), QString::number(m_maxBytes), kept);
    return QStringLiteral("O arquivo %1 passou dos %2 bytes que ele pode ter; %3.")
        .arg(target.fileName(), QString::number(m_maxBytes), kept);
}

} // namespace core

/*
 * Copies a file in reads of 1 MiB into a ReplacementFile, which takes the destination's place only
 * at commit.
 */
#include "core/install/FileCopy.h"

#include "core/archive/ReplacementFile.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {

void CopiaArq(const QString& origem, const QString& destino) {
    if (!QFileInfo::exists(origem))
        throw Error(QStringLiteral("Arquivo não encontrado!"));
    QFile source;
    // openRegularFile refuses pipes and devices, and AutoCloseHandle makes the QFile close its
    // descriptor.
    source.open(openRegularFile(origem), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    ReplacementFile target(destino);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    qint64 count;
    while ((count = source.read(buffer.data(), buffer.size())) > 0) {
        target.write(buffer.constData(), count);
        copied += count;
    }
    // A failed read (count below zero) or a byte total that differs from the source's size throws
    // before commit is reached.
    if (count < 0 || copied != source.size())
        throw Error(QStringLiteral("O arquivo %1 não pôde ser lido por inteiro e não foi copiado "
                                   "para %2: %3")
                        .arg(QDir::toNativeSeparators(origem), QDir::toNativeSeparators(destino),
                             count < 0 ? source.errorString()
                                       : QStringLiteral("ele mudou durante a cópia")));
    target.commit();
}

} // namespace core

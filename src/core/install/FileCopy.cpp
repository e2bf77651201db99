#include "core/install/FileCopy.h"

#include "core/archive/ReplacementFile.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QFile>
#include <QFileInfo>

namespace core {

bool CopiaArq(const QString& origem, const QString& destino) {
    if (!QFileInfo::exists(origem))
        throw Error(QStringLiteral("Arquivo não encontrado!"));
    QFile source;
    source.open(openRegularFile(origem), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    ReplacementFile target(destino);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    for (qint64 count; (count = source.read(buffer.data(), buffer.size())) > 0; copied += count)
        target.write(buffer.constData(), count);
    target.commit();
    return copied == source.size();
}

} // namespace core

#include "core/transfer/PartFile.h"

#include "core/support/Error.h"

#include <QRandomGenerator>

namespace core {
namespace {

constexpr int kNameAttempts = 8;

Error writeFailure(const QString& target, const QString& reason) {
    return Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(target, reason));
}

} // namespace

PartFile::PartFile(const QString& target)
    : m_target(target) {
    for (int attempt = 0; attempt < kNameAttempts && !m_file.isOpen(); ++attempt) {
        const quint32 tag = QRandomGenerator::global()->generate();
        m_file.setFileName(target + QStringLiteral(".%1.part").arg(tag, 8, 16, QLatin1Char('0')));
        m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    }
    if (!m_file.isOpen())
        throw Error(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                        .arg(target, m_file.errorString()));
}

PartFile::~PartFile() {
    if (!m_committed)
        m_file.remove();
}

void PartFile::commit() {
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        throw writeFailure(m_target, m_file.errorString());
    QFile::remove(m_target);
    if (!m_file.rename(m_target))
        throw writeFailure(m_target, m_file.errorString());
    m_committed = true;
}

} // namespace core

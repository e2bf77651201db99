#include "core/transfer/PartFile.h"

#include "core/support/Error.h"
#include "core/transfer/TransferFailure.h"
#include "platform/FileInUse.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstdio>

namespace core {
namespace {

constexpr int kNameAttempts = 8;

QString partName(const QString& target) {
    const quint32 tag = QRandomGenerator::global()->generate();
    return target + QStringLiteral(".%1.part").arg(tag, 8, 16, QLatin1Char('0'));
}

} // namespace

// Only names this class gives, and only for this target.
void PartFile::removeAbandoned(const QString& target) {
    const QFileInfo info(target);
    const QRegularExpression ours(QStringLiteral("^%1\\.[0-9a-f]{8}\\.part$")
                                      .arg(QRegularExpression::escape(info.fileName())));
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (ours.match(name).hasMatch())
            platform::removeUnlessInUse(folder.filePath(name));
    }
}

PartFile::PartFile(const QString& target)
    : m_target(target) {
    removeAbandoned(target);
    for (int attempt = 0; attempt < kNameAttempts && !m_file.isOpen(); ++attempt) {
        m_file.setFileName(partName(target));
        // Another copy's clean-up may have removed the file before it was
        // marked: then it takes another name. Readable, so that a check of
        // its content can read what was not written through it.
        if (m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered) &&
            !platform::markFileInUse(m_file))
            m_file.remove();
    }
    if (!m_file.isOpen())
        throw Error(fileCreationFailure(target, m_file));
}

PartFile::~PartFile() {
    if (!m_committed)
        discard();
}

// Only while open is the name still this file's.
void PartFile::discard() {
    if (m_file.isOpen())
        m_file.remove();
}

void PartFile::commit() {
    if (m_file.error() != QFileDevice::NoError)
        throw Error(fileWriteFailure(m_target, m_file));
    verify();
    // Renamed over the target in one step, so that the earlier file stays
    // whole until this one is in its place; and while still open and marked,
    // so that no clean-up takes it for abandoned in between.
    if (::rename(QFile::encodeName(m_file.fileName()).constData(),
                 QFile::encodeName(m_target).constData()) != 0)
        throw Error(fileReplaceFailure(m_target));
    m_committed = true;
    m_file.close();
}

} // namespace core

/*
 * Builds the fixed query record the server program expects and sends it over the machine-wide
 * window-class channel, turning each channel failure into an Error in Portuguese. queryRecord lays
 * out a zeroed 114-byte record holding two counted texts; VerificaServidor sends it, returns 0
 * when no reply comes back, and reads a 4-byte reply as a little-endian count.
 */
#include "core/install/ServerQuery.h"

#include "core/support/Error.h"
#include "platform/AnsiCodePage.h"
#include "platform/WindowClassChannel.h"

#include <QByteArray>
#include <QLocale>
#include <QtEndian>

namespace core {
namespace {

constexpr qsizetype kRecordSize = 114;
constexpr qsizetype kCallerField = 1;
constexpr qsizetype kVersionField = 32;
// The version text is limited to this many bytes so that its field stays within bytes 32 to 52:
// the length byte at 32, then at most 20 bytes of text.
constexpr qsizetype kVersionLength = 20;

// A counted single-byte text: its length in the first byte, then the text.
void putCountedText(QByteArray& record, qsizetype at, const QByteArray& text) {
    record[at] = static_cast<char>(text.size());
    // Replacing exactly text.size() bytes keeps the record at 114 bytes; for example,
    // "Atualizador" puts 11 at byte 1 and the text in bytes 2 to 12.
    record.replace(at + 1, text.size(), text);
}

QByteArray queryRecord(const QString& versionCaption) {
    QByteArray record(kRecordSize, '\0');
    putCountedText(record, kCallerField, QByteArrayLiteral("Atualizador"));
    // From "Versão: 1.2.3 [*.zip]", mid(7) starts at the space after the colon, and trimming
    // leaves "1.2.3 [*.zip]".
    const QString version = versionCaption.mid(7, kVersionLength).trimmed();
    putCountedText(record, kVersionField, platform::toAnsi(version).left(kVersionLength));
    return record;
}

} // namespace

int VerificaServidor(const QString& versionCaption, int timeoutMs) {
    std::optional<QByteArray> reply;
    try {
        reply = platform::sendToWindowClass(kServerWindowClass, platform::ChannelScope::Machine,
                                            queryRecord(versionCaption), timeoutMs);
    } catch (const platform::WindowClassTimeout&) {
        throw Error(
            QStringLiteral("O programa servidor do sistema não respondeu em %1 s à "
                           "consulta de usuários conectados.")
                .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(timeoutMs / 1000.0)));
    } catch (const platform::WindowClassUnreachable& failure) {
        throw Error(QStringLiteral("O programa servidor do sistema não pôde ser consultado "
                                   "sobre os usuários conectados (%1: %2).")
                        .arg(failure.path, failure.reason));
    } catch (const platform::UnsafeChannel& unsafe) {
        throw Error(QStringLiteral("O canal do programa servidor do sistema em %1 não é seguro: "
                                   "pertence a outro usuário ou pode ser trocado por outros; a "
                                   "consulta de usuários conectados não foi feita.")
                        .arg(unsafe.path));
    }
    // An empty result from the channel is the one case that yields 0 without an Error.
    if (!reply)
        return 0;
    // The answer is the message's result: a 32-bit count.
    if (reply->size() != 4)
        throw Error(QStringLiteral("O programa servidor do sistema deu uma resposta inválida "
                                   "à consulta de usuários conectados."));
    return qFromLittleEndian<qint32>(reply->constData());
}

} // namespace core

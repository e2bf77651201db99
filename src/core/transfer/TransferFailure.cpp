/*
 * Turns a failed download into a Portuguese message for the user, naming the server, remote file,
 * FTP folder or proxy involved. transferFailureText first looks at the proxy's CONNECT answer,
 * then dispatches on the libcurl code. It hands HTTP statuses to httpStatusFailure and FTP reply
 * codes to ftpReplyFailure. The small helpers server, proxy, firstHop and remoteFile build every
 * name the texts use, so all messages phrase a server or file the same way. The file helpers word
 * local create, write and replace failures from the QFileDevice error and the state of the
 * target's folder.
 */
#include "core/transfer/TransferFailure.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QUrl>

namespace core {
namespace {

// Prefixes the host with the kind of server, so an FTP subject with host "h:21" reads "servidor
// FTP h:21" and an HTTP one reads "servidor h:21".
QString server(const TransferSubject& subject) {
    return (subject.ftp ? QStringLiteral("servidor FTP ") : QStringLiteral("servidor ")) +
           subject.host;
}

QString proxy(const TransferSubject& subject) {
    return QStringLiteral("servidor proxy ") + subject.proxy;
}

// Where a connection goes: through a proxy, every one goes to the proxy.
QString firstHop(const TransferSubject& subject) {
    return subject.proxy.isEmpty() ? server(subject) : proxy(subject);
}

// The file as the server knows it: with its folder on FTP.
QString remoteFile(const TransferSubject& subject) {
    // The header keeps folder ending with "/", so plain concatenation works: folder "pub/" and
    // file "a.zip" give "pub/a.zip". HTTP subjects leave folder empty, so only the file name
    // remains.
    return subject.folder + subject.file;
}

QString proxyCredentialsRefused(const TransferSubject& subject, long answer) {
    return QStringLiteral("O %1 recusou o usuário ou a senha do proxy (resposta HTTP %2)")
        .arg(proxy(subject))
        .arg(answer);
}

// Some proxies (tinyproxy among them) answer 401 instead of 407.
bool credentialsRefused(long answer) {
    return answer == 401 || answer == 407;
}

QString proxyRefusal(const TransferSubject& subject, long answer) {
    // Order matters here: credential answers are checked before the 5xx range. So 407 reports
    // rejected proxy credentials, 502 says the proxy could not reach the server, and any other
    // code of 300 or more, such as 403, says the proxy refused the connection.
    if (credentialsRefused(answer))
        return proxyCredentialsRefused(subject, answer);
    if (answer >= 500)
        return QStringLiteral("O %1 não conseguiu se conectar ao %2 (resposta HTTP %3)")
            .arg(proxy(subject), server(subject))
            .arg(answer);
    return QStringLiteral("O %1 recusou a conexão com o %2 (resposta HTTP %3)")
        .arg(proxy(subject), server(subject))
        .arg(answer);
}

QString ftpReplyFailure(long reply, const TransferSubject& subject) {
    // The suffix is built once and appended to every case. The fallback text drops it when no
    // reply was recorded.
    const QString code = QStringLiteral(" (resposta FTP %1)").arg(reply);
    switch (reply) {
    case 421:
        return QStringLiteral("O %1 encerrou o atendimento: serviço indisponível ou usuários "
                              "demais")
                   .arg(server(subject)) +
               code;
    case 425:
        return QStringLiteral("O %1 não conseguiu abrir a conexão de dados para o arquivo %2")
                   .arg(server(subject), remoteFile(subject)) +
               code;
    case 426:
        return QStringLiteral("O %1 interrompeu a transferência do arquivo %2")
                   .arg(server(subject), remoteFile(subject)) +
               code;
    case 430:
    case 530:
        return QStringLiteral("O %1 recusou o usuário ou a senha").arg(server(subject)) + code;
    case 450:
        return QStringLiteral("O arquivo %1 está indisponível no momento no %2")
                   .arg(remoteFile(subject), server(subject)) +
               code;
    case 451:
        return QStringLiteral("O %1 teve um erro interno ao enviar o arquivo %2")
                   .arg(server(subject), remoteFile(subject)) +
               code;
    case 550:
        return QStringLiteral("O arquivo %1 não foi encontrado ou não pode ser lido no %2")
                   .arg(remoteFile(subject), server(subject)) +
               code;
    default:
        // Reached only for codes without their own case, so 530 and 550 never land here. A 502
        // gets the "command not accepted" text, while a 552 falls through to the generic one with
        // its code.
        if (reply >= 500 && reply <= 504)
            return QStringLiteral("O %1 não aceitou um comando da transferência do arquivo %2")
                       .arg(server(subject), remoteFile(subject)) +
                   code;
        return QStringLiteral("O %1 não entregou o arquivo %2")
                   .arg(server(subject), remoteFile(subject)) +
               (reply > 0 ? code : QString());
    }
}

QString timeout(const CurlFailure& failure, const TransferSubject& subject,
                const TransferTimeouts& timeouts) {
    // Without a standing connection, the limit that expired was the connect timeout, and the text
    // names the first hop: the proxy when one is set. With a connection, the server went silent
    // for the stall limit, e.g. 60 seconds by default.
    if (failure.connected)
        return QStringLiteral("O %1 ficou %2 segundos sem enviar dados e o download do arquivo "
                              "%3 foi interrompido")
            .arg(server(subject))
            .arg(timeouts.stall.count())
            .arg(remoteFile(subject));
    return QStringLiteral("Tempo esgotado ao conectar ao %1 (%2 segundos)")
        .arg(firstHop(subject))
        .arg(timeouts.connect.count());
}

QString folderReason(const QString& target) {
    // Checks run on the target's parent folder, in this order. A path that exists but is not a
    // folder must be caught before the missing-folder test, because isDir is false in both cases.
    // A folder that exists and is writable leaves only the generic refusal.
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("%1 não é uma pasta")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return QStringLiteral("a pasta %1 não existe")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isWritable())
        return QStringLiteral("sem permissão de gravação na pasta %1")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    return QStringLiteral("o sistema não permitiu criar o arquivo na pasta %1")
        .arg(QDir::toNativeSeparators(folder.filePath()));
}

} // namespace

TransferSubject httpSubject(const QString& url) {
    const QUrl address(url);
    TransferSubject subject;
    subject.host = address.adjusted(QUrl::RemoveUserInfo).authority();
    // An address ending in "/" has no file name, so the whole address stands in as the file.
    subject.file = address.fileName().isEmpty() ? url : address.fileName();
    return subject;
}

QString transferFailureText(const CurlFailure& failure, const TransferSubject& subject,
                            const TransferTimeouts& timeouts) {
    // A proxy answer of 300 or more takes precedence over whatever libcurl code came with it. 2xx
    // answers and the default 0 fall through to the code switch.
    if (failure.proxyResponse >= 300)
        return proxyRefusal(subject, failure.proxyResponse);

    switch (failure.code) {
    case CURLE_HTTP_RETURNED_ERROR:
        // The status that made libcurl fail is in response, and httpStatusFailure words it.
        return httpStatusFailure(failure.response, subject);
    case CURLE_OPERATION_TIMEDOUT:
        return timeout(failure, subject, timeouts);
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("O %1 não foi encontrado (nome não resolvido)").arg(server(subject));
    case CURLE_COULDNT_RESOLVE_PROXY:
        // The proxy's name was the one not resolved when a proxy is set, and firstHop picks it.
        return QStringLiteral("O %1 não foi encontrado (nome não resolvido)")
            .arg(firstHop(subject));
    case CURLE_COULDNT_CONNECT:
        // The proxy's own failures to reach the server come back as its
        // answer.
        return QStringLiteral("Não foi possível conectar ao %1").arg(firstHop(subject));
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O %1 recusou o usuário ou a senha").arg(server(subject));
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("O %1 negou o acesso à pasta %2")
            .arg(server(subject), subject.folder.isEmpty() ? QStringLiteral("/") : subject.folder);
    case CURLE_REMOTE_FILE_NOT_FOUND:
        if (subject.ftp)
            return QStringLiteral("O arquivo %1 não foi encontrado na pasta %2 do %3")
                .arg(subject.file, subject.folder, server(subject));
        return QStringLiteral("O arquivo %1 não foi encontrado").arg(subject.file);
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return QStringLiteral("O %1 não conseguiu abrir a conexão de dados em modo ativo para o "
                              "arquivo %2; use o modo passivo")
            .arg(server(subject), remoteFile(subject));
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return QStringLiteral("Não foi possível abrir a conexão de dados em modo passivo com o %1 "
                              "para o arquivo %2")
            .arg(server(subject), remoteFile(subject));
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_QUOTE_ERROR:
        // Only FTP carries a reply code worth decoding. An HTTP subject gets a generic "unexpected
        // answer" text without a code.
        if (subject.ftp)
            return ftpReplyFailure(failure.response, subject);
        return QStringLiteral("O %1 deu uma resposta inesperada ao pedido do arquivo %2")
            .arg(server(subject), subject.file);
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("O arquivo %1 chegou incompleto do %2: a conexão foi interrompida")
            .arg(remoteFile(subject), server(subject));
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("A conexão com o %1 foi interrompida durante o download do "
                              "arquivo %2")
            .arg(server(subject), remoteFile(subject));
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("O endereço do arquivo %1 não é um endereço de download válido")
            .arg(subject.file);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("O certificado do %1 não é válido").arg(server(subject));
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha na conexão segura com o %1").arg(server(subject));
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("Memória insuficiente para o download do arquivo %1")
            .arg(subject.file);
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("O download do arquivo %1 foi cancelado").arg(remoteFile(subject));
    default:
        // Any other libcurl code still names the file and server, and shows the numeric CURLcode
        // so it can be looked up.
        return QStringLiteral("Falha no download do arquivo %1 do %2 (erro %3 da biblioteca de "
                              "transferência)")
            .arg(remoteFile(subject), server(subject))
            .arg(static_cast<int>(failure.code));
    }
}

QString httpStatusFailure(long status, const TransferSubject& subject) {
    // The proxy check comes before the switch, so a 401 or 407 through a proxy blames the proxy.
    // Without a proxy, 401 falls into the access-denied case together with 403.
    const QString code = QStringLiteral(" (resposta HTTP %1)").arg(status);
    // The download servers ask for no credentials: through a proxy, the
    // proxy asked for them.
    if (!subject.proxy.isEmpty() && credentialsRefused(status))
        return proxyCredentialsRefused(subject, status);
    switch (status) {
    // 206 is a partial response: the server sent only part of the file.
    case 206:
        return QStringLiteral("O %1 enviou só uma parte do arquivo %2")
                   .arg(server(subject), subject.file) +
               code;
    case 401:
    case 403:
        return QStringLiteral("O %1 negou o acesso ao arquivo %2")
                   .arg(server(subject), subject.file) +
               code;
    case 404:
    case 410:
        return QStringLiteral("O arquivo %1 não foi encontrado no %2")
                   .arg(subject.file, server(subject)) +
               code;
    default:
        return QStringLiteral("O %1 não entregou o arquivo %2").arg(server(subject), subject.file) +
               code;
    }
}

QString fileCreationFailure(const QString& target, const QFileDevice& file) {
    // Only a resource error is blamed on the system. Every other open failure is explained from
    // the folder's state through folderReason.
    const QString reason = file.error() == QFileDevice::ResourceError
                               ? QStringLiteral("não há recursos suficientes no sistema")
                               : folderReason(target);
    return QStringLiteral("Não foi possível criar o arquivo %1: %2")
        .arg(QDir::toNativeSeparators(target), reason);
}

QString fileWriteFailure(const QString& target, const QFileDevice& file) {
    // On writing, a resource error is read as a full disk. Every other error gets a generic
    // disk-write reason.
    const QString reason = file.error() == QFileDevice::ResourceError
                               ? QStringLiteral("não há espaço suficiente no disco")
                               : QStringLiteral("erro de gravação no disco");
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2")
        .arg(QDir::toNativeSeparators(target), reason);
}

QString fileReplaceFailure(const QString& target) {
    // No device error is available here. The text only says the downloaded file could not take the
    // target's place.
    return QStringLiteral("Não foi possível gravar o arquivo %1: o arquivo baixado não pôde "
                          "tomar o seu lugar")
        .arg(QDir::toNativeSeparators(target));
}

} // namespace core

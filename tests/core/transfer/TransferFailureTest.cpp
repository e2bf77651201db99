/*
 * Table-driven tests for the Portuguese failure texts. transferFailureText turns a CurlFailure
 * into a message for a TransferSubject and TransferTimeouts, httpStatusFailure does the same for
 * an HTTP status alone, and httpFailureText wraps an Error or TargetInUse for the window. The
 * expected strings show who gets blamed: the proxy when one is set and the failure came from it,
 * otherwise the FTP or HTTP server, folder or file.
 */
#include "core/transfer/TransferFailure.h"

#include "core/transfer/TdmDownload.h"

#include <gtest/gtest.h>

namespace {

// Fields are positional: a flag that is true here and false in httpSubject, then host, folder,
// file and proxy. An empty proxy means a direct connection.
core::TransferSubject ftpSubject(const QString& proxy = {}) {
    return {true, QStringLiteral("ftp.exemplo.com.br"), QStringLiteral("/contabilidade/velt8zip/"),
            QStringLiteral("modulo.zip"), proxy};
}

// There is no folder, so HTTP texts name only host and file, and the host keeps its port.
core::TransferSubject httpSubject(const QString& proxy = {}) {
    return {
        false, QStringLiteral("www.exemplo.com.br:8080"), {}, QStringLiteral("versao.zip"), proxy};
}

// The 30 appears in the text for a timed-out connection to the proxy, and the 60 in the text for a
// transfer that stalled, the case whose CurlFailure ends in true.
const core::TransferTimeouts timeouts{std::chrono::seconds(30), std::chrono::seconds(60)};

TEST(TransferFailureText, NamesTheServerTheFolderTheFileOrTheProxy) {
    const QString proxy = QStringLiteral("proxy.escritorio:3128");
    struct Case {
        core::CurlFailure failure;
        core::TransferSubject subject;
        const char* expected;
    };
    // CurlFailure is brace-initialised as code, server response, then an HTTP status from the
    // proxy, then a flag. The same CURLE_COULDNT_CONNECT names the FTP server when direct but the
    // proxy when one is set. With proxy status 403 the text blames the proxy for refusing the FTP
    // server.
    const Case cases[] = {
        {{CURLE_COULDNT_CONNECT},
         ftpSubject(),
         "Não foi possível conectar ao servidor FTP ftp.exemplo.com.br"},
        {{CURLE_COULDNT_CONNECT},
         httpSubject(proxy),
         "Não foi possível conectar ao servidor proxy proxy.escritorio:3128"},
        {{CURLE_COULDNT_RESOLVE_HOST},
         httpSubject(),
         "O servidor www.exemplo.com.br:8080 não foi encontrado (nome não resolvido)"},
        {{CURLE_COULDNT_RESOLVE_PROXY},
         ftpSubject(proxy),
         "O servidor proxy proxy.escritorio:3128 não foi encontrado (nome não resolvido)"},
        {{CURLE_LOGIN_DENIED, 530},
         ftpSubject(),
         "O servidor FTP ftp.exemplo.com.br recusou o usuário ou a senha"},
        {{CURLE_REMOTE_ACCESS_DENIED, 550},
         ftpSubject(),
         "O servidor FTP ftp.exemplo.com.br negou o acesso à pasta /contabilidade/velt8zip/"},
        {{CURLE_REMOTE_FILE_NOT_FOUND, 550},
         ftpSubject(),
         "O arquivo modulo.zip não foi encontrado na pasta /contabilidade/velt8zip/ do servidor "
         "FTP ftp.exemplo.com.br"},
        {{CURLE_FTP_COULDNT_RETR_FILE, 450},
         ftpSubject(),
         "O arquivo /contabilidade/velt8zip/modulo.zip está indisponível no momento no servidor "
         "FTP ftp.exemplo.com.br (resposta FTP 450)"},
        {{CURLE_WEIRD_SERVER_REPLY, 421},
         ftpSubject(),
         "O servidor FTP ftp.exemplo.com.br encerrou o atendimento: serviço indisponível ou "
         "usuários demais (resposta FTP 421)"},
        {{CURLE_FTP_ACCEPT_TIMEOUT},
         ftpSubject(),
         "O servidor FTP ftp.exemplo.com.br não conseguiu abrir a conexão de dados em modo ativo "
         "para o arquivo /contabilidade/velt8zip/modulo.zip; use o modo passivo"},
        {{CURLE_HTTP_RETURNED_ERROR, 404},
         httpSubject(),
         "O arquivo versao.zip não foi encontrado no servidor www.exemplo.com.br:8080 (resposta "
         "HTTP 404)"},
        {{CURLE_HTTP_RETURNED_ERROR, 407},
         httpSubject(proxy),
         "O servidor proxy proxy.escritorio:3128 recusou o usuário ou a senha do proxy (resposta "
         "HTTP 407)"},
        // The download servers ask for no credentials: through a proxy, a 401
        // comes from the proxy.
        {{CURLE_HTTP_RETURNED_ERROR, 401},
         httpSubject(proxy),
         "O servidor proxy proxy.escritorio:3128 recusou o usuário ou a senha do proxy (resposta "
         "HTTP 401)"},
        {{CURLE_HTTP_RETURNED_ERROR, 401},
         httpSubject(),
         "O servidor www.exemplo.com.br:8080 negou o acesso ao arquivo versao.zip (resposta HTTP "
         "401)"},
        {{CURLE_COULDNT_CONNECT, 0, 403},
         ftpSubject(proxy),
         "O servidor proxy proxy.escritorio:3128 recusou a conexão com o servidor FTP "
         "ftp.exemplo.com.br (resposta HTTP 403)"},
        {{CURLE_RECV_ERROR, 0, 502},
         ftpSubject(proxy),
         "O servidor proxy proxy.escritorio:3128 não conseguiu se conectar ao servidor FTP "
         "ftp.exemplo.com.br (resposta HTTP 502)"},
        {{CURLE_RECV_ERROR, 0, 401},
         ftpSubject(proxy),
         "O servidor proxy proxy.escritorio:3128 recusou o usuário ou a senha do proxy (resposta "
         "HTTP 401)"},
        {{CURLE_OPERATION_TIMEDOUT},
         ftpSubject(proxy),
         "Tempo esgotado ao conectar ao servidor proxy proxy.escritorio:3128 (30 segundos)"},
        {{CURLE_OPERATION_TIMEDOUT, 0, 0, true},
         httpSubject(),
         "O servidor www.exemplo.com.br:8080 ficou 60 segundos sem enviar dados e o download do "
         "arquivo versao.zip foi interrompido"},
        {{CURLE_PARTIAL_FILE},
         ftpSubject(),
         "O arquivo /contabilidade/velt8zip/modulo.zip chegou incompleto do servidor FTP "
         "ftp.exemplo.com.br: a conexão foi interrompida"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(core::transferFailureText(c.failure, c.subject, timeouts),
                  QString::fromUtf8(c.expected));
    }
}

// libcurl's own texts are English: none of them comes through, whatever the
// failure, and every text names what the user can act on.
TEST(TransferFailureText, NeverPassesLibcurlsTextOnAndAlwaysNamesSomething) {
    const QString proxy = QStringLiteral("proxy.escritorio:3128");
    // Every libcurl code from 1 below CURL_LAST is tried with four subjects and ten response
    // numbers, 40 calls per code. The numbers include 0, 200 and the FTP replies the table above
    // relies on.
    for (int code = 1; code < CURL_LAST; ++code) {
        const auto curlCode = static_cast<CURLcode>(code);
        // curl_easy_strerror gives libcurl's English description of the code, which the output
        // must not contain even ignoring case.
        const QString english = QString::fromLatin1(curl_easy_strerror(curlCode));
        for (const core::TransferSubject& subject :
             {ftpSubject(), ftpSubject(proxy), httpSubject(), httpSubject(proxy)}) {
            for (const long response : {0L, 200L, 421L, 425L, 426L, 450L, 451L, 500L, 530L, 550L}) {
                const QString text =
                    core::transferFailureText({curlCode, response}, subject, timeouts);
                SCOPED_TRACE(text.toStdString());
                EXPECT_FALSE(text.contains(english, Qt::CaseInsensitive)) << english.toStdString();
                // At least one of host, file or proxy must appear; the proxy only counts when one
                // is set.
                EXPECT_TRUE(text.contains(subject.host) || text.contains(subject.file) ||
                            (!subject.proxy.isEmpty() && text.contains(subject.proxy)));
            }
        }
    }
}

// Only 206 gets the partial-file wording. 204 and 302 both count as not delivering the file, and
// 403 as a refusal of access.
TEST(HttpStatusFailure, OnlyTheWholeFileIsTheFile) {
    struct Case {
        long status;
        const char* expected;
    };
    const Case cases[] = {
        {204, "O servidor www.exemplo.com.br:8080 não entregou o arquivo versao.zip (resposta "
              "HTTP 204)"},
        {206, "O servidor www.exemplo.com.br:8080 enviou só uma parte do arquivo versao.zip "
              "(resposta HTTP 206)"},
        {302, "O servidor www.exemplo.com.br:8080 não entregou o arquivo versao.zip (resposta "
              "HTTP 302)"},
        {403, "O servidor www.exemplo.com.br:8080 negou o acesso ao arquivo versao.zip (resposta "
              "HTTP 403)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::httpStatusFailure(c.status, httpSubject()), QString::fromUtf8(c.expected));
}

// The window's wrapping puts the cause first; only a target in use points
// at another running copy.
TEST(HttpFailureText, SuggestsARunningCopyOnlyForATargetInUse) {
    // The wrapping starts with a carriage return, so the cause stays first, right after the ERRO
    // prefix.
    const QString wrapping =
        QStringLiteral("\rUm erro ocorreu ao tentar atualizar o módulo de Atualizador.");
    EXPECT_EQ(core::httpFailureText(core::Error(QStringLiteral("Sem resposta"))),
              QStringLiteral("ERRO : Sem resposta") + wrapping);
    // TargetInUse yields the same text plus a closing hint about a running copy, which a plain
    // Error never gets.
    EXPECT_EQ(
        core::httpFailureText(core::TargetInUse(QStringLiteral("Em uso"))),
        QStringLiteral("ERRO : Em uso") + wrapping +
            QStringLiteral("\rVerifique se o módulo de Atualizador já está sendo executado !"));
}

} // namespace

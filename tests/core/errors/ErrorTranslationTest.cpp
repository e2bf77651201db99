/*
 * Checks translateError, which turns an ErrorDescription into the notices shown by each of two
 * exception handlers, and describeError, which builds that description from a thrown error.
 * Helpers rebuild each expected notice from its caption, icon and owned flag, and the long
 * structure texts are assembled here from their fixed parts. One table of cases runs through both
 * handlers with the default configuration and no debugger. Separate tests cover the debugger flag,
 * the support contact taken from the configuration, and the kind, code and message describeError
 * picks.
 */
#include "core/errors/ErrorTranslation.h"

#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "core/support/NoticeText.h"

#include <gtest/gtest.h>
#include <ostream>

using core::ErrorKind;
using core::ExceptionHandler;
using core::Notice;
using core::NoticeIcon;

namespace core {
// Failures print the notices as the support tool does.
void PrintTo(const Notice& notice, std::ostream* out) {
    *out << noticeLine(notice).toStdString() << (notice.owned ? " [owned]" : "")
         << " icon=" << static_cast<int>(notice.icon);
}
// Compares all four fields, so EXPECT_EQ on two notice lists fails on any differing caption, text,
// icon or owned flag. PrintTo then shows both sides with that flag and the icon number.
bool operator==(const Notice& a, const Notice& b) {
    return a.caption == b.caption && a.text == b.text && a.icon == b.icon && a.owned == b.owned;
}
} // namespace core

namespace {

// Menu path shared by the three structure texts below.
const QString kHowTo = QStringLiteral(
    "Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!");

// The boxes of each handler, as the presentation table gives them.
Notice plain(const QString& text) {
    // plain, information and attention differ in caption and icon. attention is always owned and
    // may take another icon, and structure takes its owned flag from the case.
    return {QStringLiteral("Atualizador"), text, NoticeIcon::None, false};
}
Notice information(const QString& text) {
    return {QStringLiteral("Informação"), text, NoticeIcon::Information, false};
}
Notice attention(const QString& text, NoticeIcon icon = NoticeIcon::Information) {
    return {QStringLiteral("Atenção"), text, icon, true};
}
Notice structure(const QString& text, bool owned) {
    return {QStringLiteral("ERRO DE ESTRUTURA"), text, NoticeIcon::Information, owned};
}

// Text for a field missing from a named dataset, such as field ABC of cds. It must match byte for
// byte, each \r included.
QString fieldNotFound(const QString& field, const QString& table) {
    return QStringLiteral("O Campo \"") + field +
           QStringLiteral("\" não foi encontrado na tabela ") + table +
           QStringLiteral("!! \rAtualize a estrutura dos arquivos!!!\r") + kHowTo +
           QStringLiteral("\r\rCaso a atualização não resolver o problema, atualize a "
                          "\"Definição das tabelas\"-\"TABDEF\" pelo \"ATUALIZADOR AUTOMÁTICO\" "
                          "ou pela internet no site.");
}

// Same message without a table name, used for an unknown column; its last sentence differs from
// fieldNotFound's.
QString columnNotFound(const QString& column) {
    return QStringLiteral("O Campo \"") + column +
           QStringLiteral("\" não foi encontrado na tabela !! \rAtualize a estrutura dos "
                          "arquivos!!!\r") +
           kHowTo +
           QStringLiteral("\r\rCaso a atualização não resolver o problema, atualize a "
                          "\"Definição das tabelas\"-\"TABDEF\" através do módulo \"atualizador "
                          "automático via internet\" ou pelo site.");
}

// Text for a missing table; it ends with a space that the translation must keep.
QString tableNotFound(const QString& table) {
    return QStringLiteral("A Tabela \"") + table +
           QStringLiteral("\" não foi encontrada no banco de dados !! \rAtualize a estrutura dos "
                          "arquivos!!!\r") +
           kHowTo +
           QStringLiteral("\r\rCaso a atualização não resolver o problema, atualize a "
                          "\"Definição das tabelas\"-\"TABDEF\" pelo atualizador automático ou "
                          "pela internet no site. ");
}

// An empty notice list means that handler shows nothing.
struct Case {
    const char* name;
    core::ErrorDescription error;
    QList<Notice> trataExcecao; // the main window's handler
    QList<Notice> appException; // the exception window's handler, no debugger
};

// A database error with no server code; server adds a code, and other gives the Other kind.
core::ErrorDescription database(const QString& message) {
    return {ErrorKind::Database, std::nullopt, message};
}
core::ErrorDescription server(qint64 code, const QString& message) {
    return {ErrorKind::Database, code, message};
}
core::ErrorDescription other(const QString& message) {
    return {ErrorKind::Other, std::nullopt, message};
}

// Engine text for an unknown table, with the name CLIENTES on the line after "Table unknown";
// kMissingColumn has the same shape for VALOR_TOTAL.
const QString kMissingTable =
    QStringLiteral("Dynamic SQL Error\nSQL error code = -204\nTable unknown\nCLIENTES\nAt line 1, "
                   "column 15");
const QString kMissingColumn =
    QStringLiteral("Dynamic SQL Error\nSQL error code = -206\nColumn unknown\nVALOR_TOTAL\nAt line "
                   "1, column 8");
// Expected structure text for a field of another type; it names VALOR, taken from the quotes in
// the message.
const QString kTypeChanged =
    QStringLiteral("O Tipo do Campo \"VALOR\" foi modificado !!  \rAtualize a estrutura dos "
                   "arquivos!!!\rEntre no \"Módulo Principal\"- Menu \"Utilitarios\"-\"Correção "
                   "da Base de Dados\" - \"Correção da Estrutura\"!!!\r\rCaso a atualização não "
                   "resolver o problema, atualize a \"Definição das tabelas\" pela internet no "
                   "site.");
// Expected text for the '150' range error: the value keeps its quotes and gains a %, the field
// appears as Percentual de Consumo instead of PercConsumo, and the upper bound 100 becomes 100.%.
const QString kRange =
    QStringLiteral("O Valor Informado de: <'150'%> é Inválido!!  O Valor do Campo  <Percentual "
                   "de Consumo>  deve estar entre  <0>  e  <100.%>");
// Prefix to which the conversion error's message is appended.
const QString kConversion =
    QStringLiteral("Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da "
                   "faixa permitida! O seguinte Erro Ocorreu:");
// Prefix of the access violation notice; the message follows its two \r.
const QString kAccessViolation =
    QStringLiteral("Erro de violação de compartilhamento de Memória.\rErro interno da "
                   "aplicação.Anote o módulo que você está operando\r e contate seu "
                   "representante...\r\r");

// The handlers differ where the table shows it. A bare key violation gets a Warning icon in the
// exception window, and an unknown column with no code is a structure error only for the main
// window. A connection failure with an out-of-table code, or of another kind, gets the fallback in
// the main window but the connection notice in the exception window. The fallback prefix ends in
// one dot for the main window and three for the exception window. Structure notices are owned only
// in the exception window.
const std::vector<Case>& cases() {
    // Built once, on the first call. In the worked examples, "cds: Field 'ABC' not found" gives
    // table cds and field ABC, and "Field 'NOME' must have a value" keeps the quotes around NOME.
    // A code in the server table gives a fixed text, one of them followed by the message with no
    // separator. Codes outside that table still get the structure texts when the message names a
    // missing table or column.
    static const std::vector<Case> table = {
        {"field not found (structure A, worked example)",
         database(QStringLiteral("cds: Field 'ABC' not found")),
         {structure(fieldNotFound(QStringLiteral("ABC"), QStringLiteral("cds")), false)},
         {structure(fieldNotFound(QStringLiteral("ABC"), QStringLiteral("cds")), true)}},
        {"field of another type (structure B)",
         database(QStringLiteral("cdsLancamento: Field 'VALOR' is not of the expected type")),
         {structure(kTypeChanged, false)},
         {structure(kTypeChanged, true)}},
        {"key violation alone (rule 3)",
         database(QStringLiteral("Key violation")),
         {information(QStringLiteral("Não foi possível inserir este Registro. Violação de "
                                     "Chave!!"))},
         {attention(QStringLiteral("Não foi possível inserir este Registro. Violação de Chave!!"),
                    NoticeIcon::Warning)}},
        {"key violation with more text (rule 18)",
         database(QStringLiteral("Key violation. CODIGO 7")),
         {information(QStringLiteral("Violação de chave primária! Código já existe! Verifique! "
                                     "\rKey violation. CODIGO 7"))},
         {attention(QStringLiteral("Violação de chave primária! Código já existe! Verifique! "
                                   "\rKey violation. CODIGO 7"))}},
        {"master with details (rule 4)",
         database(QStringLiteral("Master has detail records. Cannot delete or modify.")),
         {information(QStringLiteral("Não é possivel deletar este registro.\rEstá sendo "
                                     "utilizado em outro(s) cadastro(s).\r\rVerifique e tente "
                                     "novamente..."))},
         {attention(QStringLiteral("Não é possivel deletar este registro.\rEstá sendo utilizado "
                                   "em outro(s) cadastro(s).\r\rVerifique e tente "
                                   "novamente..."))}},
        {"invalid date (rule 5)",
         database(QStringLiteral("'31/02/2024' is not a valid date")),
         {information(QStringLiteral("Data inválida, favor redigitá-la."))},
         {attention(QStringLiteral("Data inválida, favor redigitá-la."))}},
        {"required field keeps its quotes (rule 6, worked example)",
         database(QStringLiteral("Field 'NOME' must have a value")),
         {information(QStringLiteral("O Campo 'NOME' deve ser preenchido!!"))},
         {attention(QStringLiteral("O Campo 'NOME' deve ser preenchido!!"))}},
        {"record deleted by another user (rule 8)",
         database(QStringLiteral("Record/Key deleted")),
         {information(QStringLiteral("Este registro foi excluído por outro usuário!!"))},
         {attention(QStringLiteral("Este registro foi excluído por outro usuário!!"))}},
        {"required value with its field (rule 9)",
         database(QStringLiteral("Field value required. Field: CODIGO")),
         {information(QStringLiteral("O Campo CODIGO deve ser preenchido!!"))},
         {attention(QStringLiteral("O Campo CODIGO deve ser preenchido!!"))}},
        {"missing table file (rule 12)",
         database(QStringLiteral("Table does not exist. File: CLIENTES.DB")),
         {information(QStringLiteral("O Arquivo não existe. -> CLIENTES.DB"))},
         {attention(QStringLiteral("O Arquivo não existe. -> CLIENTES.DB"))}},
        {"invalid number (rule 17)",
         database(QStringLiteral("'1,2.3' is not a valid floating point value")),
         {information(QStringLiteral("Número inválido favor redigitá-lo!"))},
         {attention(QStringLiteral("Número inválido favor redigitá-lo!"))}},
        {"out of range (rule 20, worked example)",
         database(QStringLiteral("'150' is not a valid value for field 'PercConsumo'. The "
                                 "allowed range is 0 to 100.")),
         {information(kRange)},
         {attention(kRange)}},
        {"connection failure (rule 21)",
         database(QStringLiteral("Unable to complete network request to host \"srv\".")),
         {plain(QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!Unable to complete network "
                               "request to host \"srv\"."))},
         {attention(QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!Unable to complete "
                                   "network request to host \"srv\"."))}},
        {"unknown column: rule 22 for the main window only",
         database(kMissingColumn),
         {structure(columnNotFound(QStringLiteral("VALOR_TOTAL")), false)},
         {attention(kMissingColumn)}},
        {"any other database message is shown as it is (rule 23)",
         database(QStringLiteral("lock conflict on no wait transaction")),
         {information(QStringLiteral("lock conflict on no wait transaction"))},
         {attention(QStringLiteral("lock conflict on no wait transaction"))}},
        {"an empty database message shows nothing (rule 24)", database(QString()), {}, {}},
        {"server code without the message",
         server(335544665, QStringLiteral("violation of PRIMARY or UNIQUE KEY")),
         {plain(QStringLiteral("Chave Primária já existente. Regitro não pode ser duplicado"))},
         {attention(QStringLiteral("Chave Primária já existente. Regitro não pode ser "
                                   "duplicado"))}},
        {"server code followed by the message",
         server(335544472, QStringLiteral("Your user name and password are not defined")),
         {plain(QStringLiteral("Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o "
                               "AdministradorYour user name and password are not defined"))},
         {attention(QStringLiteral("Você não tem Acesso ao Banco de Dados. Erro de Acesso, "
                                   "contate o AdministradorYour user name and password are not "
                                   "defined"))}},
        {"missing table with a server code out of the table (structure D)",
         server(335544569, kMissingTable),
         {structure(tableNotFound(QStringLiteral("CLIENTES")), false)},
         {structure(tableNotFound(QStringLiteral("CLIENTES")), true)}},
        {"missing column with a server code out of the table (structure C)",
         server(335544569, kMissingColumn),
         {structure(columnNotFound(QStringLiteral("VALOR_TOTAL")), false)},
         {structure(columnNotFound(QStringLiteral("VALOR_TOTAL")), true)}},
        {"any other server code out of the table gets the fallback",
         server(335544345, QStringLiteral("lock conflict on no wait transaction")),
         {plain(QStringLiteral("O seguinte erro ocorreu.\rErro:lock conflict on no wait "
                               "transaction"))},
         {attention(QStringLiteral("O seguinte erro ocorreu...\rErro:lock conflict on no wait "
                                   "transaction"))}},
        {"a connection failure with a server code out of the table",
         server(335544344, QStringLiteral("Unable to complete network request to host")),
         {plain(QStringLiteral("O seguinte erro ocorreu.\rErro:Unable to complete network "
                               "request to host"))},
         {attention(QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!Unable to complete "
                                   "network request to host"))}},
        {"conversion error",
         {ErrorKind::Conversion, std::nullopt, QStringLiteral("'x' não é uma data válida")},
         {plain(kConversion + QStringLiteral("'x' não é uma data válida"))},
         {attention(kConversion + QStringLiteral("'x' não é uma data válida"))}},
        {"access violation: silent for the exception window without a debugger",
         {ErrorKind::AccessViolation, std::nullopt, QStringLiteral("Access violation at 0x0")},
         {plain(kAccessViolation + QStringLiteral("Access violation at 0x0"))},
         {}},
        {"missing table on the next line (structure D, worked example)",
         other(kMissingTable),
         {structure(tableNotFound(QStringLiteral("CLIENTES")), false)},
         {structure(tableNotFound(QStringLiteral("CLIENTES")), true)}},
        {"missing column of another error (structure C)",
         other(kMissingColumn),
         {structure(columnNotFound(QStringLiteral("VALOR_TOTAL")), false)},
         {structure(columnNotFound(QStringLiteral("VALOR_TOTAL")), true)}},
        {"connection failure of another error: the exception window only",
         other(QStringLiteral("Unable to complete network request")),
         {plain(QStringLiteral("O seguinte erro ocorreu.\rErro:Unable to complete network "
                               "request"))},
         {attention(QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!Unable to complete "
                                   "network request"))}},
        {"fallback of each handler",
         other(QStringLiteral("Não é possível criar o diretório: /x")),
         {plain(QStringLiteral("O seguinte erro ocorreu.\rErro:Não é possível criar o "
                               "diretório: /x"))},
         {attention(QStringLiteral("O seguinte erro ocorreu...\rErro:Não é possível criar o "
                                   "diretório: /x"))}},
    };
    return table;
}

// Both handlers run with the default configuration and no debugger; SCOPED_TRACE names the failing
// case.
TEST(ErrorTranslation, EachHandlerShowsTheMessagesOfTheTable) {
    const auto config = core::UpdaterConfig::defaults();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::translateError(c.error, ExceptionHandler::TrataExcecao, false, config),
                  c.trataExcecao);
        EXPECT_EQ(core::translateError(c.error, ExceptionHandler::AppException, false, config),
                  c.appException);
    }
}

// With a debugger, the exception window shows the access violation that the table expects it to
// keep silent.
TEST(ErrorTranslation, AccessViolationIsShownUnderADebugger) {
    const core::ErrorDescription error{ErrorKind::AccessViolation, std::nullopt,
                                       QStringLiteral("at 0x0")};
    EXPECT_EQ(core::translateError(error, ExceptionHandler::AppException, true,
                                   core::UpdaterConfig::defaults()),
              QList<Notice>{attention(kAccessViolation + QStringLiteral("at 0x0"))});
}

// Only the notice's opening sentence and the presence of the configured contact and e-mail are
// checked, not the full text.
TEST(ErrorTranslation, CorruptionNamesTheConfiguredSupportContact) {
    auto config = core::UpdaterConfig::defaults();
    config.supportContact = QStringLiteral("Central de Atendimento");
    config.supportEmail = QStringLiteral("ajuda@example.com");
    const auto notices = core::translateError(server(335544404, QStringLiteral("corrupt")),
                                              ExceptionHandler::AppException, false, config);
    // The translation must give exactly one notice for this code.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(
        notices[0].text.startsWith(QStringLiteral("Foi detecado corrupção no Banco de Dados.\r")));
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("Central de Atendimento")));
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("ajuda@example.com")));
}

// describeError keeps the server code of a DatabaseError and maps each program error type to its
// kind. For core::Error it gives Other with the message unchanged, accented letters included, and
// a standard exception's what() text becomes the message.
TEST(ErrorTranslation, DescribesTheErrorsOfTheProgram) {
    const auto coded = core::describeError(core::DatabaseError(QStringLiteral("m"), 335544665));
    EXPECT_EQ(coded.kind, ErrorKind::Database);
    EXPECT_EQ(coded.serverCode, 335544665);
    EXPECT_EQ(core::describeError(core::ConversionError(QStringLiteral("c"))).kind,
              ErrorKind::Conversion);
    EXPECT_EQ(core::describeError(core::AccessViolation(QStringLiteral("a"))).kind,
              ErrorKind::AccessViolation);
    const auto plainError = core::describeError(core::Error(QStringLiteral("Erro é")));
    EXPECT_EQ(plainError.kind, ErrorKind::Other);
    EXPECT_EQ(plainError.message, QStringLiteral("Erro é"));
    EXPECT_EQ(core::describeError(std::runtime_error("boom")).message, QStringLiteral("boom"));
}

} // namespace

/*
 * Turns database error reports into the Portuguese texts the users see. TraduzCodigoBanco answers
 * Firebird status codes from a fixed table, except one code whose text is built from the updater
 * configuration. matchTranslationRule tries twenty-three message rules in a fixed order and
 * returns the first that fits, together with its rule number and a display style for the handlers.
 * The structure texts for missing fields, columns and tables share the update instructions in
 * kUpdateStructure and kHowToUpdate. Parts of the server's text are cut out with the positionOf,
 * copyFrom and copyText helpers, so the rules depend on the exact wording of the English messages.
 */
#include "core/errors/DatabaseErrorMessages.h"

#include "core/settings/UpdaterConfig.h"
#include "core/support/TextPositions.h"

#include <map>

namespace core {
namespace {

// Shared by every structure message, so the advice to update the files reads the same in each; the
// parts are joined with carriage returns.
const QString kUpdateStructure = QStringLiteral("Atualize a estrutura dos arquivos!!!");
const QString kHowToUpdate =
    QStringLiteral("Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de "
                   "Dados\" !!!");

// This is the only text that depends on the configuration. The support contact and e-mail are
// spliced in as they are, so an empty field leaves a gap in the sentence.
QString corruptionMessage(const UpdaterConfig& config) {
    return QStringLiteral("Foi detecado corrupção no Banco de Dados.\r"
                          "Anote o módulo que você está operando e o que estava fazendo\r"
                          "e entre em contato com ") +
           config.supportContact + QStringLiteral(" pelo e-mail ") + config.supportEmail +
           QStringLiteral(".");
}

// The code table; the Boolean says whether the server's message follows.
struct CodeMessage {
    const char* text;
    // When true, TraduzCodigoBanco appends the server's message right after the text with nothing
    // in between. For example, code 335544402 gives "Internal ERROR. " followed by the message.
    bool withMessage;
};

// Built once, on the first call, as a function-local static, and only read afterwards. Lookups are
// by exact code, and a code absent from the map finds no entry rather than a default.
const std::map<qint64, CodeMessage>& codeTable() {
    static const std::map<qint64, CodeMessage> table = {
        {335544321, {"Expressão numérica inválida ou string truncada. Contate Suporte", false}},
        {335544324, {"Endereço inválido para o Banco de dados. Conexão não está Ativa", true}},
        {335544346, {"Tabelas de Sistema Corrompidas", false}},
        {335544363,
         {"Operação inválida. Transação inválida ou Nula. Reinicie o Computador ", false}},
        {335544375,
         {"O Serviço do Interbase está desligado.\rCausas prováveis:\r(*) O Interbase Server não "
          "foi instalado\r(*) O Interbase Server foi desinstalado do Servidor\r(*) O Serviço do "
          "Interbase Server não está sendo ativado na inicalização do Windows\rdigite "
          "CTRL+ALT+DEL Verifique se o serviço INTERBASE SERVER está ativo",
          false}},
        {335544402, {"Internal ERROR. ", true}},
        {335544415, {"Internal ERROR. ", true}},
        {335544451,
         {"A atualização atual conflita com outro processo na rede\rO Registro pode estar sendo "
          "atualizado por outro Usuário",
          false}},
        {335544466,
         {"Este registro não pode ser excluído porque\rExistem outros que dependem dele e que não "
          "foram excluídos",
          false}},
        {335544472,
         {"Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador", true}},
        {335544517, {"Exceção encontrata no banco de dados. ", true}},
        {335544531, {"Voce não pode entrar com um Registro NULO.", false}},
        {335544665, {"Chave Primária já existente. Regitro não pode ser duplicado", false}},
        {335544676, {"Falta de Memória no Servidor Interbase", false}},
        {335544706, {"O Nome do Servidor não foi Encontrado ", true}},
        {335544721, {"O servidor de rede selecionado no Kelvora não foi encontrado ", true}},
        {335544722, {"Erro na Conexão de Rede Local ", true}},
        {335544726, {"Erro Lendo dados da Conexão. Contate o Adminstrador da Rede", false}},
        {335544741,
         {"Base de Dados está fora do ar. Favor entrar\rem contato com o responsável pela rede "
          "na \rlocalidade selecionada ou tente mais tarde.",
          false}},
        {335544751,
         {"O Protocolo de Rede informado na Conexão com o servidor Interbase é Inválido", false}},
        {335544753, {"Usuário Já Existente no Interbase", false}},
        {335544754, {"Erro Adicionando Usuário", false}},
        {335544755, {"Erro Modificando dados do Usuário", false}},
        {335544756, {"Erro deletando Usuário do Servidor Interbase", false}},
    };
    return table;
}

// The name between the quotes after "Field" (its second character up to the
// next quote).
QString quotedFieldName(const QString& message) {
    const qsizetype p = positionOf(QStringLiteral("Field"), message);
    const QString name = copyFrom(copyFrom(message, p + 6), 2);
    // The name ends at the first single quote in what the two copyFrom calls leave. When there is
    // none, the whole remainder is returned.
    const qsizetype quote = name.indexOf(QLatin1Char('\''));
    return quote < 0 ? name : name.left(quote);
}

QString fieldNotFoundMessage(const QString& message) {
    const qsizetype p = positionOf(QStringLiteral("Field"), message);
    // The table name is copied from the start of the message, bounded by p - 3, that is, from the
    // text in front of "Field".
    const QString table = copyText(message, 1, p - 3);
    return QStringLiteral("O Campo \"") + quotedFieldName(message) +
           QStringLiteral("\" não foi encontrado na tabela ") + table + QStringLiteral("!! ") +
           QLatin1Char('\r') + kUpdateStructure + QLatin1Char('\r') + kHowToUpdate +
           QStringLiteral("\r\r") +
           QStringLiteral("Caso a atualização não resolver o problema, atualize a \"Definição das "
                          "tabelas\"-\"TABDEF\" pelo \"ATUALIZADOR AUTOMÁTICO\" ou pela internet "
                          "no site.");
}

// Unlike the not-found text, this one names no table and sends the user to the structure
// correction menu instead of the update menu.
QString fieldTypeChangedMessage(const QString& message) {
    return QStringLiteral("O Tipo do Campo \"") + quotedFieldName(message) +
           QStringLiteral("\" foi modificado !!  ") + QLatin1Char('\r') + kUpdateStructure +
           QLatin1Char('\r') +
           QStringLiteral("Entre no \"Módulo Principal\"- Menu \"Utilitarios\"-\"Correção da Base "
                          "de Dados\" - \"Correção da Estrutura\"!!!") +
           QStringLiteral("\r\r") +
           QStringLiteral("Caso a atualização não resolver o problema, atualize a \"Definição das "
                          "tabelas\" pela internet no site.");
}

// The text of message from position index up to the next line feed.
QString restOfLine(const QString& message, qsizetype index) {
    const QString rest = copyFrom(message, index);
    // With no line feed, everything from index on is returned. A carriage return just before the
    // feed stays in the result.
    const qsizetype feed = rest.indexOf(QLatin1Char('\n'));
    return feed < 0 ? rest : rest.left(feed);
}

// Only these two exact names are spelled out. Any other name, including the same name in other
// capitalisation, is shown as the server gave it.
QString rangeFieldName(const QString& field) {
    if (field == QLatin1String("PercConsumo"))
        return QStringLiteral("Percentual de Consumo");
    if (field == QLatin1String("PercPerda"))
        return QStringLiteral("Percentual da Perda");
    return field;
}

QString rangeMessage(const QString& message) {
    // The text is cut at three markers: the value comes before "is not a valid value for field",
    // the field name lies between that and "The allowed range is", and the low and high limits sit
    // on either side of "to". Each piece is trimmed, and a percent sign follows the value and the
    // upper limit whatever the field.
    const qsizetype a = positionOf(QStringLiteral("is not a valid value for field"), message);
    const qsizetype b = positionOf(QStringLiteral("The allowed range is"), message);
    const qsizetype t = positionOf(QStringLiteral("to"), message);
    const QString value = copyText(message, 1, a - 1);
    const QString field = rangeFieldName(copyText(message, a + 32, b - a - 35));
    const QString low = copyText(message, b + 20, t - b - 20);
    const QString high = copyFrom(message, t + 2);
    return QStringLiteral("O Valor Informado de: <") + value.trimmed() +
           QStringLiteral("%> é Inválido!!  O Valor do Campo  <") + field.trimmed() +
           QStringLiteral(">  deve estar entre  <") + low.trimmed() + QStringLiteral(">  e  <") +
           high.trimmed() + QStringLiteral("%>");
}

// "O Campo " + F + " deve ser preenchido!!"
QString requiredFieldMessage(const QString& field) {
    // Rules 6 and 9 pass in the field name cut from the server's text.
    return QStringLiteral("O Campo ") + field + QStringLiteral(" deve ser preenchido!!");
}

// This check is case-sensitive, unlike the checks against the uppercased copy, so rules built on
// has() match only the message's exact capitalisation.
bool has(const QString& message, const char* part) {
    return message.contains(QLatin1String(part));
}

} // namespace

// Code 335544404 is answered before the table is consulted. Codes not in the table give an empty
// text, which ErrorTranslation takes as the cue to fall back to its generic handling. A code with
// withMessage false returns only the table's text and drops the server's message.
QString TraduzCodigoBanco(qint64 code, const QString& message, const UpdaterConfig& config) {
    if (code == 335544404)
        return corruptionMessage(config);
    const auto found = codeTable().find(code);
    if (found == codeTable().end())
        return {};
    const QString text = QString::fromUtf8(found->second.text);
    return found->second.withMessage ? text + message : text;
}

QString missingColumnMessage(const QString& message) {
    // The position is found in the uppercased copy but applied to the original message, so the
    // column name keeps its case; this relies on asciiUpper leaving the length unchanged. The name
    // runs from p + 8 to the end of that line.
    const qsizetype p = positionOf(QStringLiteral("UNKNOWN"), asciiUpper(message));
    return QStringLiteral("O Campo \"") + restOfLine(message, p + 8) +
           QStringLiteral("\" não foi encontrado na tabela !! ") + QLatin1Char('\r') +
           kUpdateStructure + QLatin1Char('\r') + kHowToUpdate + QStringLiteral("\r\r") +
           QStringLiteral("Caso a atualização não resolver o problema, atualize a \"Definição das "
                          "tabelas\"-\"TABDEF\" através do módulo \"atualizador automático via "
                          "internet\" ou pelo site.");
}

QString missingTableMessage(const QString& message) {
    // This follows the same scheme as the column message, with "TABLE UNKNOWN" and an offset of
    // 14.
    const qsizetype p = positionOf(QStringLiteral("TABLE UNKNOWN"), asciiUpper(message));
    return QStringLiteral("A Tabela \"") + restOfLine(message, p + 14) +
           QStringLiteral("\" não foi encontrada no banco de dados !! ") + QLatin1Char('\r') +
           kUpdateStructure + QLatin1Char('\r') + kHowToUpdate + QStringLiteral("\r\r") +
           QStringLiteral("Caso a atualização não resolver o problema, atualize a \"Definição das "
                          "tabelas\"-\"TABDEF\" pelo atualizador automático ou pela internet no "
                          "site. ");
}

// Rules are tried top to bottom and the first match wins. An exact "Key violation" is rule 3, with
// the KeyViolation style, while "Key violation on table X" misses rule 3 and lands on rule 18,
// which appends the original message. Rule 23 returns any other non-empty message unchanged, so
// nullopt means only an empty message.
std::optional<RuleMatch> matchTranslationRule(const QString& m, bool mainWindowHandler) {
    // Rules 1, 2, 21 and 22 test this uppercased copy and so ignore case; the other rules test m
    // as it is.
    const QString upper = asciiUpper(m);
    using enum RuleStyle;
    // Both field rules need "Field" in this exact case. Rule 1 comes first, so a message
    // containing both "not found" and "is not of the expected type" counts as a missing field.
    if (has(m, "Field") && upper.contains(QLatin1String("NOT FOUND")))
        return RuleMatch{1, Structure, fieldNotFoundMessage(m)};
    if (has(m, "Field") && upper.contains(QLatin1String("IS NOT OF THE EXPECTED TYPE")))
        return RuleMatch{2, Structure, fieldTypeChangedMessage(m)};
    if (m == QLatin1String("Key violation"))
        return RuleMatch{3, KeyViolation,
                         QStringLiteral("Não foi possível inserir este Registro. Violação de "
                                        "Chave!!")};
    if (m == QLatin1String("Master has detail records. Cannot delete or modify."))
        return RuleMatch{4, Translated,
                         QStringLiteral("Não é possivel deletar este registro.\rEstá sendo "
                                        "utilizado em outro(s) cadastro(s).\r\rVerifique e tente "
                                        "novamente...")};
    if (has(m, "a valid date"))
        return RuleMatch{5, Translated, QStringLiteral("Data inválida, favor redigitá-la.")};
    if (has(m, "must have a value")) {
        // The field name is cut from the text between position 7 and the phrase.
        const qsizetype p = positionOf(QStringLiteral("must have a value"), m);
        return RuleMatch{6, Translated, requiredFieldMessage(copyText(m, 7, p - 8))};
    }
    if (has(m, "Record locked by another user"))
        return RuleMatch{7, Translated,
                         QStringLiteral("Acesso ao registro foi negado.\r\rO mesmo esta em uso por "
                                        "outro usuário.\r\rVerifique, ou tente mais tarde.")};
    if (m == QLatin1String("Record/Key deleted"))
        return RuleMatch{8, Translated,
                         QStringLiteral("Este registro foi excluído por outro usuário!!")};
    if (has(m, "Field value required")) {
        const qsizetype q = positionOf(QStringLiteral("Field:"), m);
        return RuleMatch{9, Translated, requiredFieldMessage(copyText(m, q + 7, q + 27))};
    }
    if (m == QLatin1String("Cannot perform this operation on a closed dataset"))
        return RuleMatch{10, Translated,
                         QStringLiteral("Um Arquivo utilizado por esta janela não está Aberto!!")};
    if (has(m, "There is no default printer currently selected"))
        return RuleMatch{11, Translated,
                         QStringLiteral("ATENÇÃO! Não existe impressora instala ou definida como "
                                        "padrão.")};
    // The text after the "File:" marker, to the end of the message, is appended as the file name.
    if (has(m, "Table does not exist")) {
        const qsizetype q = positionOf(QStringLiteral("File:"), m);
        return RuleMatch{12, Translated,
                         QStringLiteral("O Arquivo não existe. -> ") + copyFrom(m, q + 6)};
    }
    if (has(m, "Dataset not in edit or insert mode"))
        return RuleMatch{13, Translated,
                         QStringLiteral("O Arquivo não está em modo edição ou inserção!!")};
    if (has(m, "Cannot focus a disable"))
        return RuleMatch{14, Translated,
                         QStringLiteral("Não é possível focar uma janela invisível ou "
                                        "inexistente!!")};
    if (has(m, "empty dataset"))
        return RuleMatch{15, Translated, QStringLiteral("Operação inválida em uma tabela vazia!!")};
    if (has(m, "Circular datalinks are not"))
        return RuleMatch{16, Translated, QStringLiteral("Ocorreu um Circular Datalink!!")};
    if (has(m, "is not a valid floating point"))
        return RuleMatch{17, Translated, QStringLiteral("Número inválido favor redigitá-lo!")};
    if (has(m, "Key violation"))
        return RuleMatch{18, Translated,
                         QStringLiteral("Violação de chave primária! Código já existe! Verifique! "
                                        "\r") +
                             m};
    if (has(m, "Invalid input value."))
        return RuleMatch{19, Translated,
                         QStringLiteral("Conteúdo do campo informado Inválido!! Após [Ok], "
                                        "Pressione [Esc] para retornar o conteúdo anterior")};
    if (has(m, "is not a valid value for field"))
        return RuleMatch{20, Translated, rangeMessage(m)};
    // Only messages that no earlier rule took reach this check. The original message follows the
    // warning with no separator.
    if (upper.contains(QLatin1String("UNABLE TO COMPLETE")))
        return RuleMatch{21, ConnectionFailure,
                         QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!") + m};
    // Only the main window's handler gets the column rule. For the other handler such a message
    // falls through to rule 23 and is shown unchanged.
    if (mainWindowHandler && upper.contains(QLatin1String("COLUMN UNKNOWN")))
        return RuleMatch{22, Structure, missingColumnMessage(m)};
    if (!m.isEmpty())
        return RuleMatch{23, Translated, m};
    return std::nullopt;
}

} // namespace core

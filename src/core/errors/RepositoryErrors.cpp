/*
 * Translates repository failure messages into a list of boxes. Each check runs independently, so
 * one message can produce several notices, in the order of the checks. Two checks query the yearly
 * database and swallow its exceptions, and a deadlock also asks the caller to terminate. When
 * nothing matched, or the lock check threw, a generic box with the raw message is added last.
 * traduzErroBanco shows the whole list through the notifier and only then runs the terminate
 * callback.
 */
#include "core/errors/RepositoryErrors.h"

#include "core/support/TextPositions.h"

namespace core {
namespace {

const QString kAttention = QStringLiteral("Atenção!!! \r\r");

Notice ownedWarning(const QString& text) {
    return {QStringLiteral("Atenção"), text, NoticeIcon::Warning, true};
}

Notice errorBox(const QString& text) {
    return {QStringLiteral("Erro"), text, NoticeIcon::Error, false};
}

// A line feed and the message's text from word up to and including the next
// double quote.
QString checkedPart(const QString& message, const QString& upper, const QString& word) {
    // The position found in the uppercased copy is used on the original message, which assumes
    // both have the same length. The quote search starts at the word itself: for constraint
    // "FK_ITEM" on "T", the first quote after F closes the name, giving a line feed and FK_ITEM".
    // Without a later quote, the rest of the message is taken.
    const qsizetype start = upper.indexOf(word);
    const qsizetype quote = message.indexOf(QLatin1Char('"'), start);
    const QString part = quote < 0 ? message.mid(start) : message.mid(start, quote - start + 1);
    return QLatin1Char('\n') + part;
}

// All four constraint-name fragments must appear; any one alone is not enough.
bool detailKeyViolation(const QString& upper) {
    return upper.contains(QLatin1String("UNQ1_DESCON_DETALHE")) &&
           upper.contains(QLatin1String("_RECEIT_DESCON_DETALHE")) &&
           upper.contains(QLatin1String("_DESCSUB")) && upper.contains(QLatin1String("_SUBORD"));
}

bool detailControlledByReceipt(YearlyDatabase& yearly) {
    // Reads the yearly database and may throw; the caller catches that. After trimming, a
    // receitaDetalhe of "N" or "ME", or a ctaPagDesco of "N", makes this true.
    const YearlyDatabase::DetailSettings settings = yearly.detailSettings();
    const QString receita = settings.receitaDetalhe.trimmed();
    return receita == QLatin1String("N") || receita == QLatin1String("ME") ||
           settings.ctaPagDesco.trimmed() == QLatin1String("N");
}

QString maintenanceLockMessage(const QString& message, YearlyDatabase& yearly) {
    const YearlyDatabase::MaintenanceLock lock = yearly.maintenanceLock();
    // Only an exact "S" counts as locked. Any other value, blank included, returns the message
    // unchanged, so the box shows only the raw text.
    if (lock.bloqBanco != QLatin1String("S"))
        return message;
    return kAttention +
           QStringLiteral("Operação não permitida, banco de dados bloqueado para "
                          "manutenção!\r\rA Operação será cancelada.\r\rUsuário responsável pelo "
                          "bloqueio: ") +
           lock.bloqNome + QLatin1Char('\r') + QStringLiteral("Mensagem do usuário: ") +
           lock.bloqMsg + QStringLiteral("\r\rErro:") + message;
}

} // namespace

RepositoryErrorTranslation translateRepositoryError(const QString& m, YearlyDatabase& yearly) {
    RepositoryErrorTranslation result;
    QList<Notice>& shown = result.notices;
    const QString upper = asciiUpper(m);

    // When the settings give false, or reading them throws, this check adds nothing and later
    // checks or the fallback decide.
    if (detailKeyViolation(upper)) {
        try {
            if (detailControlledByReceipt(yearly))
                shown.append(ownedWarning(
                    QStringLiteral(
                        "Violação de Chave Única de Detalhamento ao inserir descontos de "
                        "pagamento!\r\rConforme parametrizado, o sistema está controlando o saldo "
                        "financeiro do desconto pelo Detalhamento da Ficha de Receita. "
                        "\r\rVerifique se existe Detalhamento da Conta Corrente igual o "
                        "Detalhamento da Ficha de Receita. \r\rOBS: Esta verificação ocorre "
                        "independente do Detalhamento da Conta Corrente possuir data de "
                        "encerramento. \r\rDescrição do problema: \r") +
                    m));
        } catch (...) {
            // The yearly database could not tell: the check shows nothing.
        }
    }
    if (upper.contains(QLatin1String("DEADLOCK"))) {
        shown.append(ownedWarning(
            QStringLiteral("Ocorreram Problemas e o sistema será finalizado!\r\rTente novamente! "
                           "Se persistir o problema entre em contato com seu representante ou "
                           "suporte técnico, informando o problema abaixo.\r\rDescrição do "
                           "problema: \r") +
            m));
        // This is the only check that sets terminate. Later checks still run, and their notices
        // are shown before termination.
        result.terminate = true;
    }
    if (upper.contains(QLatin1String("VALOR_MENOR_ANULADO")))
        shown.append(errorBox(
            kAttention +
            QStringLiteral("Erro de checagem! Com essa alteração o valor poderá ficar negativo "
                           "devido já existir uma anulação! \rA Operação será cancelada.\r\r "
                           "Checagem:") +
            checkedPart(m, upper, QStringLiteral("VALOR_MENOR_ANULADO"))));
    if (upper.contains(QLatin1String("FK_")))
        shown.append(errorBox(kAttention +
                              QStringLiteral("Existem Registros que dependem do Registro que você "
                                             "está tentando alterar ou excluir...\rA Operação "
                                             "será cancelada.\r\r Erro de chave estrangeira:") +
                              checkedPart(m, upper, QStringLiteral("FK_"))));
    // This box shows the uppercased message, not the original.
    if (upper.contains(QLatin1String("UNIQUE INDEX")) || upper.contains(QLatin1String("PK_")))
        shown.append(errorBox(kAttention +
                              QStringLiteral("Violação de Chave Primária! Registro já "
                                             "Existe...\r\rA Operação será cancelada.\r") +
                              upper));
    if (upper.contains(QLatin1String("MUST HAVE A VALUE")))
        shown.append(errorBox(kAttention + QStringLiteral("Campo de Preenchimento "
                                                          "Obrigatório!!!\r\rFavor Informar um "
                                                          "Valor")));
    if (upper.contains(QLatin1String("COLUMN UNKNOWN")))
        shown.append(errorBox(kAttention +
                              QStringLiteral("Campo não encontrado na Tabela do Banco de "
                                             "Dados...\rEfetuar Atualização do TABDEF...\r\rPode "
                                             "ser Necessário Atualizar o Banco do Exercicio "
                                             "Anterior\r\rErro Campo Não Encontrado:") +
                              upper));
    bool lockCheckFailed = false;
    // These markers keep ç, ã and ó in lower case because they are matched against the asciiUpper
    // copy, where those letters stay as they were.
    if (upper.contains(QStringLiteral("OPERAçãO NãO PERMITIDA, BANCO DE DADOS BLOQUEADO!")) ||
        upper.contains(QStringLiteral("FALHA CATASTRóFICA"))) {
        try {
            shown.append(errorBox(maintenanceLockMessage(m, yearly)));
        } catch (...) {
            // On failure the lock box is skipped, and the flag forces the generic box below even
            // when earlier checks already added notices.
            lockCheckFailed = true;
        }
    }
    if (shown.isEmpty() || lockCheckFailed)
        shown.append(errorBox(QStringLiteral("Ocorreram Problemas...\r") + m));
    return result;
}

void traduzErroBanco(const QString& message, YearlyDatabase& yearly, Notifier& notifier,
                     const std::function<void()>& terminate) {
    const RepositoryErrorTranslation translation = translateRepositoryError(message, yearly);
    for (const Notice& notice : translation.notices)
        notifier.notify(notice);
    // An empty std::function is skipped, so without a callback a deadlock is only reported.
    if (translation.terminate && terminate)
        terminate();
}

} // namespace core

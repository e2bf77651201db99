/*
 * Feeds core::serviceFailureReason the console text of service batches and checks what it
 * extracts. It should return what the batch printed between its opening notice and its "Erro ao
 * ..." line, or an empty string when the batch printed nothing there, succeeded, or printed
 * nothing at all. Each case is traced with its output, so a failed comparison shows which batch
 * produced it.
 */
#include "core/schedule/ServiceFailureReason.h"

#include <gtest/gtest.h>

namespace {

// Every failing batch prints this after its failure line, and none of it may end up in the reason.
const QString kTail = QStringLiteral("\r\n"
                                     "echo ÜÜÜ\r\n"
                                     "              !!!  Ocorreram problemas  !!!\r\n");

TEST(ServiceFailureReason, IsWhatWasSaidBeforeTheBatchsFailureLine) {
    // Blank lines are dropped, and the lines that remain come back joined by a single carriage
    // return, as the second case expects. A line ended by a bare newline, as in the first case, is
    // taken whole.
    const struct {
        QString output;
        QString reason;
    } cases[] = {
        {QStringLiteral("\r\nAguarde... Instalando Servico !\r\n\r\n"
                        "Nenhum gerenciador de serviços (systemd) está em execução.\n"
                        "Erro ao instalar o servico...\r\n") +
             kTail,
         QStringLiteral("Nenhum gerenciador de serviços (systemd) está em execução.")},
        {QStringLiteral("\r\n\r\nO nome de serviço é inválido.\r\n\r\n"
                        "Obtenha mais ajuda digitando NET HELPMSG 2185.\r\n\r\n"
                        "Erro ao iniciar o servico...\r\n") +
             kTail,
         QStringLiteral("O nome de serviço é inválido.\r"
                        "Obtenha mais ajuda digitando NET HELPMSG 2185.")},
        // The program said nothing.
        {QStringLiteral("\r\nAguarde... Desinstalando Servico !\r\n\r\n"
                        "Erro ao desinstalar o servico...\r\n") +
             kTail,
         QString()},
        // A batch that went well, or one that never reached its step.
        {QStringLiteral("\r\nO serviço foi iniciado com êxito.\r\n"
                        "         !!!  Operacao concluida com exito  !!!\r\n"),
         QString()},
        {QString(), QString()},
    };
    for (const auto& batch : cases) {
        SCOPED_TRACE(batch.output.toStdString());
        EXPECT_EQ(core::serviceFailureReason(batch.output).toStdString(),
                  batch.reason.toStdString());
    }
}

} // namespace

/*
 * Decides which message box, if any, each application-wide exception handler shows for an
 * exception. describeError first reduces the exception to a kind, an optional server code and a
 * message. translateError then routes by kind: database errors go through the code table or the
 * message rules, and anything unmatched goes through otherError. The handler chooses the caption,
 * icon and last flag of each Notice: plain or information boxes for the main window, the "Atenção"
 * box for the exception window.
 */
#include "core/errors/ErrorTranslation.h"

#include "core/errors/DatabaseErrorMessages.h"
#include "core/support/Error.h"
#include "core/support/TextPositions.h"

namespace core {
namespace {

Notice plainBox(const QString& text) {
    return {QLatin1String(kPlainBoxCaption), text, NoticeIcon::None, false};
}

Notice informationDialog(const QString& text) {
    return {QString::fromUtf8(kInformationCaption), text, NoticeIcon::Information, false};
}

Notice attention(const QString& text, NoticeIcon icon = NoticeIcon::Information) {
    return {QStringLiteral("Atenção"), text, icon, true};
}

// The last flag is set only for the exception window, unlike attention, which always sets it.
Notice structureBox(const QString& text, bool mainWindow) {
    return {QStringLiteral("ERRO DE ESTRUTURA"), text, NoticeIcon::Information, !mainWindow};
}

// Table is checked before column, and both come before the handler split, so either handler shows
// a structure box for them. The connection wording reaches only the exception window, because the
// main window turns every remaining message into a plain box first.
QList<Notice> otherError(const QString& message, bool mainWindow) {
    const QString upper = asciiUpper(message);
    if (upper.contains(QLatin1String("TABLE UNKNOWN")))
        return {structureBox(missingTableMessage(message), mainWindow)};
    if (upper.contains(QLatin1String("COLUMN UNKNOWN")))
        return {structureBox(missingColumnMessage(message), mainWindow)};
    if (mainWindow)
        return {plainBox(QStringLiteral("O seguinte erro ocorreu.\rErro:") + message)};
    if (upper.contains(QLatin1String("UNABLE TO COMPLETE")))
        return {attention(QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!") + message)};
    return {attention(QStringLiteral("O seguinte erro ocorreu...\rErro:") + message)};
}

QList<Notice> databaseError(const ErrorDescription& error, bool mainWindow,
                            const UpdaterConfig& config) {
    if (error.serverCode) {
        // The client reports every failure with a code, most of them not in
        // the table (unknown table or column, I/O errors, conflicts): those
        // are shown as the errors without a message of their own.
        const QString text = TraduzCodigoBanco(*error.serverCode, error.message, config);
        // A code missing from the table, such as an unknown-column failure, ends in otherError and
        // so still gets its structure box.
        if (text.isEmpty())
            return otherError(error.message, mainWindow);
        return {mainWindow ? plainBox(text) : attention(text)};
    }
    const auto match = matchTranslationRule(error.message, mainWindow);
    // matchTranslationRule returns nothing only for an empty message, which then shows no box at
    // all.
    if (!match)
        return {};
    switch (match->style) {
    case RuleStyle::Structure:
        return {structureBox(match->text, mainWindow)};
    case RuleStyle::KeyViolation:
        return {mainWindow ? informationDialog(match->text)
                           : attention(match->text, NoticeIcon::Warning)};
    case RuleStyle::Translated:
        return {mainWindow ? informationDialog(match->text) : attention(match->text)};
    case RuleStyle::ConnectionFailure:
        return {mainWindow ? plainBox(match->text) : attention(match->text)};
    }
    // Reached only for a style value outside the enum.
    return {};
}

} // namespace

ErrorDescription describeError(const std::exception& error) {
    // Casts are tried in order and the first that succeeds decides. Only database errors carry a
    // server code.
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error))
        return {ErrorKind::Database, database->serverCode(), database->message()};
    if (const auto* conversion = dynamic_cast<const ConversionError*>(&error))
        return {ErrorKind::Conversion, std::nullopt, conversion->message()};
    if (const auto* violation = dynamic_cast<const AccessViolation*>(&error))
        return {ErrorKind::AccessViolation, std::nullopt, violation->message()};
    if (const auto* known = dynamic_cast<const Error*>(&error))
        return {ErrorKind::Other, std::nullopt, known->message()};
    // A foreign exception keeps its what() text, decoded with the local 8-bit encoding.
    return {ErrorKind::Other, std::nullopt, QString::fromLocal8Bit(error.what())};
}

QList<Notice> translateError(const ErrorDescription& error, ExceptionHandler handler,
                             bool debuggerAttached, const UpdaterConfig& config) {
    const bool mainWindow = handler == ExceptionHandler::TrataExcecao;
    switch (error.kind) {
    case ErrorKind::Database:
        return databaseError(error, mainWindow, config);
    case ErrorKind::Conversion: {
        const QString text = QStringLiteral("Data ou Número Inválido.\r Verifique se os dados "
                                            "digitados estão dentro da faixa permitida! O "
                                            "seguinte Erro Ocorreu:") +
                             error.message;
        return {mainWindow ? plainBox(text) : attention(text)};
    }
    case ErrorKind::AccessViolation: {
        const QString text = QStringLiteral("Erro de violação de compartilhamento de "
                                            "Memória.\rErro interno da aplicação.Anote o módulo "
                                            "que você está operando\r e contate seu "
                                            "representante...\r\r") +
                             error.message;
        if (mainWindow)
            return {plainBox(text)};
        // The exception window reports an access violation only while a debugger is attached;
        // otherwise the list is empty and nothing is shown.
        if (debuggerAttached)
            return {attention(text)};
        return {};
    }
    case ErrorKind::Other:
        return otherError(error.message, mainWindow);
    }
    return {};
}

} // namespace core

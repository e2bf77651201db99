#pragma once

#include <QString>
#include <optional>

namespace core {

struct UpdaterConfig;

// The Portuguese message for a Firebird status code; an empty text when the
// code is not one the users are told about. Some messages end with the
// server's own message.
QString TraduzCodigoBanco(qint64 code, const QString& message, const UpdaterConfig& config);

// How the exception handlers show the message of a matched rule.
enum class RuleStyle {
    Structure,         // "ERRO DE ESTRUTURA"
    KeyViolation,      // a warning
    Translated,        // an information
    ConnectionFailure, // shown like the errors without a rule of their own
};

struct RuleMatch {
    int rule = 0; // 1 to 23
    RuleStyle style = RuleStyle::Translated;
    QString text;
};

// The first of the translation rules for database errors without a server
// code that matches the message; nothing for an empty message. The rule for
// an unknown column applies only when the main window's handler asks.
std::optional<RuleMatch> matchTranslationRule(const QString& message, bool mainWindowHandler);

// Structure messages for a missing column (C) and a missing table (D), read
// from the line after the server's "Column unknown" or "Table unknown".
QString missingColumnMessage(const QString& message);
QString missingTableMessage(const QString& message);

} // namespace core

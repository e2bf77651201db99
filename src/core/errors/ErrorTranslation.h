#pragma once

#include "core/support/Notifier.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace core {

struct UpdaterConfig;

enum class ErrorKind {
    Database,        // the database or its access layer
    Conversion,      // a text that does not read as a date or number
    AccessViolation, // memory the program does not own
    Other,
};

// What the translation needs to know of an error.
struct ErrorDescription {
    ErrorKind kind = ErrorKind::Other;
    std::optional<qint64> serverCode; // database errors from the Firebird server
    QString message;
};

ErrorDescription describeError(const std::exception& error);

// The two application-wide exception handlers: the main window's, in force
// until the configuration file is first located, and the exception
// window's, in force from then on.
enum class ExceptionHandler { TrataExcecao, AppException };

// Captions of the plain box (the application's title) and of the standard
// information dialog.
inline constexpr const char* kPlainBoxCaption = "Atualizador";
inline constexpr const char* kInformationCaption = "Informação";

// The message boxes a handler shows for an error, in order (none or one).
// Owned boxes belong to the main window.
QList<Notice> translateError(const ErrorDescription& error, ExceptionHandler handler,
                             bool debuggerAttached, const UpdaterConfig& config);

} // namespace core

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace core {

// A failure of the system, carrying the Portuguese text shown to the user.
class Error : public std::exception {
public:
    explicit Error(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that does not read as the number, date or Boolean it should be.
class ConversionError : public Error {
public:
    using Error::Error;
};

// What the Firebird engine said besides its text: every status code, the
// server code first, and the operating system's own reason when it passed
// one on (a missing folder, a refused access): its number when known, and
// its text as the system gave it (a server's, in the server's language).
struct EngineStatus {
    QList<qint64> codes;
    std::optional<int> systemError;
    QString systemText;
};

// A failure reported by the database or the database layer. Errors that come
// from the Firebird server carry its status code (335544665 and so on).
class DatabaseError : public Error {
public:
    explicit DatabaseError(QString message, std::optional<qint64> serverCode = std::nullopt)
        : Error(std::move(message)) {
        if (serverCode)
            m_status.codes = {*serverCode};
    }
    DatabaseError(QString message, EngineStatus status)
        : Error(std::move(message))
        , m_status(std::move(status)) {}

    std::optional<qint64> serverCode() const noexcept {
        return m_status.codes.isEmpty() ? std::nullopt : std::optional(m_status.codes.first());
    }
    const EngineStatus& status() const noexcept { return m_status; }

private:
    EngineStatus m_status;
};

// The text of any failure: ours carry it, others give what they can.
inline QString errorMessage(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// An access to memory the program does not own, caught and turned into an
// error instead of ending the program.
class AccessViolation : public Error {
public:
    using Error::Error;
};

} // namespace core

#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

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

} // namespace core

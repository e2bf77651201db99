#pragma once

#include "core/repository/firebird/FirebirdReference.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <limits>
#include <variant>
#include <vector>

class QIODevice;

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace core {

class FirebirdTransaction;

// The value of one "?" parameter. A QByteArray is the content of a binary
// large object, a QIODevice* one read from the device to its end; an empty
// std::monostate is the null value.
using SqlValue = std::variant<std::monostate, QString, qint64, double, QDate, QTime, QDateTime,
                              QByteArray, QIODevice*>;

class FirebirdCursor;

// One prepared statement. Outside values always travel as parameters; the
// text given here is the program's own.
class FirebirdStatement {
public:
    FirebirdStatement(FirebirdTransaction& transaction, const QString& sql);
    ~FirebirdStatement();
    FirebirdStatement(const FirebirdStatement&) = delete;
    FirebirdStatement& operator=(const FirebirdStatement&) = delete;

    // Runs the statement with its parameters in order; returns the number of
    // rows it changed. Throws DatabaseError.
    qint64 execute(const std::vector<SqlValue>& parameters = {});
    // Opens the rows of a query.
    FirebirdCursor open(const std::vector<SqlValue>& parameters = {});

private:
    struct Message;
    Message inputMessage(const std::vector<SqlValue>& parameters);

    FirebirdTransaction& m_transaction;
    FirebirdReference<Firebird::IStatement> m_handle;
};

// The rows of an open query, one at a time. Reading a column of a null value
// gives an empty text, zero or an invalid date.
class FirebirdCursor {
public:
    FirebirdCursor(FirebirdCursor&& other) noexcept;
    FirebirdCursor& operator=(FirebirdCursor&&) = delete;
    ~FirebirdCursor();

    // Moves to the next row; false after the last.
    bool next();

    unsigned columnCount() const;
    // The index of the column of that name (or alias), compared without
    // regard to case; throws DatabaseError when there is none.
    unsigned column(const QString& name) const;

    bool isNull(unsigned column) const;
    QString text(unsigned column) const;
    qint64 integer(unsigned column) const;
    double number(unsigned column) const;
    QDate date(unsigned column) const;
    QTime time(unsigned column) const;
    QDateTime timestamp(unsigned column) const;
    // Writes a binary large object to the device; returns the bytes written.
    // Throws Error when the object holds more than limit bytes.
    qint64 readBlob(unsigned column, QIODevice& into,
                    qint64 limit = std::numeric_limits<qint64>::max()) const;

private:
    friend class FirebirdStatement;
    FirebirdCursor(FirebirdTransaction& transaction, FirebirdReference<Firebird::IResultSet> rows,
                   FirebirdReference<Firebird::IMessageMetadata> metadata);

    const unsigned char* field(unsigned column) const;
    unsigned type(unsigned column) const;
    qint64 scaled(unsigned column, int& scale) const;

    FirebirdTransaction& m_transaction;
    FirebirdReference<Firebird::IResultSet> m_rows;
    FirebirdReference<Firebird::IMessageMetadata> m_metadata;
    std::vector<unsigned char> m_buffer;
};

} // namespace core

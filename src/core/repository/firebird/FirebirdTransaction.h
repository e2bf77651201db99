#pragma once

#include "core/repository/firebird/FirebirdReference.h"

#include <QString>

namespace Firebird {
class ITransaction;
}

namespace core {

class FirebirdAttachment;

// How a transaction meets rows changed by others: it always reads the latest
// committed version, and either waits for a locked row or fails at once.
enum class LockWait { Wait, NoWait };

// One transaction, rolled back when it goes out of scope still active.
class FirebirdTransaction {
public:
    // Throws DatabaseError, also when the connection is not open. A table
    // given as reservedTable is reserved for this transaction's writes from
    // its start: others may read it, and their writes wait until this
    // transaction ends (as this one waits at its start for theirs).
    explicit FirebirdTransaction(FirebirdAttachment& attachment, LockWait wait = LockWait::Wait,
                                 const QString& reservedTable = {});
    ~FirebirdTransaction();
    FirebirdTransaction(const FirebirdTransaction&) = delete;
    FirebirdTransaction& operator=(const FirebirdTransaction&) = delete;

    bool isActive() const { return static_cast<bool>(m_handle); }
    // Both throw DatabaseError; the transaction is over either way.
    void commit();
    void rollback();

    FirebirdAttachment& attachment() const { return m_attachment; }
    Firebird::ITransaction* handle() const { return m_handle.get(); }

private:
    FirebirdAttachment& m_attachment;
    FirebirdReference<Firebird::ITransaction> m_handle;
};

} // namespace core

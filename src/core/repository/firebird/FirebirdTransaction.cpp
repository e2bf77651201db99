/*
 * Starts, commits and rolls back one Firebird transaction, building its parameter block from the
 * lock-wait mode and an optional reserved table. commit and rollback move the handle out first, so
 * the transaction counts as over even when the server call fails, and the destructor does not end
 * it a second time.
 */
#include "core/repository/firebird/FirebirdTransaction.h"

#include "core/repository/firebird/FirebirdAttachment.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/support/Error.h"

#include <firebird/Interface.h>
#include <utility>

namespace core {

FirebirdTransaction::FirebirdTransaction(FirebirdAttachment& attachment, LockWait wait,
                                         const QString& reservedTable)
    : m_attachment(attachment) {
    if (!attachment.isOpen())
        throw DatabaseError(QStringLiteral("A conexão com o banco de dados não está aberta."));
    FirebirdClient& client = attachment.client();
    FirebirdStatus status(client);
    Firebird::IXpbBuilder* tpb =
        client.util()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::TPB, nullptr, 0);
    // Checked here, so a failure to create the builder throws before any tag is inserted.
    status.check();
    tpb->insertTag(status.get(), isc_tpb_write);
    tpb->insertTag(status.get(), isc_tpb_read_committed);
    tpb->insertTag(status.get(), isc_tpb_rec_version);
    tpb->insertTag(status.get(), wait == LockWait::Wait ? isc_tpb_wait : isc_tpb_nowait);
    if (!reservedTable.isEmpty()) {
        tpb->insertString(status.get(), isc_tpb_lock_write, reservedTable.toLatin1().constData());
        tpb->insertTag(status.get(), isc_tpb_protected);
    }
    m_handle.reset(attachment.handle()->startTransaction(
        status.get(), tpb->getBufferLength(status.get()), tpb->getBuffer(status.get())));
    // Disposed before the status is checked, so the builder is released even when starting the
    // transaction failed.
    tpb->dispose();
    status.check();
}

FirebirdTransaction::~FirebirdTransaction() {
    // Empty after commit or rollback: the transaction is already over.
    if (!m_handle)
        return;
    FirebirdStatus status(m_attachment.client());
    m_handle->rollback(status.get());
    m_handle.ended(status);
}

void FirebirdTransaction::commit() {
    if (!m_handle)
        return;
    FirebirdReference<Firebird::ITransaction> handle = std::move(m_handle);
    FirebirdStatus status(m_attachment.client());
    handle->commit(status.get());
    // A failed commit leaves the transaction open, so it is rolled back under a status of its own,
    // and the commit's error is the one thrown below.
    if (status.failed()) {
        FirebirdStatus undo(m_attachment.client());
        handle->rollback(undo.get());
        handle.ended(undo);
    } else {
        handle.forget();
    }
    status.check();
}

void FirebirdTransaction::rollback() {
    if (!m_handle)
        return;
    FirebirdReference<Firebird::ITransaction> handle = std::move(m_handle);
    FirebirdStatus status(m_attachment.client());
    handle->rollback(status.get());
    handle.ended(status);
    status.check();
}

} // namespace core

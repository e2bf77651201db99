/*
 * Prepares SQL in a transaction, runs it or opens a cursor over its rows, and reads typed values
 * back. Before each run, inputMessage asks the statement for its parameter layout, checks the
 * count, retypes every parameter to the C++ type of its value and fills a buffer at that layout's
 * offsets. Binary large objects are written into the same transaction first and sent as their ids.
 * FirebirdCursor holds the result set and a single row buffer that each fetch overwrites; its
 * accessors read fields from that buffer by the output metadata's offsets and types. Text is
 * decoded by the column's character set and exact numbers by their decimal scale.
 */
#include "core/repository/firebird/FirebirdStatement.h"

#include "core/repository/firebird/FirebirdAttachment.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/support/Error.h"
#include "platform/AnsiCodePage.h"

#include <QIODevice>
#include <cmath>
#include <cstring>
#include <firebird/Interface.h>
#include <utility>

namespace core {
namespace {

// Character set ids whose text is UTF-8, and raw bytes.
constexpr unsigned kCharacterSetOctets = 1;
constexpr unsigned kCharacterSetUnicodeFss = 3;
constexpr unsigned kCharacterSetUtf8 = 4;

// Blob segments are written and read in pieces of this size (the client's
// limit is 64 KiB less one byte).
constexpr unsigned kSegmentSize = 32768;

// Times count ten-thousandths of a second, so one millisecond is 10 fractions.
constexpr unsigned kFractionsPerSecond = 10000;

// memcpy writes at any offset the metadata gives, whether or not it is aligned for T.
template <typename T>
void store(std::vector<unsigned char>& buffer, unsigned offset, const T& value) {
    std::memcpy(buffer.data() + offset, &value, sizeof value);
}

template <typename T>
T load(const unsigned char* field) {
    T value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

// 12:30:05.250 is sent with 250 × 10 = 2500 fractions.
ISC_TIME encodeTime(Firebird::IUtil* util, const QTime& time) {
    return util->encodeTime(static_cast<unsigned>(time.hour()),
                            static_cast<unsigned>(time.minute()),
                            static_cast<unsigned>(time.second()),
                            static_cast<unsigned>(time.msec()) * (kFractionsPerSecond / 1000));
}

ISC_DATE encodeDate(Firebird::IUtil* util, const QDate& date) {
    return util->encodeDate(static_cast<unsigned>(date.year()), static_cast<unsigned>(date.month()),
                            static_cast<unsigned>(date.day()));
}

// 2500 fractions give 250 ms; finer fractions are dropped, as 2507 also gives 250 ms.
QTime decodeTime(Firebird::IUtil* util, ISC_TIME value) {
    unsigned hours, minutes, seconds, fractions;
    util->decodeTime(value, &hours, &minutes, &seconds, &fractions);
    return QTime(static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
                 static_cast<int>(fractions / (kFractionsPerSecond / 1000)));
}

QDate decodeDate(Firebird::IUtil* util, ISC_DATE value) {
    unsigned year, month, day;
    util->decodeDate(value, &year, &month, &day);
    return QDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

// Octets go through Latin-1 so that each byte becomes exactly one character; any other set is read
// in the ANSI code page.
QString decodeText(const QByteArray& bytes, unsigned characterSet) {
    if (characterSet == kCharacterSetUnicodeFss || characterSet == kCharacterSetUtf8)
        return QString::fromUtf8(bytes);
    if (characterSet == kCharacterSetOctets)
        return QString::fromLatin1(bytes);
    return platform::fromAnsi(bytes);
}

// The SQL type of a parameter as this program sends it (the nullable form).
struct ParameterType {
    // The type without its nullable bit; a length of 0 means the statement's own type is left as
    // it is.
    unsigned type;
    unsigned length;
};

// Creates a blob in the transaction and fills the caller's id. A blob not closed by the time the
// writer goes is cancelled, so a throw during writing discards it.
class BlobWriter {
public:
    BlobWriter(FirebirdTransaction& transaction, ISC_QUAD& id)
        : m_client(transaction.attachment().client()) {
        FirebirdStatus status(m_client);
        m_blob.reset(transaction.attachment().handle()->createBlob(
            status.get(), transaction.handle(), &id, 0, nullptr));
        status.check();
    }
    ~BlobWriter() {
        if (!m_blob)
            return;
        FirebirdStatus status(m_client);
        m_blob->cancel(status.get());
        m_blob.ended(status);
    }
    BlobWriter(const BlobWriter&) = delete;
    BlobWriter& operator=(const BlobWriter&) = delete;

    // 70000 bytes go as segments of 32768, 32768 and 4464; the first failing segment throws.
    void write(const char* data, qint64 size) {
        FirebirdStatus status(m_client);
        while (size > 0) {
            const unsigned piece = static_cast<unsigned>(std::min<qint64>(size, kSegmentSize));
            m_blob->putSegment(status.get(), piece, data);
            status.check();
            data += piece;
            size -= piece;
        }
    }
    // A blob that fails to close is cancelled as the writer goes.
    void close() {
        FirebirdStatus status(m_client);
        m_blob->close(status.get());
        status.check();
        // A successful close has released the blob already; if close throws, m_blob still holds it
        // and the destructor cancels it.
        m_blob.forget();
    }

private:
    FirebirdClient& m_client;
    FirebirdReference<Firebird::IBlob> m_blob;
};

// A byte array is written whole; a device is read in segment-sized pieces until read() returns 0,
// and a read error throws with the device's text.
ISC_QUAD writeBlob(FirebirdTransaction& transaction, const SqlValue& value) {
    ISC_QUAD id{};
    BlobWriter blob(transaction, id);
    if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        blob.write(bytes->constData(), bytes->size());
    } else {
        QIODevice* device = std::get<QIODevice*>(value);
        QByteArray piece(kSegmentSize, Qt::Uninitialized);
        for (;;) {
            const qint64 read = device->read(piece.data(), piece.size());
            if (read < 0)
                throw Error(device->errorString());
            if (read == 0)
                break;
            blob.write(piece.constData(), read);
        }
    }
    blob.close();
    return id;
}

// Opens a blob by its id in the transaction; the destructor always closes it, ignores the outcome
// and lets go of the reference.
class BlobReader {
public:
    BlobReader(FirebirdTransaction& transaction, ISC_QUAD id)
        : m_client(transaction.attachment().client()) {
        FirebirdStatus status(m_client);
        m_blob.reset(transaction.attachment().handle()->openBlob(status.get(), transaction.handle(),
                                                                 &id, 0, nullptr));
        status.check();
    }
    ~BlobReader() {
        FirebirdStatus status(m_client);
        m_blob->close(status.get());
        m_blob.ended(status);
    }
    BlobReader(const BlobReader&) = delete;
    BlobReader& operator=(const BlobReader&) = delete;

    // Fills piece from the start with the next segment; 0 at the end.
    unsigned read(QByteArray& piece) {
        FirebirdStatus status(m_client);
        unsigned length = 0;
        const int result = m_blob->getSegment(status.get(), static_cast<unsigned>(piece.size()),
                                              piece.data(), &length);
        status.check();
        // A segment longer than piece comes back in parts, each returned with its length, so the
        // caller simply reads again.
        return result == Firebird::IStatus::RESULT_NO_DATA ? 0 : length;
    }

private:
    FirebirdClient& m_client;
    FirebirdReference<Firebird::IBlob> m_blob;
};

// The statement's own parameter layout, ready to be retyped: a builder
// holding it, and the type the statement gives each parameter.
struct InputLayout {
    FirebirdReference<Firebird::IMetadataBuilder> builder;
    std::vector<unsigned> types;
};

// Throws DatabaseError when the statement expects another number of
// parameters than count.
InputLayout describeInput(Firebird::IStatement* statement, FirebirdClient& client,
                          std::size_t count) {
    FirebirdStatus status(client);
    FirebirdReference<Firebird::IMessageMetadata> described(
        statement->getInputMetadata(status.get()));
    status.check();
    const unsigned expected = described->getCount(status.get());
    if (expected != count)
        throw DatabaseError(QStringLiteral("O comando espera %1 parâmetros e recebeu %2.")
                                .arg(expected)
                                .arg(count));
    // Types are kept as the statement gives them, nullable bit included.
    InputLayout layout{{}, std::vector<unsigned>(expected)};
    for (unsigned i = 0; i < expected; ++i)
        layout.types[i] = described->getType(status.get(), i);
    // The builder starts from the described layout, so a null parameter keeps the statement's own
    // type and length.
    layout.builder.reset(described->getBuilder(status.get()));
    status.check();
    return layout;
}

// The text parameters as they are sent, in the program's ANSI code page;
// empty for the other values.
std::vector<QByteArray> encodedTexts(const std::vector<SqlValue>& parameters) {
    // One entry per parameter, so texts[i] always belongs to parameters[i].
    std::vector<QByteArray> texts(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (const auto* text = std::get_if<QString>(&parameters[i]))
            texts[i] = platform::toAnsi(*text);
    }
    return texts;
}

// Each parameter retyped to the value given, so that the server converts it
// to the column's type and reports a value that does not fit; a null keeps
// the statement's type. Texts go in textCharacterSet.
FirebirdReference<Firebird::IMessageMetadata> retypeInput(const InputLayout& layout,
                                                          const std::vector<SqlValue>& parameters,
                                                          const std::vector<QByteArray>& texts,
                                                          unsigned textCharacterSet,
                                                          FirebirdClient& client) {
    FirebirdStatus status(client);
    Firebird::IMetadataBuilder* builder = layout.builder.get();
    const auto count = static_cast<unsigned>(layout.types.size());
    for (unsigned i = 0; i < count; ++i) {
        const SqlValue& value = parameters[i];
        // The nullable bit is cleared here and added back at setType, so every parameter can carry
        // a null.
        ParameterType type{layout.types[i] & ~1u, 0};
        if (std::holds_alternative<QString>(value)) {
            // At least 1 so that an empty text still declares a field; a length of 0 would skip
            // the setLength and setCharSet below. The actual length 0 goes in the buffer.
            type = {SQL_VARYING, static_cast<unsigned>(std::max<qsizetype>(texts[i].size(), 1))};
        } else if (std::holds_alternative<qint64>(value)) {
            type = {SQL_INT64, sizeof(ISC_INT64)};
        } else if (std::holds_alternative<double>(value)) {
            type = {SQL_DOUBLE, sizeof(double)};
        } else if (std::holds_alternative<QDate>(value)) {
            type = {SQL_TYPE_DATE, sizeof(ISC_DATE)};
        } else if (std::holds_alternative<QTime>(value)) {
            type = {SQL_TYPE_TIME, sizeof(ISC_TIME)};
        } else if (std::holds_alternative<QDateTime>(value)) {
            type = {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP)};
        } else if (!std::holds_alternative<std::monostate>(value)) {
            // Any other non-null value is a blob, sent as its eight-byte id with subtype 0.
            type = {SQL_BLOB, sizeof(ISC_QUAD)};
        }
        builder->setType(status.get(), i, type.type + 1);
        if (type.length == 0)
            continue;
        builder->setLength(status.get(), i, type.length);
        // Scale 0 makes the server read the value as given and convert it to the column's own
        // scale.
        builder->setScale(status.get(), i, 0);
        if (type.type == SQL_VARYING)
            builder->setCharSet(status.get(), i, textCharacterSet);
        if (type.type == SQL_BLOB)
            builder->setSubType(status.get(), i, 0);
    }
    FirebirdReference<Firebird::IMessageMetadata> metadata(builder->getMetadata(status.get()));
    status.check();
    return metadata;
}

// The values laid out as metadata places them, each with its null flag. A
// binary large object is written in the transaction first and goes as its
// id.
std::vector<unsigned char> fillInput(Firebird::IMessageMetadata* metadata,
                                     const std::vector<SqlValue>& parameters,
                                     const std::vector<QByteArray>& texts,
                                     FirebirdTransaction& transaction) {
    FirebirdClient& client = transaction.attachment().client();
    Firebird::IUtil* util = client.util();
    FirebirdStatus status(client);
    // Zero-filled, of the retyped message's length.
    std::vector<unsigned char> buffer(metadata->getMessageLength(status.get()), 0);
    const auto count = static_cast<unsigned>(parameters.size());
    for (unsigned i = 0; i < count; ++i) {
        const SqlValue& value = parameters[i];
        const unsigned offset = metadata->getOffset(status.get(), i);
        // -1 in the null indicator marks a null; 0 marks a value.
        const ISC_SHORT null = std::holds_alternative<std::monostate>(value) ? -1 : 0;
        store(buffer, metadata->getNullOffset(status.get(), i), null);
        if (std::holds_alternative<QString>(value)) {
            const auto length = static_cast<ISC_USHORT>(texts[i].size());
            // A varying field is a two-byte length followed by the bytes: "abc" is the length 3
            // and then a, b, c.
            store(buffer, offset, length);
            std::memcpy(buffer.data() + offset + sizeof length, texts[i].constData(), length);
        } else if (const auto* number = std::get_if<qint64>(&value)) {
            store(buffer, offset, static_cast<ISC_INT64>(*number));
        } else if (const auto* real = std::get_if<double>(&value)) {
            store(buffer, offset, *real);
        } else if (const auto* date = std::get_if<QDate>(&value)) {
            store(buffer, offset, encodeDate(util, *date));
        } else if (const auto* time = std::get_if<QTime>(&value)) {
            store(buffer, offset, encodeTime(util, *time));
        } else if (const auto* stamp = std::get_if<QDateTime>(&value)) {
            const ISC_TIMESTAMP encoded{encodeDate(util, stamp->date()),
                                        encodeTime(util, stamp->time())};
            store(buffer, offset, encoded);
        } else if (null == 0) {
            store(buffer, offset, writeBlob(transaction, value));
        }
    }
    status.check();
    return buffer;
}

} // namespace

// An input message: its layout, and a buffer holding the parameter values.
struct FirebirdStatement::Message {
    FirebirdReference<Firebird::IMessageMetadata> metadata;
    std::vector<unsigned char> buffer;
};

FirebirdStatement::FirebirdStatement(FirebirdTransaction& transaction, const QString& sql)
    : m_transaction(transaction) {
    FirebirdAttachment& attachment = transaction.attachment();
    FirebirdStatus status(attachment.client());
    // The SQL text goes in the ANSI code page, in the attachment's dialect; the prefetch flag asks
    // for the metadata along with the prepare.
    const QByteArray text = platform::toAnsi(sql);
    m_handle.reset(attachment.handle()->prepare(
        status.get(), transaction.handle(), static_cast<unsigned>(text.size()), text.constData(),
        attachment.dialect(), Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    status.check();
}

FirebirdStatement::~FirebirdStatement() {
    // With no statement held there is nothing to free.
    if (!m_handle)
        return;
    FirebirdStatus status(m_transaction.attachment().client());
    m_handle->free(status.get());
    // free() releases the statement when it succeeds; ended() drops the reference either way, and
    // the outcome is ignored.
    m_handle.ended(status);
}

// The statement's parameters, retyped to the values given and filled with
// them.
FirebirdStatement::Message
FirebirdStatement::inputMessage(const std::vector<SqlValue>& parameters) {
    FirebirdAttachment& attachment = m_transaction.attachment();
    FirebirdClient& client = attachment.client();
    // Encoded once so that the length declared in retypeInput and the bytes copied in fillInput
    // come from the same array.
    const std::vector<QByteArray> texts = encodedTexts(parameters);
    Message message;
    // The builder from describeInput is released at the end of this statement, after retypeInput
    // has taken its metadata.
    message.metadata = retypeInput(describeInput(m_handle.get(), client, parameters.size()),
                                   parameters, texts, attachment.textCharacterSet(), client);
    message.buffer = fillInput(message.metadata.get(), parameters, texts, m_transaction);
    return message;
}

qint64 FirebirdStatement::execute(const std::vector<SqlValue>& parameters) {
    Message input = inputMessage(parameters);
    FirebirdStatus status(m_transaction.attachment().client());
    m_handle->execute(status.get(), m_transaction.handle(), input.metadata.get(),
                      input.buffer.data(), nullptr, nullptr);
    status.check();
    // The number of rows the statement changed, as an update or delete reports it.
    const auto changed = static_cast<qint64>(m_handle->getAffectedRecords(status.get()));
    status.check();
    return changed;
}

FirebirdCursor FirebirdStatement::open(const std::vector<SqlValue>& parameters) {
    Message input = inputMessage(parameters);
    FirebirdStatus status(m_transaction.attachment().client());
    // The output layout also serves as the cursor's row layout.
    FirebirdReference<Firebird::IMessageMetadata> output(m_handle->getOutputMetadata(status.get()));
    status.check();
    FirebirdReference<Firebird::IResultSet> rows(
        m_handle->openCursor(status.get(), m_transaction.handle(), input.metadata.get(),
                             input.buffer.data(), output.get(), 0));
    status.check();
    return FirebirdCursor(m_transaction, std::move(rows), std::move(output));
}

FirebirdCursor::FirebirdCursor(FirebirdTransaction& transaction,
                               FirebirdReference<Firebird::IResultSet> rows,
                               FirebirdReference<Firebird::IMessageMetadata> metadata)
    : m_transaction(transaction)
    , m_rows(std::move(rows))
    , m_metadata(std::move(metadata)) {
    FirebirdStatus status(transaction.attachment().client());
    // The row buffer is sized once; each fetch overwrites it.
    m_buffer.assign(m_metadata->getMessageLength(status.get()), 0);
}

// Moving leaves the source's references null, so its destructor returns at once.
FirebirdCursor::FirebirdCursor(FirebirdCursor&& other) noexcept = default;

FirebirdCursor::~FirebirdCursor() {
    if (!m_rows)
        return;
    FirebirdStatus status(m_transaction.attachment().client());
    m_rows->close(status.get());
    m_rows.ended(status);
}

bool FirebirdCursor::next() {
    FirebirdStatus status(m_transaction.attachment().client());
    const int result = m_rows->fetchNext(status.get(), m_buffer.data());
    status.check();
    // A fetched row gives RESULT_OK; the end of the rows gives false.
    return result == Firebird::IStatus::RESULT_OK;
}

// Points into the current row buffer, so it is valid only until the next fetch.
const unsigned char* FirebirdCursor::field(unsigned column) const {
    FirebirdStatus status(m_transaction.attachment().client());
    return m_buffer.data() + m_metadata->getOffset(status.get(), column);
}

unsigned FirebirdCursor::type(unsigned column) const {
    FirebirdStatus status(m_transaction.attachment().client());
    // The nullable bit is cleared so the result compares with the plain SQL_* types.
    return m_metadata->getType(status.get(), column) & ~1u;
}

unsigned FirebirdCursor::columnCount() const {
    FirebirdStatus status(m_transaction.attachment().client());
    return m_metadata->getCount(status.get());
}

// Aliases are compared without regard to case, and the first match wins: "nome" finds the alias
// NOME. No match throws.
unsigned FirebirdCursor::column(const QString& name) const {
    FirebirdStatus status(m_transaction.attachment().client());
    const unsigned count = m_metadata->getCount(status.get());
    for (unsigned i = 0; i < count; ++i) {
        if (QString::fromUtf8(m_metadata->getAlias(status.get(), i))
                .compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw DatabaseError(QStringLiteral("A consulta não tem a coluna %1.").arg(name));
}

bool FirebirdCursor::isNull(unsigned column) const {
    FirebirdStatus status(m_transaction.attachment().client());
    // A non-zero null indicator means the column is null in this row.
    return load<ISC_SHORT>(m_buffer.data() + m_metadata->getNullOffset(status.get(), column)) != 0;
}

// An exact number as stored, with its decimal scale.
qint64 FirebirdCursor::scaled(unsigned column, int& scale) const {
    FirebirdStatus status(m_transaction.attachment().client());
    // The scale is a power of ten: a stored 12345 with scale -2 stands for 123.45.
    scale = m_metadata->getScale(status.get(), column);
    switch (type(column)) {
    case SQL_SHORT:
        return load<ISC_SHORT>(field(column));
    case SQL_LONG:
        return load<ISC_LONG>(field(column));
    case SQL_INT64:
        return load<ISC_INT64>(field(column));
    default:
        break;
    }
    // Reported as 1-based, so column 0 is "1".
    throw DatabaseError(QStringLiteral("A coluna %1 não é numérica.").arg(column + 1));
}

QString FirebirdCursor::text(unsigned column) const {
    if (isNull(column))
        return {};
    FirebirdStatus status(m_transaction.attachment().client());
    const unsigned characterSet = m_metadata->getCharSet(status.get(), column);
    const unsigned char* data = field(column);
    switch (type(column)) {
    case SQL_TEXT: {
        // A fixed-length text takes all of its declared bytes, padding included.
        const unsigned length = m_metadata->getLength(status.get(), column);
        return decodeText(QByteArray(reinterpret_cast<const char*>(data), length), characterSet);
    }
    case SQL_VARYING: {
        const auto length = load<ISC_USHORT>(data);
        return decodeText(QByteArray(reinterpret_cast<const char*>(data + sizeof length), length),
                          characterSet);
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // Seventeen significant digits are enough for the text to read back as the same double.
        return QString::number(number(column), 'g', 17);
    case SQL_TYPE_DATE:
        return date(column).toString(Qt::ISODate);
    case SQL_TYPE_TIME:
        return time(column).toString(Qt::ISODate);
    case SQL_TIMESTAMP:
        return timestamp(column).toString(Qt::ISODate);
    default:
        break;
    }
    int scale = 0;
    const qint64 value = scaled(column, scale);
    // 12345 with scale -2 prints as "123.45", two decimals; scale 0 prints the integer exactly.
    return scale == 0 ? QString::number(value) : QString::number(number(column), 'f', -scale);
}

qint64 FirebirdCursor::integer(unsigned column) const {
    if (isNull(column))
        return 0;
    int scale = 0;
    const qint64 value = scaled(column, scale);
    // A scaled value goes through number() and is truncated toward zero: 123.45 gives 123.
    return scale == 0 ? value : static_cast<qint64>(number(column));
}

double FirebirdCursor::number(unsigned column) const {
    if (isNull(column))
        return 0;
    switch (type(column)) {
    case SQL_FLOAT:
        return load<float>(field(column));
    case SQL_DOUBLE:
        return load<double>(field(column));
    default:
        break;
    }
    int scale = 0;
    const qint64 value = scaled(column, scale);
    // 12345 × 10^-2 = 123.45.
    return static_cast<double>(value) * std::pow(10.0, scale);
}

QDate FirebirdCursor::date(unsigned column) const {
    if (isNull(column))
        return {};
    Firebird::IUtil* util = m_transaction.attachment().client().util();
    // For a timestamp column only its date part is decoded.
    if (type(column) == SQL_TIMESTAMP)
        return decodeDate(util, load<ISC_TIMESTAMP>(field(column)).timestamp_date);
    return decodeDate(util, load<ISC_DATE>(field(column)));
}

QTime FirebirdCursor::time(unsigned column) const {
    if (isNull(column))
        return {};
    Firebird::IUtil* util = m_transaction.attachment().client().util();
    if (type(column) == SQL_TIMESTAMP)
        return decodeTime(util, load<ISC_TIMESTAMP>(field(column)).timestamp_time);
    return decodeTime(util, load<ISC_TIME>(field(column)));
}

QDateTime FirebirdCursor::timestamp(unsigned column) const {
    if (isNull(column))
        return {};
    // Both parts come from the same field, decoded separately.
    return QDateTime(date(column), time(column));
}

qint64 FirebirdCursor::readBlob(unsigned column, QIODevice& into, qint64 limit) const {
    if (isNull(column))
        return 0;
    // A null blob writes nothing and returns 0.
    BlobReader blob(m_transaction, load<ISC_QUAD>(field(column)));
    qint64 total = 0;
    QByteArray piece(kSegmentSize, Qt::Uninitialized);
    while (const unsigned length = blob.read(piece)) {
        // With a limit of 100 and 90 bytes already written, a 20-byte segment throws; the 90 bytes
        // stay in the device.
        if (length > limit - total)
            throw Error(QStringLiteral("o arquivo guardado tem mais de %1 bytes").arg(limit));
        // A short write throws with the device's own error text.
        if (into.write(piece.constData(), length) != length)
            throw Error(into.errorString());
        total += length;
    }
    return total;
}

} // namespace core

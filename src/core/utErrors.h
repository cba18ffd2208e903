#pragma once
// The program's error contract: failures are exceptions that carry the message the user sees
// (or the engine's message); they are caught where a user's action or a run began, which rolls
// back its transaction and tells the user.

#include <QString>
#include <stdexcept>

class EQuellaryError : public std::runtime_error {
public:
    explicit EQuellaryError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// Every failure of the database layer, carrying SQLite's message and result code.
class EDatabaseError : public EQuellaryError {
public:
    explicit EDatabaseError(const QString &message, int code = 0) : EQuellaryError(message), FCode(code) {}
    // SQLite's (extended) result code; 0 when the layer itself refused.
    int Code() const { return FCode; }
    // The code of a database server that cannot be reached or refuses the connection (an
    // extended code of SQLITE_CANTOPEN): the message itself says why, in the user's words.
    static constexpr int ServerUnavailable = 14 | (0x51 << 8);
    // The code of a server database that holds no table at all: nobody has built the school in
    // it yet (another extended code of SQLITE_CANTOPEN; the message says so).
    static constexpr int ServerDatabaseEmpty = 14 | (0x52 << 8);
    // The code of a server statement that waited too long for rows another computer is changing,
    // or met its change (lock timeout, deadlock, serialization failure): an extended code of
    // SQLITE_BUSY.
    static constexpr int ServerRowsBusy = 5 | (0x51 << 8);
    // What happened in the user's words ("数据库正被其他程序使用，请稍后再试。", "磁盘空间不足。"
    // ...) when the code says it; otherwise the message.
    QString Reason() const;
    // True when the failure lies with the database file or the machine (locked, full, read-only,
    // unreadable) rather than with one row of data.
    bool IsEnvironmental() const;

private:
    int FCode = 0;
};

// A value that cannot be converted (a non-digit in an identity-card number, for instance).
class EConvertError : public EQuellaryError {
public:
    using EQuellaryError::EQuellaryError;
};

// A fault of the program itself (a call out of order, a broken assumption), not of the data
// or the database.
class ELogicError : public EQuellaryError {
public:
    using EQuellaryError::EQuellaryError;
};

// A file that cannot be read or written.
class EFileError : public EQuellaryError {
public:
    using EQuellaryError::EQuellaryError;
};

// What to tell the user about a failure: a database error's reason in the user's words where its
// code says it, otherwise the error's message.
QString ErrorReason(const EQuellaryError &error);

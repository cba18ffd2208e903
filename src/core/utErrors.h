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

// Every failure of the database layer, carrying SQLite's message.
class EDatabaseError : public EQuellaryError {
public:
    using EQuellaryError::EQuellaryError;
};

// A value that cannot be converted (a non-digit in an identity-card number, for instance).
class EConvertError : public EQuellaryError {
public:
    using EQuellaryError::EQuellaryError;
};

// A file that cannot be read or written.
class EFileError : public EQuellaryError {
public:
    using EQuellaryError::EQuellaryError;
};

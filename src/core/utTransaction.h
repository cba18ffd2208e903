#pragma once
// A write transaction held for the length of a run: begins on construction, commits on request
// and rolls back in its destructor whatever was thrown, so a failed run can never leave the
// connection inside a transaction.

class TDBConnection;

class TTransaction {
public:
    explicit TTransaction(TDBConnection &connection);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    void Commit();
    // Undoes the run's writes now (the destructor then has nothing left to do).
    void Rollback();
    bool Active() const { return FActive; }

private:
    TDBConnection &FConnection;
    bool FActive = false;
};

// For writers that must run inside their caller's transaction: throws ELogicError when none is
// open, so a writer can never commit row by row by mistake.
void RequireTransaction(const TDBConnection &connection);

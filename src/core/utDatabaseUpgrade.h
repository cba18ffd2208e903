#pragma once
// Brings a database made by an earlier installation up to the installed data of this program.
// Called once after a database is opened for reading and writing; idempotent.

class TDBConnection;

// Result 25 (the score of vital capacity) carries the item's own name "肺活量" (it was
// "肺活量评分"), so that the test environment record of item 4 covers it; an empty Sys_CFDefine
// receives the installed exercise prescription texts; the index on a student's number becomes
// unique (refused with the list of numbers held by several students, nothing removed). Runs in one
// transaction; does nothing (and takes no write lock) when the database is already up to date
// or opened read-only. Throws EDatabaseError when a statement fails (rolled back).
void UpgradeDatabase(TDBConnection &connection);

#pragma once
// Temporary files that a run writes beside their target and renames over it at the end. Their
// names carry the writing process's id, so that the next run of the same kind can tell the
// leftovers of a process that was killed from the file of one that is still writing.

#include <QString>

// target + "." + this process's id + ".tmp"
QString TemporaryNameBeside(const QString &target);

// Removes the temporaries (and their journals) in the folder whose names are a match of the
// wildcard pattern followed by "." + a process id + ".tmp", where that process no longer runs.
void RemoveLeftoverTemporaries(const QString &folder, const QString &pattern);

// True while a process with the id runs on this computer.
bool ProcessRuns(qint64 pid);

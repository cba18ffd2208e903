#pragma once
// The data module: the one database connection of the program and the values of the session.

#include "utDBConnection.h"
#include "utItemDict.h"
#include "utSQLDB.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class TObjInfoList;
class TScoreTables;
struct TInstallSettings;

// The general build's code; instrument-maker builds carry the maker's.
inline const QString GeneralBuildCode = QStringLiteral("00000");

struct TUpdateEntry {
    QString Version;     // newest version, a decimal number as text
    QString BuildCode;
    QString Address;     // download address
};

// The session: one connection with the values and caches that belong to it. Windows take it in
// their constructor, runs as a parameter; several sessions can live in one process.
class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    TDBConnection ADOConn;
    // "Select * from Info", held for the session.
    TDataSet qrySchool;

    int CurYear = 0;
    int ViewYear = 0;
    int UserID = -1;
    QString UserName;
    bool IsServer = false;
    bool InstrumentBuild = false;
    QString BuildCode = GeneralBuildCode;
    int TitleKind = 1;
    std::unique_ptr<TObjInfoList> ObjInfoList;
    // The standard's tables and the item dictionary as read on this session's connection.
    std::unique_ptr<TScoreTables> ScoreTables;
    TItemDict ItemDict;
    QVector<QPair<QString, QString>> VersionTable;   // (build code, version)
    QVector<TUpdateEntry> UpdateList;
    // The national platform: its server (update page, upload, website), the school's secret
    // shared with it and the key of its tokens. Never logged, shown or put on a command line.
    QString PlatformServer;
    QString PlatformSecret;
    QString TokenKey;

    // Edition and build from the installation's settings.
    void ApplySettings(const TInstallSettings &settings);

    // Opens "Select * from Info" and sets CurYear and ViewYear from it.
    void LoadSchoolYear();
    // Opens "Select * from Info" again (the school check after login).
    void OpenSchool();
    QString SchoolName() const;   // XName
    QString SchoolType() const;   // cx

    bool IsCurrentYear() const { return ViewYear == CurYear; }

    // Statements on this session's connection; positional lists bind "Param0", "Param1", ...
    TDataSet Open(const QString &sql, const TParams &params = {});
    TDataSet Open(const QString &sql, const QVariantList &params);
    int Exec(const QString &sql, const TParams &params = {});
    int Exec(const QString &sql, const QVariantList &params);
    // The program's own version: the VersionTable entry of BuildCode, empty when none.
    QString CurrentVersion() const;

    // Item settings lookups over the session cache (refreshed when the table changed).
    double GetObjectRatio(int resultCode, const QString &sexCode, int groupCode);
    // The weight as cached, without checking the table: for a run of look-ups right after a
    // RefreshObjInfoList.
    double CachedObjectRatio(int resultCode, const QString &sexCode, int groupCode) const;
    bool HasObjectSetting(int itemCode, const QString &sex, int gradeCode);
    // Clears and loads the cache when Obj_Info may have changed since the last load.
    void RefreshObjInfoList();

private:
    qint64 FObjInfoStamp = -1;
    quint64 FObjInfoSerial = 0;
    // The first weight of every (result, grade, sex code) in cache order.
    QHash<qint64, double> FRatios;
};


// The data module.
#include "utDM.h"

#include "utObjInfoClass.h"
#include "utScoreTables.h"
#include "utPubFunction.h"
#include "utSettings.h"
#include "utVersion.h"

// ADOConn is declared before ObjInfoList, ScoreTables and ItemDict in the class, so it is already
// constructed when they receive it here; reordering those declarations would hand them an
// unconstructed connection.
TDM::TDM()
    : ObjInfoList(std::make_unique<TObjInfoList>(ADOConn)), ScoreTables(std::make_unique<TScoreTables>(ADOConn)),
      ItemDict(ADOConn)
{
    // VersionTable starts with the general build alone, so CurrentVersion finds a version only
    // while BuildCode is GeneralBuildCode, unless more entries are added.
    VersionTable = {{GeneralBuildCode, QStringLiteral(QUELLARY_VERSION)}};
    UpdateList.clear();
}

TDM::~TDM() = default;

void TDM::ApplySettings(const TInstallSettings &settings)
{
    IsServer = settings.IsServer;
    InstrumentBuild = settings.InstrumentBuild;
    BuildCode = settings.BuildCode;
    TitleKind = settings.TitleKind;
    PlatformServer = settings.PlatformServer;
    PlatformSecret = settings.PlatformSecret;
    TokenKey = settings.TokenKey;
}

void TDM::LoadSchoolYear()
{
    OpenSchool();
    // An empty Info table gives year 0; ViewYear follows CurYear so that IsCurrentYear starts out
    // true.
    CurYear = qrySchool.IsEmpty() ? 0 : qrySchool.AsInteger(QStringLiteral("CurYear"));
    ViewYear = CurYear;
}

void TDM::OpenSchool()
{
    qrySchool = TSQLDB(&ADOConn).Open(QStringLiteral("Select * from Info"));
}

QString TDM::SchoolName() const
{
    return qrySchool.IsEmpty() ? QString() : qrySchool.AsString(QStringLiteral("XName"));
}

QString TDM::SchoolType() const
{
    return qrySchool.IsEmpty() ? QString() : qrySchool.AsString(QStringLiteral("cx"));
}

QString TDM::CurrentVersion() const
{
    for (const auto &entry : VersionTable)
        if (entry.first == BuildCode)
            return entry.second;
    return QString();
}

namespace {
qint64 RatioKey(int resultCode, int groupCode, const QString &sexCode)
{
    // Packs the three codes into one key: the sex in the two low bits (1 for "1", 2 for any other
    // code), the group from bit 2 and the result from bit 33. Example: result 5, group 11, sex "1"
    // gives 5<<33 ^ 44 ^ 1 = 42949673005.
    return (qint64(resultCode) << 33) ^ (qint64(groupCode) << 2) ^ (sexCode == QStringLiteral("1") ? 1 : 2);
}
} // namespace

void TDM::RefreshObjInfoList()
{
    const qint64 stamp = ADOConn.TableStamp({QStringLiteral("Obj_Info"), QStringLiteral("Code03Dict")});
    // The serial is compared too, because a stamp of a new opening can equal one of the old
    // opening.
    if (stamp == FObjInfoStamp && ADOConn.Serial() == FObjInfoSerial)
        return;
    ObjInfoList->Clear();
    ObjInfoList->Load();
    FRatios.clear();
    for (const TObjInfo *info : ObjInfoList->ObjInfos()) {
        const qint64 key = RatioKey(info->Object_ID, info->Class_ID, SexCodeOf(info->Sex));
        if (!FRatios.contains(key))
            FRatios.insert(key, info->ObjectRatio);
    }
    FObjInfoStamp = stamp;
    FObjInfoSerial = ADOConn.Serial();
}

double TDM::GetObjectRatio(int resultCode, const QString &sexCode, int groupCode)
{
    RefreshObjInfoList();
    return CachedObjectRatio(resultCode, sexCode, groupCode);
}

double TDM::CachedObjectRatio(int resultCode, const QString &sexCode, int groupCode) const
{
    // RatioKey files every code other than "1" under 2, so without this check an unknown code
    // would pick up the weights of sex "2".
    if (sexCode != QStringLiteral("1") && sexCode != QStringLiteral("2"))
        return 0;
    return FRatios.value(RatioKey(resultCode, groupCode, sexCode), 0);
}

bool TDM::HasObjectSetting(int itemCode, const QString &sex, int gradeCode)
{
    RefreshObjInfoList();
    for (const TObjInfo *info : ObjInfoList->ObjInfos())
        if (info->Object_ID == itemCode && info->Class_ID == gradeCode && info->Sex == sex)
            return true;
    return false;
}

TDataSet TDM::Open(const QString &sql, const TParams &params)
{
    return TSQLDB(&ADOConn).Open(sql, params);
}

TDataSet TDM::Open(const QString &sql, const QVariantList &params)
{
    return TSQLDB(&ADOConn).Open(sql, params);
}

int TDM::Exec(const QString &sql, const TParams &params)
{
    return TSQLDB(&ADOConn).Exec(sql, params);
}

int TDM::Exec(const QString &sql, const QVariantList &params)
{
    return TSQLDB(&ADOConn).Exec(sql, params);
}

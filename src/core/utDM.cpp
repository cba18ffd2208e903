#include "utDM.h"

#include "scoring/utObjInfoClass.h"
#include "utSettings.h"

TDM *DM = nullptr;

TDM::TDM() : ObjInfoList(std::make_unique<TObjInfoList>())
{
    VersionTable = {{GeneralBuildCode, QStringLiteral("3.0")}};
    UpdateList.clear();
    DM = this;
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

void TDM::ApplySettings(const TInstallSettings &settings)
{
    IsServer = settings.IsServer;
    InstrumentBuild = settings.InstrumentBuild;
    BuildCode = settings.BuildCode;
    TitleKind = settings.TitleKind;
    PlatformSecret = settings.PlatformSecret;
}

void TDM::LoadSchoolYear()
{
    OpenSchool();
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

void TDM::RefreshObjInfoList()
{
    const qint64 stamp = ADOConn.TableStamp(QStringLiteral("Obj_Info")) ^ (ADOConn.TableStamp(QStringLiteral("Code03Dict")) << 1);
    if (stamp == FObjInfoStamp && FObjInfoStamp != -1)
        return;
    ObjInfoList->Clear();
    ObjInfoList->Load();
    FObjInfoStamp = stamp;
}

double TDM::GetObjectRatio(int resultCode, const QString &sexCode, int groupCode)
{
    RefreshObjInfoList();
    for (const TObjInfo *info : ObjInfoList->ObjInfos()) {
        const QString infoSexCode = info->Sex == QStringLiteral("男") ? QStringLiteral("1") : QStringLiteral("2");
        if (info->Object_ID == resultCode && info->Class_ID == groupCode && infoSexCode == sexCode)
            return info->ObjectRatio;
    }
    return 0;
}

bool TDM::HasObjectSetting(int itemCode, const QString &sex, int gradeCode)
{
    RefreshObjInfoList();
    for (const TObjInfo *info : ObjInfoList->ObjInfos())
        if (info->Object_ID == itemCode && info->Class_ID == gradeCode && info->Sex == sex)
            return true;
    return false;
}

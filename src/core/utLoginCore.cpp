// The login.
#include "utLoginCore.h"

#include "core/utObjInfoClass.h"
#include "utDM.h"
#include "utDatabaseUpgrade.h"
#include "utErrors.h"
#include "utPassword.h"
#include "utPgConnection.h"
#include "utUserDialogs.h"
#include "utVersionHint.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

namespace {

const QString DefaultUserName = QStringLiteral("管理员");

const QString MsgNoAddress = QStringLiteral("请输入服务器端的IP地址！");
const QString MsgNoFile = QStringLiteral("请先选择数据库文件！");
const QString MsgConnectFailed = QStringLiteral("连接数据库失败。");
const QString MsgWrongUser = QStringLiteral("用户名错误！");
const QString MsgWrongPassword = QStringLiteral("口令错误！");
const QString MsgNotInitialised = QStringLiteral("程序未初始化，请先运行服务器端程序.");
const QString MsgVersionFetchFailed = QStringLiteral("获得最新程序版本信息失败.");
const QString MsgServerNotReady = QStringLiteral("服务端初始化未完成，不能使用本软件。");

// The general title needs both the general build code and TitleKind 1; the window caption, the
// application title and the background choice all follow it.
bool IsGeneralTitle(TDM &session)
{
    return session.BuildCode == GeneralBuildCode && session.TitleKind == 1;
}

} // namespace

TLoginSettings TLoginSettings::Load()
{
    QSettings settings(UserSettingsOrganization, UserSettingsApplication);
    TLoginSettings s;
    s.DBAddr = settings.value(QStringLiteral("DBADDR")).toString();
    s.DBPath = settings.value(QStringLiteral("DBPATH")).toString();
    s.UserName = settings.value(QStringLiteral("USERNAME")).toString();
    const QString kind = settings.value(QStringLiteral("CONNKIND")).toString();
    // A missing CONNKIND counts as address mode, so a first run asks for a server address; an
    // empty stored user name falls back to the default administrator name.
    s.AddressMode = kind.isEmpty() || kind == QStringLiteral("1");
    if (s.UserName.isEmpty())
        s.UserName = DefaultUserName;
    return s;
}

void TLoginSettings::Save() const
{
    QSettings settings(UserSettingsOrganization, UserSettingsApplication);
    settings.setValue(QStringLiteral("USERNAME"), UserName);
    settings.setValue(QStringLiteral("DBADDR"), DBAddr);
    settings.setValue(QStringLiteral("DBPATH"), DBPath);
    // Written as the text "1" or "0", the form Load compares against; sync writes it out at once.
    settings.setValue(QStringLiteral("CONNKIND"), AddressMode ? QStringLiteral("1") : QStringLiteral("0"));
    settings.sync();
}

TLoginSettings LoginSettingsOf(const TLoginInput &input)
{
    TLoginSettings settings;
    settings.UserName = input.UserName;
    settings.DBAddr = input.DBAddr;
    settings.DBPath = input.DBPath;
    settings.AddressMode = input.AddressMode;
    return settings;
}

bool IsValidServerAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 253)
        return false;
    static const QRegularExpression ipv4(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression numeric(QStringLiteral("^[0-9]+$"));
    const QRegularExpressionMatch match = ipv4.match(address);
    if (match.hasMatch()) {
        for (int i = 1; i <= 4; ++i)
            if (match.captured(i).toInt() > 255)
                return false;
        return true;
    }
    // An empty label ("a..b", or a trailing dot) fails the label pattern, so such addresses are
    // refused.
    const QStringList labels = address.split(QLatin1Char('.'));
    bool allNumeric = true;
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch())
            return false;
        allNumeric = allNumeric && numeric.match(part).hasMatch();
    }
    // Numbers only, yet not a valid IPv4 address ("999.1.1.1", "10.1"): a mistyped address.
    return !allNumeric;
}

QString SharedDatabaseFile(const QString &address, const QString &shareRoot)
{
    if (shareRoot.isEmpty()) {
#ifdef Q_OS_WIN
        return QStringLiteral("\\\\") + address + QStringLiteral("\\DataBase\\Mydb.mdb");
#else
        return QStringLiteral("//") + address + QStringLiteral("/DataBase/Mydb.mdb");
#endif
    }
    QString root = shareRoot;
    if (!root.endsWith(QLatin1Char('/')) && !root.endsWith(QLatin1Char('\\')))
        root += QLatin1Char('/');
    return QDir::toNativeSeparators(root + address + QStringLiteral("/DataBase/Mydb.mdb"));
}

TLoginCore::TLoginCore(TDM &session, const TInstallSettings &settings) : FSession(session), FSettings(settings) {}

QString TLoginCore::DatabaseFile(const TLoginInput &input) const
{
    // The server side always uses its own database file, whatever the input says.
    if (FSession.IsServer)
        return DefaultDatabaseFile();
    if (input.AddressMode) {
        const QString address = TrimBlanks(input.DBAddr);
        // An address that is not an IP address or a host name is not taken into a path.
        if (!IsValidServerAddress(address)) {
            MsgHint(MsgNoAddress);
            return QString();
        }
        return SharedDatabaseFile(address, FSettings.ShareRoot);
    }
    if (input.DBPath.isEmpty()) {
        MsgHint(MsgNoFile);
        return QString();
    }
    // In file mode the chosen path is taken as it stands; whether it exists shows only when it is
    // opened.
    return input.DBPath;
}

namespace {
// "连接数据库失败。" with the reason on the next line: file missing, not a database, locked...
QString ConnectFailure(const std::exception &error)
{
    // A database error gives its reason in the user's words, the program's other errors their
    // message; any other exception adds no second line.
    QString reason;
    if (const auto *database = dynamic_cast<const EDatabaseError *>(&error))
        reason = database->Reason();
    else if (const auto *own = dynamic_cast<const EQuellaryError *>(&error))
        reason = own->Message();
    return reason.isEmpty() ? MsgConnectFailed : MsgConnectFailed + QLatin1Char('\n') + reason;
}
} // namespace

// Always answers StayOpen, so the login window remains for another try; closing the connection
// makes the next try open it afresh.
TLoginResult TLoginCore::Fail(const QString &message, bool disconnect)
{
    if (disconnect)
        FSession.ADOConn.Close();
    MsgHint(message);
    return TLoginResult::StayOpen;
}

// Every user row is read and the first whose folded name matches wins; the session's UserID and
// UserName are set only after the password passes, and the name takes the stored spelling, not the
// typed one.
TUserCheck AuthenticateUser(TDM &session, const QString &userName, const QString &password)
{
    // The user, by the trimmed name; letters a to z match in either case, as the name column
    // compares them.
    const QString name = UpperCaseAZ(TrimBlanks(userName));
    TDataSet users = TSQLDB(&session.ADOConn).Open(QStringLiteral("Select * from Sys_User"));
    int row = 0;
    while (row < users.RecordCount() && UpperCaseAZ(users.Value(row, QStringLiteral("UserName")).toString()) != name)
        ++row;
    if (row == users.RecordCount())
        return TUserCheck::UnknownUser;
    // Moves the data set to the found row so the AsString and AsInteger reads below take that
    // user's values.
    users.SetRecNo(row);

    const QString storedPassword = users.AsString(QStringLiteral("UserPWD"));
    if (!CheckPassword(password, storedPassword))
        return TUserCheck::WrongPassword;
    session.UserID = users.AsInteger(QStringLiteral("User_ID"));
    session.UserName = users.AsString(QStringLiteral("UserName"));

    // A password still stored as typed is replaced by its hash. The user is already proven, so a
    // failed update only leaves the old form for the next login.
    if (NeedsRehash(storedPassword)) {
        try {
            TSQLDB(&session.ADOConn).Exec(QStringLiteral("Update Sys_User Set UserPWD = :UserPWD Where User_ID = :User_ID"),
                                      {{QStringLiteral("UserPWD"), HashPassword(password)},
                                       {QStringLiteral("User_ID"), session.UserID}});
        } catch (const EQuellaryError &) {
        }
    }
    return TUserCheck::Accepted;
}

bool TLoginCore::ServerAddress(const TLoginInput &input, TServerAddress &address) const
{
    // Starts from the installed address; a typed database password replaces the installed one.
    // Only a client in address mode with a non-empty host changes the host, and only that case can
    // fail, after a hint.
    address = FSettings.Server;
    if (!input.DBPassword.isEmpty())
        address.Password = input.DBPassword;
    const QString host = TrimBlanks(input.DBAddr);
    if (FSession.IsServer || !input.AddressMode || host.isEmpty())
        return true;
    if (!IsValidServerAddress(host)) {
        MsgHint(MsgNoAddress);
        return false;
    }
    address.Host = host;
    return true;
}

bool TLoginCore::Connect(const TLoginInput &input)
{
    if (ConnectsToServer()) {
        TServerAddress address;
        if (!ServerAddress(input, address))
            return false;
        const TPgConnection *connected = FSession.ADOConn.Server();
        // An open server connection is kept when its host and password equal the wanted ones;
        // otherwise the server is opened again with the new address.
        if (!connected || connected->Address().Host != address.Host || connected->Address().Password != address.Password)
            FSession.ADOConn.OpenServer(address);
        return true;
    }
    const QString file = DatabaseFile(input);
    if (file.isEmpty())
        return false;
    // A file is opened only when nothing is connected or the path changed, so the upgrade and its
    // one message run once per opening, before the school year or the users are read.
    if (!FSession.ADOConn.Connected() || FSession.ADOConn.FileName() != file) {
        FSession.ADOConn.Open(file);
        const TUpgradeOutcome upgrade = UpgradeDatabase(FSession.ADOConn);
        if (upgrade.Upgraded)
            MsgHint(upgrade.Message());
    }
    return true;
}

TLoginResult TLoginCore::Login(const TLoginInput &input)
{
    // Connect (again when the database changed) and read the school year.
    try {
        if (!Connect(input))
            return TLoginResult::StayOpen;
        // Kept in the same try as the connection, so a failure reading the school year also closes
        // the connection and reports the reason.
        FSession.LoadSchoolYear();
    } catch (const std::exception &e) {
        // A half-made connection is not kept: the next try starts anew.
        return Fail(ConnectFailure(e), true);
    }

    try {
        // Unknown user and wrong password both close the connection, so the next attempt
        // reconnects and reads the users again.
        switch (AuthenticateUser(FSession, input.UserName, input.Password)) {
        case TUserCheck::UnknownUser:
            return Fail(MsgWrongUser, true);
        case TUserCheck::WrongPassword:
            return Fail(MsgWrongPassword, true);
        case TUserCheck::Accepted:
            break;
        }
    } catch (const std::exception &e) {
        return Fail(ConnectFailure(e), true);
    }

    // Saved only once the user is accepted, so an address, file or name that failed is not
    // remembered for the next start.
    LoginSettingsOf(input).Save();

    // The school's data.
    try {
        FSession.OpenSchool();
    } catch (const std::exception &e) {
        return Fail(ConnectFailure(e), true);
    }
    // A client needs the school row written on the server side; the server itself may continue
    // with none.
    if (!FSession.IsServer && FSession.SchoolName().isEmpty())
        return Fail(MsgNotInitialised, true);

    // The program's version.
    switch (CheckVersion(FSession, FSettings.PlatformServer, VersionTimeoutMs)) {
    case TVersionCheck::FetchFailed:
        // A version check that cannot fetch only warns; the login still succeeds.
        MsgHint(MsgVersionFetchFailed);
        break;
    case TVersionCheck::NotConfigured:
    case TVersionCheck::Current:
        break;
    case TVersionCheck::NewerVersion:
        // A newer version ends the program after telling the user the current and newest versions
        // and where to download; the connection is closed first.
        UserDialogs().ShowVersionHint(CurrentVersion(FSession), NewestVersion(FSession), DownloadAddress(FSession));
        FSession.ADOConn.Close();
        return TLoginResult::EndProgram;
    }
    return TLoginResult::Success;
}

QString MainWindowCaption(TDM &session)
{
    // Differs from ApplicationTitle only in the spaces around the dash.
    return (IsGeneralTitle(session) ? QStringLiteral("Quellary") : QStringLiteral("Varnhold"))
           + (session.IsServer ? QStringLiteral(" - 服务端") : QStringLiteral(" - 客户端"));
}

QString ApplicationTitle(TDM &session)
{
    return (IsGeneralTitle(session) ? QStringLiteral("Quellary") : QStringLiteral("Varnhold"))
           + (session.IsServer ? QStringLiteral("-服务端") : QStringLiteral("-客户端"));
}

QString CorpCodeText(TDM &session)
{
    // The label follows the build code alone, while the title also needs TitleKind.
    const QString label = session.BuildCode == GeneralBuildCode ? QStringLiteral("通用版：") : QStringLiteral("仪器厂商：");
    return label + session.BuildCode + QStringLiteral(" 版本：") + session.CurrentVersion();
}

bool UseOtherBackground(TDM &session)
{
    return IsGeneralTitle(session);
}

TLoginResult PrepareMainWindow(TDM &session)
{
    try {
        // The server views its current year; a client reloads the school and ends the program when
        // no school row exists yet.
        if (session.IsServer) {
            session.ViewYear = session.CurYear;
        } else {
            session.OpenSchool();
            if (session.qrySchool.IsEmpty()) {
                MsgHint(MsgServerNotReady);
                return TLoginResult::EndProgram;
            }
        }
        // The filter is appended to the load condition, so it is cleared before loading to get
        // every record; only the program's own errors are caught here and end the program with a
        // warning.
        session.ObjInfoList->Filter.clear();
        session.ObjInfoList->Clear();
        session.ObjInfoList->Load();
    } catch (const EQuellaryError &e) {
        MsgWarning(e.Message());
        return TLoginResult::EndProgram;
    }
    return TLoginResult::Success;
}

// The instrument makers of the submenu "仪器数据采集".
#include "utMachineMakers.h"

#include "core/utDM.h"

const QVector<TMachineMaker> &MachineMakers()
{
    // The table is built on the first call and every later call returns the same vector, so the
    // pointers MachineMakerOf hands out stay valid for the whole run. Entries follow menu order,
    // not tag order, and tag 14 has no entry.
    static const QVector<TMachineMaker> makers = {
        {2, QStringLiteral("北京华夏汇海科技有限公司"), false},
        {3, QStringLiteral("北京汇洋时代科技有限公司"), false},
        {7, QStringLiteral("北京京海体大体育科技发展有限公司"), false},
        {10, QStringLiteral("北京鑫东华腾体育器械有限公司--健民测试仪"), false},
        {4, QStringLiteral("常州继豪电子有限公司"), false},
        {5, QStringLiteral("丹东天康科技实业集团有限公司"), false},
        {6, QStringLiteral("杭州圣奇迈体育科技有限公司"), false},
        {11, QStringLiteral("上海红双喜股份有限公司"), false},
        {8, QStringLiteral("深圳市好家庭实业有限公司"), false},
        {12, QStringLiteral("深圳市恒康佳业科技有限公司"), true},
        {9, QStringLiteral("UOSIM 尤西姆"), false},
        {1, QStringLiteral("中体同方体育科技有限公司"), false},
        {13, QStringLiteral("北京体适能体育科技有限公司"), true},
        {15, QStringLiteral("金德亚华"), false},
        {16, QStringLiteral("北京泰美泉科技有限公司"), false},
        {17, QStringLiteral("宁波市北仑科导电子有限公司"), false},
        {18, QStringLiteral("华东师范大学仪器厂"), false},
        {19, QStringLiteral("北京思博优体育科技有限公司"), true},
        {20, QStringLiteral("河北金誉佳文体科技有限公司"), true},
    };
    return makers;
}

const TMachineMaker *MachineMakerOf(int tag)
{
    // A linear search in menu order; the first entry with the tag wins.
    for (const TMachineMaker &maker : MachineMakers())
        if (maker.Tag == tag)
            return &maker;
    return nullptr;
}

QString MakerBuildCode(int tag)
{
    // Pads the tag to five decimal digits, so tag 12 gives "00012"; a tag of six or more digits is
    // kept whole.
    return QStringLiteral("%1").arg(tag, 5, 10, QLatin1Char('0'));
}

bool InstrumentMenuVisible(bool instrumentBuild, const QString &buildCode)
{
    return instrumentBuild && buildCode != GeneralBuildCode;
}

bool InstrumentEntryVisible(int tag, bool instrumentBuild, const QString &buildCode)
{
    const TMachineMaker *maker = MachineMakerOf(tag);
    // The maker's own build code must match, so tag 12 is offered only in build "00012". An
    // unknown tag returns false before any other test is made.
    return maker && maker->HasWindow && InstrumentMenuVisible(instrumentBuild, buildCode)
           && buildCode == MakerBuildCode(tag);
}

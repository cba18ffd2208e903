#pragma once
// The instrument makers of the submenu "仪器数据采集", in menu order, and which of their entries
// an installation shows.

#include <QString>
#include <QVector>

inline const QString InstrumentMenuCaption = QStringLiteral("仪器数据采集");

struct TMachineMaker {
    int Tag = 0;             // selects the collection window
    QString Caption;         // the maker's name
    bool HasWindow = false;  // tags 12, 13, 19 and 20 have a collection window
};

// The nineteen entries in menu order.
const QVector<TMachineMaker> &MachineMakers();
// The entry of a tag; nullptr when there is none.
const TMachineMaker *MachineMakerOf(int tag);

// The build code of a maker's build: the tag as five digits ("00012").
QString MakerBuildCode(int tag);
// The submenu is shown only in an instrument build other than the general build.
bool InstrumentMenuVisible(bool instrumentBuild, const QString &buildCode);
// Within a shown submenu only the build's own maker is offered, and only when it has a window.
bool InstrumentEntryVisible(int tag, bool instrumentBuild, const QString &buildCode);

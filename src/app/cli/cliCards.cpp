// quellary-cli cards: the registration cards of chosen students as a PDF file.
#include "cliCommon.h"

#include "core/utDM.h"
#include "output/utCardPrint.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

int RunCards(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("打印学生登记卡到 PDF 文件，一张卡一页"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("ids"), QStringLiteral("学生ID，以逗号分隔"), QStringLiteral("1,2")});
    parser.addOption({QStringLiteral("grade"), QStringLiteral("年级编码"), QStringLiteral("G")});
    parser.addOption({QStringLiteral("class"), QStringLiteral("班级名"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("pdf"), QStringLiteral("PDF 文件"), QStringLiteral("FILE")});
    parser.process(arguments);

    // Equal answers mean both or neither of --ids and --grade was given, and both cases are
    // rejected.
    if (parser.isSet(QStringLiteral("ids")) == parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("请选择 --ids 或 --grade 之一。")};
    if (parser.isSet(QStringLiteral("class")) && !parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--class 需要与 --grade 一起使用。")};
    // --pdf must be present and non-empty; the other checks also come before the login, so usage
    // errors never open the database.
    if (parser.value(QStringLiteral("pdf")).isEmpty())
        throw TCliError{QStringLiteral("请用 --pdf 给出 PDF 文件。")};
    const int grade = GradeFromOptions(parser);
    const QVector<int> listed = parser.isSet(QStringLiteral("ids")) ? ParseIds(parser.value(QStringLiteral("ids"))) : QVector<int>();

    return RunLoggedIn(parser, TOpenMode::ReadOnly, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utPrint"));

        QVector<int> ids;
        if (parser.isSet(QStringLiteral("grade"))) {
            const QString className = parser.value(QStringLiteral("class"));
            const bool withClass = parser.isSet(QStringLiteral("class"));
            CheckSelection(dm, grade, className, withClass);
            ids = StudentsOfNode(dm, grade, className, withClass);
        } else {
            ids = RequireVisibleStudents(dm, listed);
        }
        // A non-empty refusal exits with ExitRefused before any card is built or the PDF is
        // written.
        const QString refusal = TCardRun::CheckSelected(dm, ids);
        if (!refusal.isEmpty())
            throw TCliError{refusal, ExitRefused};

        // Built once; the same pages feed both the PDF and the JSON, so the two always agree.
        const QVector<TCardPage> cards = TCardRun::CardsOf(dm, ids);
        const QString path = QFileInfo(parser.value(QStringLiteral("pdf"))).absoluteFilePath();
        TStderrProgress progress(QStringLiteral("登记卡"));
        TCardRun::WritePdf(dm, path, cards, progress);

        QJsonArray pages;
        // Each page records its student, its layout number and whether that layout is landscape;
        // the top-level "landscape" comes from JobLandscape over all cards.
        for (const TCardPage &card : cards)
            pages.append(QJsonObject{{QStringLiteral("stuId"), card.Stu_ID}, {QStringLiteral("layout"), CardLayoutNumber(card.Kind)},
                                     {QStringLiteral("landscape"), CardLayout(card.Kind).Landscape}});
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("file"), path},
                                            {QStringLiteral("cards"), cards.size()},
                                            {QStringLiteral("landscape"), TCardRun::JobLandscape(cards)},
                                            {QStringLiteral("pages"), pages}}));
        return ExitOK;
    });
}

// The help manual shipped with the program (docs/help/, HTML).
#include "utHelpManual.h"

#include "core/utSettings.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// HelpManualFile accepts a folder only when this page exists there as a regular file; the window
// also goes back to it through the contents button.
const QString StartPageName = QStringLiteral("index.html");

// The help window: the manual's pages with their links, back and contents buttons.
class TfmHelpManual final : public QDialog {
public:
    // FStart keeps the start page as a local-file URL, so the contents button can reload it from
    // any page the user has reached through links.
    TfmHelpManual(const QString &startPage, QWidget *parent) : QDialog(parent), FStart(QUrl::fromLocalFile(startPage))
    {
        setObjectName(QStringLiteral("fmHelpManual"));
        setWindowTitle(QStringLiteral("帮助"));
        // The window deletes itself when closed, and the QPointer in OpenWindow then reads as
        // null, so the next OpenHelpManual builds a fresh window.
        setAttribute(Qt::WA_DeleteOnClose);
        FBrowser = new QTextBrowser(this);
        FBrowser->setObjectName(QStringLiteral("tbManual"));
        FBrowser->setOpenExternalLinks(true);
        // Relative links and pictures are resolved against the start page's folder, so the
        // manual's pages can refer to each other by file name.
        FBrowser->setSearchPaths({QFileInfo(startPage).absolutePath()});
        auto *contents = new QPushButton(QStringLiteral("目录"), this);
        contents->setObjectName(QStringLiteral("btnContents"));
        auto *back = new QPushButton(QStringLiteral("后退"), this);
        back->setObjectName(QStringLiteral("btnBack"));
        auto *close = new QPushButton(QStringLiteral("关闭"), this);
        close->setObjectName(QStringLiteral("btnClose"));
        connect(contents, &QPushButton::clicked, this, [this] { FBrowser->setSource(FStart); });
        connect(back, &QPushButton::clicked, FBrowser, &QTextBrowser::backward);
        // The back button follows the browser's history. It starts disabled because no page has
        // been visited yet when setSource runs below.
        connect(FBrowser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        back->setEnabled(false);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(contents);
        buttons->addWidget(back);
        buttons->addStretch(1);
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(FBrowser, 1);
        layout->addLayout(buttons);
        resize(860, 640);
        // The start page is loaded last, after the layout is built, so Loaded can be asked right
        // after construction.
        FBrowser->setSource(FStart);
    }
    // True only when the start page produced visible text. A page that shows nothing leaves the
    // browser blank, and OpenHelpManual then discards the window.
    bool Loaded() const { return !FBrowser->toPlainText().trimmed().isEmpty(); }

private:
    QUrl FStart;
    QTextBrowser *FBrowser = nullptr;
};

// The one help window shared by every call of OpenHelpManual. It is a QPointer so that it reads as
// null once the window has deleted itself on close.
QPointer<TfmHelpManual> &OpenWindow()
{
    static QPointer<TfmHelpManual> window;
    return window;
}

} // namespace

QStringList HelpManualFolders()
{
    const QDir executable(QCoreApplication::applicationDirPath());
    return {executable.filePath(QStringLiteral("help")),
            QDir::cleanPath(executable.filePath(QStringLiteral("../share/quellary/help"))),
            QDir(ProgramFolder()).filePath(QStringLiteral("help"))};
}

QString HelpManualFile()
{
    // The first folder that holds the page wins, in the order HelpManualFolders gives. For
    // example, help/ beside the executable hides one under share/quellary/help.
    for (const QString &folder : HelpManualFolders()) {
        const QString page = QDir(folder).filePath(StartPageName);
        if (QFileInfo(page).isFile())
            return page;
    }
    return QString();
}

bool OpenHelpManual(QWidget *parent, const QString &startPage)
{
    // This is checked before the open window is looked at, so an unreadable page returns false
    // even while a help window is already shown.
    if (!QFileInfo(startPage).isReadable())
        return false;
    // An open window is brought to the front instead of opening a second one. The startPage of
    // this call is not loaded into it.
    if (OpenWindow()) {
        OpenWindow()->raise();
        OpenWindow()->activateWindow();
        return true;
    }
    auto *window = new TfmHelpManual(startPage, parent);
    // The window has never been shown, so it is deleted directly and OpenWindow keeps its old
    // (null) value.
    if (!window->Loaded()) {
        delete window;
        return false;
    }
    OpenWindow() = window;
    window->show();
    return true;
}

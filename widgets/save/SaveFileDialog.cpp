#include "SaveFileDialog.h"

#include "BmpFileWriter.h"
#include "FileMessageBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QSettings>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace cubiscope {
namespace {

// Names a file's type by its name alone. Finding it from the content would read files that never
// end, such as those in /proc, and hang the dialog.
class TypeByName final : public QFileIconProvider {
public:
    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    }
};

// Why a name cannot be taken at all, as the system sees it, in the words of the refusal: its folder
// does not exist, the name is longer than the system allows, or the folder cannot be looked into
// (it cannot be searched, or it is a link that leads round in a circle), which the save would
// report as its failure, so it is told now in the same words, before any question. Nothing when
// the name may be taken, or when only the save can tell (it then says why).
std::optional<QString> unusableName(const QString &fileName, const QString &folder)
{
    struct stat info = {};
    int error = 0;
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0 && errno != ENOENT)
        error = errno;
    else if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        error = errno;
    else if (!S_ISDIR(info.st_mode))
        error = ENOTDIR;
    const auto refused = [&](const QString &reason) {
        return quotedFileName(fileName) + QLatin1Char('\n') + reason;
    };
    switch (error) {
    case ENAMETOOLONG:
        return refused(QStringLiteral("The name is longer than the system allows.\nPlease choose "
                                      "a shorter name."));
    case ENOENT:
    case ENOTDIR:
        return refused(
            QStringLiteral("The folder does not exist.\nPlease check the name and try again."));
    case EACCES:
    case ELOOP:
        return saveMessage({ReplacingFile::Outcome::CannotCreate,
                            error == ELOOP ? ReplacingFile::Problem::LinkUnusable
                                           : ReplacingFile::Problem::FolderNotOpened,
                            error},
                           fileName);
    default:
        return std::nullopt;
    }
}

// The toolkit's file dialog keeps its settings (the folders visited, the last one, its view and
// its side bar) in the toolkit's settings file, QtProject.conf in the user's configuration
// folder, which it reads as it is made and writes as it goes, through QSettings. The program
// keeps no settings: before the first dialog is made, the process's QSettings files are moved
// into a folder of the program's resources, which holds no file and can take none, so that
// nothing is read from the disk or written to it. Within a run the dialog keeps what it keeps in
// memory. Returns `parent`, so that it runs before the dialog's base is made.
QWidget *keepingNoSettings(QWidget *parent)
{
    static const bool moved = [] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, QStringLiteral(":/no-settings"));
        return true;
    }();
    Q_UNUSED(moved);
    return parent;
}

// The dialog watches the folder it shows for changes. Where the system will not let it watch (a
// folder that files may be written into but not listed), the toolkit says so on the console,
// although the dialog works on and nothing is wrong that the user could mend: that one warning is
// dropped, everything else goes where it went.
void keepingQuietAboutUnwatchedFolders()
{
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (type != QtFatalMsg && message.startsWith(QLatin1String("inotify_add_watch(")))
                return;
            previous(type, context, message);
        });
}

} // namespace

// The dialog opens in the working folder unless told otherwise.
SaveFileDialog::SaveFileDialog(QWidget *parent)
    : QFileDialog(keepingNoSettings(parent), QString(), QDir::currentPath())
{
    keepingQuietAboutUnwatchedFolders();
    static TypeByName iconProvider; // outlives every dialog and its file system model
    setIconProvider(&iconProvider);
    // The replace question is asked here, together with the create question, so that every name
    // passes exactly one of them; the toolkit must not ask it a second time.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
               QFileDialog::HideNameFilterDetails);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
    setDefaultSuffix(QString());
    setWindowModality(Qt::ApplicationModal);
}

void SaveFileDialog::accept()
{
    // A name typed is the name taken. While it is typed the toolkit selects in the list each
    // entry that the text names on its way (a folder on the path), and drops that selection only
    // while the name field has the keyboard: a folder left selected (the completion's list took
    // the keyboard a moment) would be taken instead, and opened. A file selected in the list is
    // the name typed (choosing it there types its name).
    if (const auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name && !name->text().isEmpty())
        if (const auto *list = findChild<QAbstractItemView *>(QStringLiteral("listView")))
            for (const QModelIndex &row : list->selectionModel()->selectedRows())
                if (QFileInfo(row.data(QFileSystemModel::FilePathRole).toString()).isDir())
                    list->selectionModel()->select(row, QItemSelectionModel::Deselect |
                                                            QItemSelectionModel::Rows);
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    const QFileInfo file(files.constFirst());
    if (file.isDir()) {
        QFileDialog::accept(); // opens the folder
        return;
    }
    const QString fileName = QDir::toNativeSeparators(file.absoluteFilePath());
    if (const std::optional<QString> refusal = unusableName(fileName, file.absolutePath())) {
        FileMessageBox(QMessageBox::Warning, windowTitle(), *refusal, fileName, QMessageBox::Ok,
                       this)
            .ask();
        return;
    }
    // The question is about this file: the save writes only where the name still leads to it.
    FileIdentity identity = identifyFile(QFile::encodeName(fileName).toStdString());
    if (!confirm(fileName, identity.exists()))
        return;
    m_chosenFile = fileName;
    m_chosenIdentity = std::move(identity);
    QDialog::accept();
}

void SaveFileDialog::done(int result)
{
    // The name's completion waits for folders read in the background, and opens its list when one
    // comes in that holds a match for the name typed, dialog or no dialog: after a save the new
    // file is such a match, and the list, open over the main window, would take the next click
    // (on Exit, say). Once the dialog is done nothing is left to complete; typing starts anew.
    for (QCompleter *completer : findChildren<QCompleter *>()) {
        completer->setCompletionPrefix(QString());
        if (QAbstractItemView *list = completer->popup())
            list->hide();
    }
    QFileDialog::done(result);
}

bool SaveFileDialog::confirm(const QString &fileName, bool exists)
{
    if (exists)
        return FileMessageBox(QMessageBox::Warning, windowTitle(),
                              tr("%1 already exists.\nDo you want to replace it?")
                                  .arg(quotedFileName(fileName)),
                              fileName, QMessageBox::Yes | QMessageBox::No, this)
                   .ask(QMessageBox::No) == QMessageBox::Yes;
    return FileMessageBox(
               QMessageBox::Question, windowTitle(),
               tr("%1 does not exist.\nDo you want to create it?").arg(quotedFileName(fileName)),
               fileName, QMessageBox::Yes | QMessageBox::No, this)
               .ask(QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace cubiscope

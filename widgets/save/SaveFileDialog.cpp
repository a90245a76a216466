#include "SaveFileDialog.h"

#include "FileMessageBox.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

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

} // namespace

// The dialog opens in the working folder unless told otherwise, not in a folder that the
// toolkit remembers from an earlier run.
SaveFileDialog::SaveFileDialog(QWidget *parent)
    : QFileDialog(parent, QString(), QDir::currentPath())
{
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
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    const QFileInfo file(files.constFirst());
    if (file.isDir()) {
        QFileDialog::accept(); // opens the folder
        return;
    }
    const QString fileName = QDir::toNativeSeparators(file.absoluteFilePath());
    if (!file.absoluteDir().exists()) {
        FileMessageBox(QMessageBox::Warning, windowTitle(),
                       tr("%1\nThe folder does not exist.\nPlease check the name and try again.")
                           .arg(fileName),
                       fileName, QMessageBox::Ok, this)
            .ask();
        return;
    }
    if (!confirm(fileName, file.exists()))
        return;
    m_chosenFile = fileName;
    QDialog::accept();
}

bool SaveFileDialog::confirm(const QString &fileName, bool exists)
{
    if (exists)
        return FileMessageBox(QMessageBox::Warning, windowTitle(),
                              tr("%1 already exists.\nDo you want to replace it?").arg(fileName),
                              fileName, QMessageBox::Yes | QMessageBox::No, this)
                   .ask(QMessageBox::No) == QMessageBox::Yes;
    return FileMessageBox(QMessageBox::Question, windowTitle(),
                          tr("%1 does not exist.\nDo you want to create it?").arg(fileName),
                          fileName, QMessageBox::Yes | QMessageBox::No, this)
               .ask(QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace cubiscope
